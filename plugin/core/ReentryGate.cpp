#include "ReentryGate.h"

namespace plugin {

bool CReentryGate::TakeDeferred(std::wstring& text) {
    if (queued_.empty()) {
        return false;
    }
    text = std::move(queued_.front());
    queued_.pop_front();
    return true;
}

void CReentryGate::Reset() {
    depth_ = 0;
    queued_.clear();
    releasePending_ = false;
}

}  // namespace plugin

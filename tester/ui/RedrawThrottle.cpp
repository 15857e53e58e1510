#include "ui/RedrawThrottle.h"

namespace tester {

bool CRedrawThrottle::Due(std::uint32_t now, bool last) {
    if (last) {
        drawn_ = false;
        return true;
    }
    // Unsigned difference: right across the tick count's wrap.
    if (drawn_ && now - lastDraw_ < interval_) {
        return false;
    }
    drawn_ = true;
    lastDraw_ = now;
    return true;
}

}  // namespace tester

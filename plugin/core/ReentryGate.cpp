/*
 * Drains the notifications held back while the plug-in was busy and runs a pending release once
 * the outermost operation has returned.
 */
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

namespace {

void TraceQuietly(const std::function<void(const wchar_t*)>& trace, const wchar_t* text) noexcept {
    try {
        trace(text);
    } catch (...) {
    }
}

}  // namespace

void CReentryGate::RunDeferred(const std::function<void(const std::wstring&)>& process,
                               const std::function<void()>& release,
                               const std::function<void(const wchar_t*)>& trace) noexcept {
    std::wstring text;
    // Each notification runs between Enter and Leave, so any notification it triggers is queued
    // behind the rest. A Release requested meanwhile stops the loop before the next notification.
    while (!releasePending_ && TakeDeferred(text)) {
        Enter();
        try {
            process(text);
        } catch (...) {
            TraceQuietly(trace, L"a deferred notification failed");
        }
        Leave();
    }
    if (releasePending_) {
        // Reset comes first and drops any notifications still queued, so release runs with an
        // empty gate.
        Reset();
        try {
            release();
        } catch (...) {
            TraceQuietly(trace, L"the deferred release failed");
        }
    }
}

}  // namespace plugin

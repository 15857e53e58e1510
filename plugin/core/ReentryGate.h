// Keeps host notifications from running in the middle of the plug-in's own
// work. The host may call Dll_DoFunction while the plug-in is inside a host
// call or a modal dialog; such a notification is queued and handled after
// the outermost operation returns, and "Release" is remembered and carried
// out then, so nothing is freed under a caller still on the stack.
#pragma once

#include <deque>
#include <functional>
#include <string>

namespace plugin {

class CReentryGate {
public:
    // An operation of the plug-in (a host call, a dialog, a click, a timer)
    // begins; operations nest.
    void Enter() { ++depth_; }
    // It ends; true when it was the outermost one.
    bool Leave() { return depth_ > 0 && --depth_ == 0; }
    bool Busy() const { return depth_ > 0; }

    void Defer(std::wstring text) { queued_.push_back(std::move(text)); }
    // The oldest deferred notification; false when none is left.
    bool TakeDeferred(std::wstring& text);

    void RequestRelease() { releasePending_ = true; }
    bool ReleasePending() const { return releasePending_; }
    // Forgets everything (after the release has run).
    void Reset();

    // What waited for the outermost operation, run when it has returned:
    // the queued notifications in order (each as an operation of its own),
    // then `release` when "Release" arrived meanwhile. It runs from
    // destructors, so nothing thrown leaves it: a notification that throws
    // is reported to `trace` and the rest still run; a throwing release is
    // reported too.
    void RunDeferred(const std::function<void(const std::wstring&)>& process,
                     const std::function<void()>& release,
                     const std::function<void(const wchar_t*)>& trace) noexcept;

private:
    int depth_ = 0;
    std::deque<std::wstring> queued_;
    bool releasePending_ = false;
};

}  // namespace plugin

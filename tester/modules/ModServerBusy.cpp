/*
 * Counts the server-busy answers that came in a row and runs the countdown of one wait, which the
 * window starts afresh for each wait and ticks once a second.
 */
#include "modules/ModServerBusy.h"

#include <algorithm>

CModServerBusy::BusyAction CModServerBusy::OnBusyReply(int restartId) {
    restartId_ = restartId;
    // With the limit 3, busy answers one to three return Wait and raise the count to 3; the fourth
    // finds 3 >= 3, resets the count to 0 and gives up.
    if (busyCount_ >= busyLimit_) {
        busyCount_ = 0;
        return BusyAction::GiveUp;
    }
    ++busyCount_;
    return BusyAction::Wait;
}

void CBusyCountdown::Start(int waitSeconds) {
    elapsed_ = 0;
    maximum_ = std::clamp(waitSeconds, 0, kMaxWaitSeconds);
}

bool CBusyCountdown::Tick() {
    ++elapsed_;
    return elapsed_ >= maximum_;
}

int CBusyCountdown::Remaining() const {
    return std::max(0, maximum_ - elapsed_);
}

std::wstring BusyStartText() {
    return L"<f 2><c #305c75>测试服务器繁忙状态</c></f>";
}

std::wstring BusyCountdownText(int remaining) {
    return L"<f 2><c #305c75>测试服务器处于繁忙状态,请等待<c #fc6904>" +
           std::to_wstring(remaining) + L"</c>秒后开始自动测试。</c></f>";
}

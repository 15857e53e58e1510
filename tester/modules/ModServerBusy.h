// Module 17: the server-busy wait. Holds which module to send again after a
// busy answer and how many busy answers in a row were waited for; the
// window runs the countdown (CBusyCountdown) on a one-second timer.
#pragma once

#include <string>

#include "modules/Module.h"

class CModServerBusy : public IThreadModule {
public:
    static constexpr int kBusyLimit = 3;

    enum class BusyAction { Wait, GiveUp };

    int GetModuleId() const override { return MODULE_SERVER_BUSY; }

    // A busy answer of module `restartId`: Wait while fewer than the limit
    // were waited for in a row, else GiveUp (and the count starts afresh).
    BusyAction OnBusyReply(int restartId);
    // Any other answer of the watched module ends the run of busy answers.
    void OnOtherReply() { busyCount_ = 0; }

    int GetRestartId() const { return restartId_; }
    int GetBusyCount() const { return busyCount_; }
    int GetBusyLimit() const { return busyLimit_; }

private:
    int restartId_ = 0;
    int busyCount_ = 0;
    int busyLimit_ = kBusyLimit;
};

// The countdown of one wait: a bar from 0 to the wait's seconds, one step a
// tick; the module is sent again on the tick that reaches the end.
class CBusyCountdown {
public:
    static constexpr int kMaxWaitSeconds = 600;

    // Negative waits count as 0, longer ones than kMaxWaitSeconds are cut.
    void Start(int waitSeconds);
    // One second passed; true when the wait is over.
    bool Tick();
    int Elapsed() const { return elapsed_; }
    int Maximum() const { return maximum_; }
    // Never below 0.
    int Remaining() const;

private:
    int elapsed_ = 0;
    int maximum_ = 0;
};

// The label at the start of a wait and on every tick.
std::wstring BusyStartText();
std::wstring BusyCountdownText(int remaining);

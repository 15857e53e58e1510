// What the tester's window does with each module's answer: one row per
// module and result code, read top to bottom. This table is the flow of the
// window; CMainWnd only carries out the step a row names.
#pragma once

#include <cstdint>
#include <span>

namespace tester {

// The step the window takes. Pages are the skin's (WindowRules.h).
enum class FlowStep : std::uint8_t {
    kNothing,             // the answer changes nothing on the window
    kNetworkError,        // the error page; every button a failed step held is freed
    kAskAccount,          // the account page with the account typed before
    kShowUserInfo,        // the identification page
    kOutOfRange,          // the out-of-range page, logged as an unlisted customer
    kPrepareTesting,      // the testing page, reset to "preparing"
    kLatencyProgress,     // the latency title and bar
    kServerBusy,          // the busy countdown (gives up on the fourth busy answer)
    kDownloadProgress,    // this second's speed and the download bar
    kDownloadFinished,    // "counting" title, the bar full
    kShowResult,          // the result page
    kBusyWithoutCountdown,// the busy page, no countdown (the result was not taken)
    kShowWebsites,        // the website list
    kWebsiteTimingDone,   // the website start and return buttons enabled again
    kShowWebsiteTiming,   // the website timing page
    kWebsiteItem,         // one website's row on the timing page
};

// Buttons a step enables again (a failed or finished step held them).
enum FlowButton : std::uint8_t {
    kButtonNone = 0,
    kButtonAccount = 1 << 0,        // btnInputAccount
    kButtonWebsiteStart = 1 << 1,   // btnHttpTestSpeed
    kButtonWebsiteReturn = 1 << 2,  // btnHttpTestReturn
};

// A row matches every code when its code is kAnyCode.
constexpr int kAnyCode = -1;

struct FlowRow {
    int module;
    int code;
    FlowStep step;
    std::uint8_t buttons;  // FlowButton bits
    bool resetsBusyCount;  // an answer other than "busy" ends a busy streak
};

// What the window needs to know beyond the module and its code.
struct ModuleAnswer {
    int module = 0;
    int code = 0;
    // Module 1 only: the server asks for a typed account, and the module
    // that follows (20 when none).
    bool accountRequired = false;
    int nextModule = 0;
};

struct FlowDecision {
    FlowStep step = FlowStep::kNothing;
    std::uint8_t buttons = kButtonNone;
    bool resetsBusyCount = false;
    bool operator==(const FlowDecision&) const = default;
};

// The table itself, for documentation and tests.
std::span<const FlowRow> FlowTable();

// The first row of the module that matches the code, with the rules that
// hold for every module: codes 0 and 7 (no answer, an unknown answer) show
// the error page; a code the module has no row for shows the error page, so
// that no answer leaves the customer on a page with no way on; a module
// without rows changes nothing.
FlowDecision DecideFlowStep(const ModuleAnswer& answer);

}  // namespace tester

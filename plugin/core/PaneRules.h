// Texts, positions and small rules of the speed-up and account panes: what
// the windows show, computed without a window so that every case can be
// checked natively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UserStatus.h"

namespace plugin {

// The regional variants of the not-sped-up pane.
enum class Region { None, CQ, TJ, SC, YN, NMG };
Region RegionFromName(std::wstring_view name);  // ignoring case; anything else None

// "您的签约带宽是%s,您还未rada" with the contracted rate.
std::wstring RegionInfoText(const std::wstring& realRateText);

// The sped-up pane.
// "<f 11>h</f>小时<f 11>r</f>分": hours and minutes left, in the large font.
std::wstring RemainingTimeText(int minutes);
// "您已预约在 %s 自动终止提速" with the seconds (the last three characters)
// cut from stopTime; nothing when stopTime is too short to hold them.
std::optional<std::wstring> ScheduledEndText(std::wstring_view stopTime);
// Whether an end can be scheduled: at least one whole hour left.
bool CanScheduleEnd(int minutes);

// The line-expiry query of the CQ pane.
enum class ExpiryView { Normal = 1, Renewal = 2 };
struct ExpiryAnswer {
    ExpiryView view = ExpiryView::Normal;
    int toEndDays = 0;
};
// The address: base + the line account (percent-encoded, unreserved
// characters kept) + "@vudadi".
std::wstring LanExpireUrl(std::wstring_view base, std::wstring_view lan);
// Renewal when the reply has respCode 4 and its escaped BSSUserInfo document
// gives productType 1, payType 4 and toEndDays 0-90; Normal for every other
// answer, a failed request and a reply that does not parse.
ExpiryAnswer ReadExpiryReply(bool requestOk, std::wstring_view reply);
struct ExpiryText {
    std::wstring text;
    int width = 0;  // of the expiry static
};
ExpiryText ExpiryTextFor(int toEndDays);
// The renewal row, left to right from the expiry static.
struct RenewalRow {
    int buttonX = 0, secondTextX = 0, questionX = 0;
};
RenewalRow RenewalRowFor(int staticX, int staticWidth, int buttonWidth, int secondTextWidth);
// The y of the info text and the query links in each view.
int InfoRowY(ExpiryView view);

// TJ products.
// Drops the products without time left (effectiveTimes 0 or less), order kept.
void DropSpentProducts(std::vector<FastProduct>& products);
// How many product buttons are shown (at most three).
int ShownProductButtons(std::size_t productCount);
struct PanePoint {
    int x = 0, y = 0;
};
PanePoint ProductInfoPosition(int index);
// "上行%s+下行%s|%s".
std::wstring ProductInfoText(const FastProduct& product);
const wchar_t* ProductStatusText(bool on);  // "已开启" / "未开启"

// The hour and minute steppers.
int ClampStepper(std::int64_t value, int minimum, int maximum);
// The text cut to maxLength characters when maxLength > 0.
std::wstring CutToMaxLength(std::wstring text, int maxLength);
// A leading base-10 number after optional blanks and sign, as wcstol reads
// it on a 32-bit long: out-of-range values saturate, no digits give 0.
std::int64_t ReadStepperNumber(std::wstring_view text);

// The scheduling area's slide: the form moves 20 pixels per tick between
// x -400 (closed) and 0 (open). Clicks on the toggle while a slide runs are
// ignored.
class SlideState {
public:
    static constexpr int kInTimer = 1, kOutTimer = 2, kStep = 20, kClosedX = -400;
    // A toggle click: false (ignored) while sliding, else flips open and
    // starts sliding; the timer to start is TimerId().
    bool Toggle();
    int TimerId() const { return open_ ? kInTimer : kOutTimer; }
    // One tick of `timer` with the form at x: the new x, and false once
    // the slide is over (the timer is then killed).
    bool Tick(int timer, int& x);
    bool IsOpen() const { return open_; }
    bool IsSliding() const { return sliding_; }

private:
    bool open_ = false;
    bool sliding_ = false;
};

// The account column.
std::wstring LevelText(int level);                      // "LV%d"
std::wstring ExperienceText(int current, int total);    // "%d/%d"
int ExperiencePercent(std::int64_t current, std::int64_t total);  // 0-100, total <= 0: 0
// Whether the account is a bound one worth showing (not empty, not "0").
bool ShowsAccount(std::wstring_view account);
std::wstring AccountText(const std::wstring& account);  // "宽带账号：%s"

struct Tooltip {
    std::wstring text;
    int x = 0, y = 0, width = 0;
};
// The points button's tooltip, with the rank when showRank.
Tooltip PointsTooltip(int mark, int markRank, bool showRank);
// The messages button's tooltip.
Tooltip MessageTooltip();

}  // namespace plugin

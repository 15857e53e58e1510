/*
 * Computes pane texts, positions and small rules from plain values, with no window involved:
 * region names, remaining-time and expiry texts, the parse of the expiry reply, product lists,
 * stepper clamping, the slide animation and the account column's tooltips. Window code calls these
 * functions and applies their results. Only SlideState keeps state between calls, and Toggle must
 * start a slide before Tick moves it.
 */
#include "PaneRules.h"

#include <algorithm>

#include "HostProtocol.h"
#include "JOVXmlDoc.h"
#include "SkinText.h"

namespace plugin {

namespace {

// Searching resumes just past the inserted text, so the loop never rescans its own output.
void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to) {
    for (std::size_t at = text.find(from); at != std::wstring::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

// UTF-8 bytes of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = static_cast<std::uint16_t>(text[i]);
        // On 16-bit wchar_t a high surrogate followed by a low one is joined; e.g. D83D DE00 gives
        // 0x1F600 and four bytes. On 32-bit wchar_t each unit is taken whole.
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
            static_cast<std::uint16_t>(text[i + 1]) >= 0xDC00 &&
            static_cast<std::uint16_t>(text[i + 1]) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (sizeof(wchar_t) != 2) {
            c = static_cast<std::uint32_t>(text[i]);
        }
        // Anything still a surrogate (an unpaired one) or beyond U+10FFFF becomes U+FFFD, so each
        // code point written is a valid one.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

// A fixed list searched ignoring case: "cq" gives CQ, and "" or any other name gives None.
Region RegionFromName(std::wstring_view name) {
    const struct {
        const wchar_t* name;
        Region region;
    } regions[] = {{L"CQ", Region::CQ},
                   {L"TJ", Region::TJ},
                   {L"SC", Region::SC},
                   {L"YN", Region::YN},
                   {L"NMG", Region::NMG}};
    for (const auto& r : regions) {
        if (EqualsNoCase(name, r.name)) {
            return r.region;
        }
    }
    return Region::None;
}

std::wstring RegionInfoText(const std::wstring& realRateText) {
    return L"您的签约带宽是" + realRateText + L",您还未rada";
}

std::wstring RemainingTimeText(int minutes) {
    // Integer division splits the minutes: 135 gives 2 hours and 15 minutes.
    return L"<f 11>" + std::to_wstring(minutes / 60) + L"</f>小时<f 11>" +
           std::to_wstring(minutes % 60) + L"</f>分";
}

std::optional<std::wstring> ScheduledEndText(std::wstring_view stopTime) {
    // A text shorter than three characters cannot lose its seconds, so there is no sentence;
    // "10:20:30" goes into it as "10:20".
    if (stopTime.size() < 3) {
        return std::nullopt;
    }
    stopTime.remove_suffix(3);
    return L"您已预约在 " + std::wstring(stopTime) + L" 自动终止提速";
}

bool CanScheduleEnd(int minutes) {
    // Only whole hours count: 59 gives 0 and false, and 60 gives 1 and true.
    return minutes / 60 > 0;
}

std::wstring LanExpireUrl(std::wstring_view base, std::wstring_view lan) {
    static const char kHex[] = "0123456789ABCDEF";
    std::wstring url(base);
    // The account is encoded as UTF-8, and each byte outside the unreserved set becomes %XX in
    // upper-case hex; a space gives %20 and "é" gives %C3%A9.
    for (unsigned char c : Utf8(lan)) {
        if (IsUnreserved(c)) {
            url += static_cast<wchar_t>(c);
        } else {
            url += L'%';
            url += static_cast<wchar_t>(kHex[c >> 4]);
            url += static_cast<wchar_t>(kHex[c & 0xF]);
        }
    }
    return url + L"@vudadi";
}

ExpiryAnswer ReadExpiryReply(bool requestOk, std::wstring_view reply) {
    ExpiryAnswer answer;
    CJOVXmlDoc doc;
    // A failed request, a reply that does not load, or an absent or non-4 respCode leaves the
    // default answer: Normal with 0 days.
    if (!requestOk || !doc.Load(reply) || doc.GetValue(L"/ResponseMsg/respCode").empty() ||
        doc.GetInt(L"/ResponseMsg/respCode") != 4) {
        return answer;
    }
    std::wstring content = doc.GetValue(L"/ResponseMsg/respContent");
    // respContent carries a second document with its angle brackets escaped; undoing &lt; and &gt;
    // lets it load on its own.
    ReplaceAll(content, L"&lt;", L"<");
    ReplaceAll(content, L"&gt;", L">");
    CJOVXmlDoc info;
    if (!info.Load(content)) {
        return answer;
    }
    const std::wstring days = info.GetValue(L"/BSSUserInfo/toEndDays");
    const int toEndDays = info.GetInt(L"/BSSUserInfo/toEndDays");
    // The non-empty check keeps an absent toEndDays from being read as a number. All five
    // conditions must hold, so 91 days or payType 3 stays Normal.
    if (info.GetInt(L"/BSSUserInfo/productType") == 1 &&
        info.GetInt(L"/BSSUserInfo/payType") == 4 && !days.empty() && toEndDays >= 0 &&
        toEndDays <= 90) {
        answer.view = ExpiryView::Renewal;
        answer.toEndDays = toEndDays;
    }
    return answer;
}

ExpiryText ExpiryTextFor(int toEndDays) {
    // Zero and negative counts both read as today, with the narrower static of 155.
    if (toEndDays <= 0) {
        return {L"您的宽带将在<c #FFFF6600>今天</c>到期,", 155};
    }
    const std::wstring n = std::to_wstring(toEndDays);
    // Two-digit counts drop the spaces around the number: 5 gives " 5 天", and 12 gives "12天".
    if (toEndDays >= 10) {
        return {L"您的宽带将在<c #FFFF6600>" + n + L"天</c>后到期,", 175};
    }
    return {L"您的宽带将在 <c #FFFF6600>" + n + L" 天</c>后到期,", 175};
}

RenewalRow RenewalRowFor(int staticX, int staticWidth, int buttonWidth, int secondTextWidth) {
    RenewalRow row;
    // Each item starts where the previous one ends, with a 2-pixel gap before the question mark;
    // e.g. 10, 175, 60 and 80 give 185, 245 and 327.
    row.buttonX = staticX + staticWidth;
    row.secondTextX = row.buttonX + buttonWidth;
    row.questionX = row.secondTextX + secondTextWidth + 2;
    return row;
}

int InfoRowY(ExpiryView view) {
    return view == ExpiryView::Renewal ? 25 : 30;
}

void DropSpentProducts(std::vector<FastProduct>& products) {
    products.erase(std::remove_if(products.begin(), products.end(),
                                  [](const FastProduct& p) { return p.effectiveTimes <= 0; }),
                   products.end());
}

int ShownProductButtons(std::size_t productCount) {
    return static_cast<int>(std::min<std::size_t>(productCount, 3));
}

PanePoint ProductInfoPosition(int index) {
    // Buttons sit 30 pixels apart on one row: index 0 is at (85, 53) and index 2 at (145, 53).
    return {85 + 30 * index, 53};
}

std::wstring ProductInfoText(const FastProduct& product) {
    return L"上行" + product.upRateText + L"+下行" + product.rateText + L"|" +
           product.effectiveText;
}

const wchar_t* ProductStatusText(bool on) {
    return on ? L"已开启" : L"未开启";
}

int ClampStepper(std::int64_t value, int minimum, int maximum) {
    // The maximum is applied first, so when the minimum exceeds the maximum the result is the
    // minimum. Taking int64 lets a huge typed value clamp before it narrows to int.
    if (value > maximum) {
        value = maximum;
    }
    if (value < minimum) {
        value = minimum;
    }
    return static_cast<int>(value);
}

std::wstring CutToMaxLength(std::wstring text, int maxLength) {
    // A maxLength of 0 or less leaves the text whole.
    if (maxLength > 0 && text.size() > static_cast<std::size_t>(maxLength)) {
        text.resize(static_cast<std::size_t>(maxLength));
    }
    return text;
}

std::int64_t ReadStepperNumber(std::wstring_view text) {
    return skinui::LeadingInt(text);
}

bool SlideState::Toggle() {
    // A click during a slide changes nothing, so open_ keeps matching the timer that is running.
    if (sliding_) {
        return false;
    }
    open_ = !open_;
    sliding_ = true;
    return true;
}

bool SlideState::Tick(int timer, int& x) {
    // The opening timer moves the form right 20 pixels a tick until x reaches 0. From -400 that
    // takes 20 moving ticks, and the next tick ends the slide without moving.
    if (timer == kInTimer) {
        if (x >= 0) {
            sliding_ = false;
            return false;
        }
        x += kStep;
        return true;
    }
    // The closing timer mirrors this down to -400; a timer id that belongs to neither returns
    // false.
    if (timer == kOutTimer) {
        if (x <= kClosedX) {
            sliding_ = false;
            return false;
        }
        x -= kStep;
        return true;
    }
    return false;
}

std::wstring LevelText(int level) {
    return L"LV" + std::to_wstring(level);
}

std::wstring ExperienceText(int current, int total) {
    return std::to_wstring(current) + L"/" + std::to_wstring(total);
}

int ExperiencePercent(std::int64_t current, std::int64_t total) {
    // A zero or negative total shows no progress. Otherwise the int64 product cannot overflow, and
    // the clamp keeps 150 of 100 at 100 and a negative current at 0.
    if (total <= 0) {
        return 0;
    }
    const std::int64_t percent = current * 100 / total;
    return static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100));
}

bool ShowsAccount(std::wstring_view account) {
    return !account.empty() && !EqualsNoCase(account, L"0");
}

std::wstring AccountText(const std::wstring& account) {
    return L"宽带账号：" + account;
}

Tooltip PointsTooltip(int mark, int markRank, bool showRank) {
    Tooltip tip;
    std::wstring measure;
    if (showRank) {
        tip.text = std::to_wstring(mark) + L"点券，点券排名" + std::to_wstring(markRank);
        measure = std::to_wstring(mark) + std::to_wstring(markRank);
    } else {
        tip.text = std::to_wstring(mark) + L"点券";
        measure = std::to_wstring(mark);
    }
    // The width is 10 pixels per digit plus 30, and x keeps the right edge at 226. Mark 1234 with
    // rank 56 gives 6 digits, width 90 and x 136; without the rank it gives width 70 and x 156.
    tip.width = 10 * (static_cast<int>(measure.size()) + 3);
    tip.x = 226 - tip.width;
    tip.y = 45;
    return tip;
}

Tooltip MessageTooltip() {
    // The fields are in the order text, x, y, width: x 130, y 45 and width 40.
    return {L"消息", 130, 45, 40};
}

}  // namespace plugin

/*
 * Reads the grading table from the server's XML reply, keeps it sorted by delay limit, and grades
 * a time in milliseconds against it. ReadReply builds the list from the "httpTestSpeedLevels"
 * elements, and ApplyReply or SetLevels install it. Every grading lookup goes through FindLevel,
 * which picks the level a time falls under and uses the largest limit as the fallback for slower
 * times. Name, id, colour and bar position are then read from that level, with fixed answers for
 * negative times.
 */
#include "modules/HttpTestSpeedLevel.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

namespace {

// Leading blanks, a sign, decimal digits; saturates instead of wrapping, so
// a hostile "99999999999" is the largest limit, not a negative one.
int ParseDelay(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') {
        ++text;
    }
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Capping the value at 2^32 after each digit keeps value*10 far from overflow. The clamp
        // then saturates, so "-5000000000" reads as INT_MIN.
        value = std::min<long long>(value * 10 + (*text - '0'), 1LL << 32);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    return -1;
}

}  // namespace

// Example: "#1a2" reads 0x1A, then 0x2, then nothing for the last component, giving 0xFF1A0200.
// Text without a leading '#' gives 0xFF000000.
std::uint32_t ParseLevelColor(const std::wstring& text) {
    std::uint32_t parts[3] = {0, 0, 0};
    if (!text.empty() && text[0] == L'#') {
        std::size_t pos = 1;
        for (auto& part : parts) {
            int digits = 0;
            std::uint32_t value = 0;
            // A component takes at most two hex digits; a non-hex character ends it, and the break
            // leaves the remaining components at 0.
            while (digits < 2 && pos < text.size() && HexDigit(text[pos]) >= 0) {
                value = value * 16 + static_cast<std::uint32_t>(HexDigit(text[pos]));
                ++pos;
                ++digits;
            }
            if (digits == 0) {
                break;
            }
            part = value;
        }
    }
    return 0xFF000000u | parts[0] << 16 | parts[1] << 8 | parts[2];
}

int CHttpTestSpeedLevel::GetNextModuleId() const {
    // After the grading table, the module chain moves on to the website test.
    return MODULE_WEBSITE_TEST;
}

void CHttpTestSpeedLevel::Reset() {
    IModule::Reset();
    levels_.clear();
}

std::wstring CHttpTestSpeedLevel::GetRequestUrl() {
    return tester::CommandUrl(GetHttpTestSpeedServletUrl(), L"getTestSpeedLevel");
}

std::unique_ptr<ModuleReply> CHttpTestSpeedLevel::ReadReply(const char* text) const {
    auto reply = std::make_unique<HttpTestSpeedLevelReply>();
    pugi::xml_document doc;
    pugi::xml_node root = ReadReplyBase(text, doc, *reply);
    if (!root || reply->code != RESULT_OK) {
        return reply;
    }
    for (pugi::xml_node item : root.child("httpTestSpeedLevels").children()) {
        // Non-element children are skipped, so the kMaxLevels cap counts only elements.
        if (item.type() != pugi::node_element) {
            continue;
        }
        if (reply->levels.size() >= kMaxLevels) {
            break;
        }
        HttpSpeedLevel level;
        level.color = tester::Utf8ToWide(item.attribute("color").as_string());
        // A missing attribute reads as an empty string, which parses to 0.
        level.delay = ParseDelay(item.attribute("delay").as_string());
        level.id = tester::Utf8ToWide(item.attribute("id").as_string());
        level.isUpStandard = std::strcmp(item.attribute("isUpStandard").as_string(), "true") == 0;
        level.name = tester::Utf8ToWide(item.attribute("name").as_string());
        reply->levels.push_back(std::move(level));
    }
    // A stable sort keeps document order among equal limits, which is what FindLevel's
    // first-on-ties rule relies on.
    std::stable_sort(reply->levels.begin(), reply->levels.end(),
                     [](const HttpSpeedLevel& a, const HttpSpeedLevel& b) { return a.delay < b.delay; });
    return reply;
}

void CHttpTestSpeedLevel::ApplyReply(const ModuleReply& reply) {
    IModule::ApplyReply(reply);  // runs Reset
    if (const auto* own = dynamic_cast<const HttpTestSpeedLevelReply*>(&reply)) {
        levels_ = own->levels;
    }
}

void CHttpTestSpeedLevel::SetLevels(std::vector<HttpSpeedLevel> levels) {
    // Sorted here as well, so GetLevelPercent can treat level b-1 as the next smaller limit.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const HttpSpeedLevel& a, const HttpSpeedLevel& b) { return a.delay < b.delay; });
    levels_ = std::move(levels);
}

int CHttpTestSpeedLevel::FindLevel(int t) const {
    int found = -1;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        // Example: with limits 100, 200 and 400, t 150 gives index 1; t 200 gives index 2, because
        // a limit must exceed t.
        if (levels_[i].delay > t && (found < 0 || levels_[i].delay < levels_[found].delay)) {
            found = static_cast<int>(i);
        }
    }
    if (found >= 0) {
        return found;
    }
    // A t at or above every limit falls into the slowest level; a level whose limit is 0 or less
    // is never the fallback.
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        if (levels_[i].delay > 0 && (found < 0 || levels_[i].delay > levels_[found].delay)) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

std::wstring CHttpTestSpeedLevel::GetLevelName(int t) const {
    if (t < 0) {
        return L"不能访问";
    }
    int b = FindLevel(t);
    return b < 0 ? std::wstring() : levels_[b].name;
}

std::wstring CHttpTestSpeedLevel::GetLevelId(int t) const {
    if (t < 0) {
        return std::wstring();
    }
    int b = FindLevel(t);
    return b < 0 ? std::wstring() : levels_[b].id;
}

std::uint32_t CHttpTestSpeedLevel::GetLevelColor(int t) const {
    if (t < 0) {
        return kUnreachableColor;
    }
    int b = FindLevel(t);
    // An empty table, or one with no positive limit, yields kUnreadableColor.
    return b < 0 ? kUnreadableColor : ParseLevelColor(levels_[b].color);
}

int CHttpTestSpeedLevel::GetLevelPercent(int t) const {
    constexpr std::int64_t kMin = 3;
    const auto n = static_cast<std::int64_t>(levels_.size());
    if (n == 0) {
        return 0;
    }
    int b = FindLevel(t);
    if (b < 0) {
        // With no usable level, the bar shows its minimum.
        return static_cast<int>(kMin);
    }
    const std::int64_t time = t;
    const std::int64_t limit = levels_[b].delay;
    // Example with limits 100, 200 and 400 and t 300: level 2 starts the bar at 2*100/3 = 66 and
    // adds (300-200)*100/3/200 = 16, giving 82.
    std::int64_t p = b * 100 / n;
    if (b >= 1) {
        const std::int64_t previous = levels_[b - 1].delay;
        if (limit - previous > 0) {
            p += (time - previous) * 100 / n / (limit - previous);
        }
    } else if (limit > 0) {
        // The first level spans from 0: t 50 against a limit of 100 gives 50*100/3/100 = 16.
        p = time * 100 / n / limit;
    }
    // Times past the slowest limit stop at 100, and tiny or negative results are raised to 3.
    return static_cast<int>(std::clamp<std::int64_t>(p, kMin, 100));
}

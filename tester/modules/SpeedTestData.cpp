/*
 * Turns server-supplied text into bounded numbers and reads and writes the plain values of the
 * speed-test records. Thread counts and test durations are clamped to the limits in the header,
 * and list attributes are decoded from UTF-8 into wide strings.
 */
#include "modules/SpeedTestData.h"

#include <algorithm>

#include "modules/ServerApi.h"

namespace tester {

int ParseThreadCount(const std::wstring& text) {
    std::size_t begin = text.find_first_not_of(L" \t\r\n");
    if (begin == std::wstring::npos) {
        return 0;
    }
    std::size_t end = text.find_last_not_of(L" \t\r\n") + 1;
    int count = 0;
    for (std::size_t i = begin; i < end; ++i) {
        wchar_t c = text[i];
        if (c < L'0' || c > L'9') {
            return 0;
        }
        // The cap is applied after each digit, so the count never overflows. For " 70 ", the digit
        // 7 gives 7, then 70 is capped to 64. Any non-digit inside the trimmed span makes the
        // whole count 0.
        count = std::min(count * 10 + (c - L'0'), kMaxThreadsPerNode);
    }
    return count;
}

int EffectiveTestSeconds(int testSpeedTimes) {
    if (testSpeedTimes <= 0) {
        return kDefaultTestSeconds;
    }
    return std::min(testSpeedTimes, kMaxTestSeconds);
}

std::wstring ReadAttribute(const pugi::xml_node& item, const char* name) {
    return Utf8ToWide(item.attribute(name).as_string());
}

std::string DecimalText(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace tester

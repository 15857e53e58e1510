// The result page's "test.txt" hook: any bytes give no value or a value in
// the int range equal to what strtol-style reading of the first bytes gives,
// and the result page's texts and scale take that value.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/WindowRules.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// The reading rule spelled out on its own: the first kTestOverrideBytes bytes
// up to a NUL, C white space, a sign, decimal digits, the magnitude kept
// within the int range.
std::optional<std::int64_t> Expected(std::string_view bytes) {
    bytes = bytes.substr(0, std::min(bytes.size(), tester::kTestOverrideBytes));
    bytes = bytes.substr(0, bytes.find('\0'));
    if (bytes.empty()) {
        return std::nullopt;
    }
    std::size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) {
        negative = bytes[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        value = std::min<std::int64_t>(value * 10 + (bytes[i] - '0'), std::int64_t{INT_MAX} + 1);
    }
    value = negative ? -value : value;
    return std::clamp<std::int64_t>(value, INT_MIN, INT_MAX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int64_t> forced = tester::ParseTestOverride(bytes);
    Check(forced == Expected(bytes));
    if (!forced) {
        return 0;
    }
    const double bandwidth = tester::BandwidthEstimate(*forced);
    const tester::ReferenceScale scale = tester::MapReferenceScale(bandwidth);
    Check(scale.picture != nullptr && scale.position >= 0 &&
          scale.position <= tester::kResultBarMax);
    tester::ReferenceScaleLogLine(scale, bandwidth);
    tester::ResultTitleText(*forced, *forced);
    tester::SpeedTableText(*forced);
    return 0;
}

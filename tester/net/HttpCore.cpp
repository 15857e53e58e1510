/*
 * Implements the portable helpers of the transport: a millisecond tick taken from the steady
 * clock, progress accounting for each direction with a windowed rate and an average over the whole
 * transfer, the test for failing status codes, case-blind ordering of header names, splitting of
 * raw headers and parsing of Content-Length. HttpProgressState expects Start before AddBytes and
 * Finish. Every time span is an unsigned 32-bit difference of two ticks, so it stays right when
 * the tick wraps.
 */
#include "net/HttpCore.h"

#include <chrono>
#include <cwctype>

namespace Utils {

std::uint32_t TickNow() {
    // Cutting the count to 32 bits makes the tick wrap every 2^32 ms, about 49.7 days.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

void HttpProgressState::Start(std::uint32_t now) {
    started = true;
    finished = false;
    bytes = 0;
    rate = 0;
    windowBytes = 0;
    startTick = now;
    endTick = now;
    windowTick = now;
}

void HttpProgressState::AddBytes(std::uint64_t n, std::uint32_t now) {
    bytes += n;
    windowBytes += n;
    std::uint32_t span = now - windowTick;
    // The strict test keeps span above zero before the division. For example, 300000 bytes over a
    // span of 1500 ms give a rate of 300000 * 1000 / 1500 = 200000 bytes per second.
    if (span > kRateWindowMs) {
        rate = windowBytes * 1000 / span;
        windowBytes = 0;
        windowTick = now;
    }
}

void HttpProgressState::Finish(std::uint32_t now) {
    rate = 0;
    finished = true;
    endTick = now;
}

std::uint64_t HttpProgressState::AverageRateAt(std::uint32_t now) const {
    if (!started) {
        return 0;
    }
    // After Finish the end tick is frozen, so the average of a finished transfer no longer falls
    // as time passes.
    std::uint32_t end = finished ? endTick : now;
    // The + 1 keeps the divisor above zero when no tick has passed. For example, 5000 bytes over
    // 999 ms give 5000 * 1000 / 1000 = 5000.
    return bytes * 1000 / (std::uint64_t{end - startTick} + 1);
}

bool IsFailingStatus(std::uint32_t status) {
    return (status >= 400 && status <= 415) || status == 449 || (status >= 500 && status <= 505);
}

bool HeaderNameLess::operator()(const std::wstring& a, const std::wstring& b) const {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto ca = std::towlower(static_cast<std::wint_t>(a[i]));
        auto cb = std::towlower(static_cast<std::wint_t>(b[i]));
        if (ca != cb) {
            return ca < cb;
        }
    }
    // When the shared prefix matches, the shorter name orders first, so "Host" comes before
    // "host-x".
    return a.size() < b.size();
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    HeaderNameLess less;
    // Names are equal when neither orders first, so "Content-Length" equals "content-length".
    return !less(a, b) && !less(b, a);
}

namespace {

std::wstring Trim(const std::wstring& s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && std::iswspace(static_cast<std::wint_t>(s[begin]))) {
        ++begin;
    }
    while (end > begin && std::iswspace(static_cast<std::wint_t>(s[end - 1]))) {
        --end;
    }
    return s.substr(begin, end - begin);
}

}  // namespace

std::vector<std::pair<std::wstring, std::wstring>> SplitRawHeaders(const std::wstring& raw) {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    std::size_t pos = 0;
    // Using <= runs one more pass for the text after the last LF, even when it is empty. Setting
    // pos past the end then stops the loop.
    while (pos <= raw.size()) {
        std::size_t lf = raw.find(L'\n', pos);
        std::wstring line =
            raw.substr(pos, lf == std::wstring::npos ? std::wstring::npos : lf - pos);
        pos = lf == std::wstring::npos ? raw.size() + 1 : lf + 1;
        std::size_t colon = line.find(L':');
        // Lines without a colon, such as the status line and blank lines, are skipped.
        if (colon == std::wstring::npos || line.find(L':', colon + 1) != std::wstring::npos) {
            continue;
        }
        // The carriage return and the blank after the colon fall to the trim;
        // a line without them keeps all of its value.
        out.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
    return out;
}

std::optional<std::uint64_t> ContentLengthFromText(const std::wstring& text) {
    constexpr std::uint64_t kMax = 0x7FFFFFFFFFFFFFFFull;
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<std::wint_t>(text[i]))) {
        ++i;
    }
    std::size_t digits = 0;
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++digits) {
        auto digit = static_cast<std::uint64_t>(text[i] - L'0');
        // This check runs before value * 10 + digit is computed, so the sum can never pass kMax.
        if (value > (kMax - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    while (i < text.size() && std::iswspace(static_cast<std::wint_t>(text[i]))) {
        ++i;
    }
    // This rejects empty or all-blank text and any other trailing character, as in "12a" or "-5".
    if (digits == 0 || i != text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace Utils

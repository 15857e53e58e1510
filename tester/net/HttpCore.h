// Portable rules of the transport: progress accounting with its rate window,
// the status codes that fail a request, raw response header splitting and
// the Content-Length conversion. The Windows request drives them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Utils {

// Milliseconds of a monotonic clock, wrapping like GetTickCount.
std::uint32_t TickNow();

class IDataProcessState {
public:
    virtual std::uint64_t GetBytes() const = 0;
    virtual std::uint64_t GetRate() const = 0;
    virtual std::uint64_t GetAverageRate() const = 0;
    virtual std::uint32_t GetElapsed() const = 0;
    virtual std::uint32_t GetStartTick() const = 0;
    virtual std::uint32_t GetEndTick() const = 0;

protected:
    ~IDataProcessState() = default;
};

// Progress of one direction of a transfer. Byte counts and rates are 64-bit
// so a long discarding download never wraps them.
class HttpProgressState : public IDataProcessState {
public:
    static constexpr std::uint32_t kRateWindowMs = 1000;

    std::uint64_t GetBytes() const override { return bytes; }
    std::uint64_t GetRate() const override { return rate; }
    std::uint64_t GetAverageRate() const override { return AverageRateAt(TickNow()); }
    std::uint32_t GetElapsed() const override { return endTick - startTick; }
    std::uint32_t GetStartTick() const override { return startTick; }
    std::uint32_t GetEndTick() const override { return endTick; }

    void Start(std::uint32_t now);
    // Counts received bytes and closes the rate window once it is longer
    // than kRateWindowMs.
    void AddBytes(std::uint64_t n, std::uint32_t now);
    void Finish(std::uint32_t now);
    std::uint64_t AverageRateAt(std::uint32_t now) const;

    bool started = false;
    bool finished = false;
    std::uint64_t bytes = 0;
    std::uint64_t rate = 0;
    std::uint64_t windowBytes = 0;
    std::uint32_t startTick = 0;
    std::uint32_t endTick = 0;
    std::uint32_t windowTick = 0;
};

// Lets a progress report through at most once per interval.
class ProgressGate {
public:
    explicit ProgressGate(std::uint32_t intervalMs = 1000) : interval_(intervalMs) {}
    void Restart(std::uint32_t now) { last_ = now; }
    bool Due(std::uint32_t now) {
        if (now - last_ > interval_) {
            last_ = now;
            return true;
        }
        return false;
    }

private:
    std::uint32_t interval_;
    std::uint32_t last_ = 0;
};

// 400-415, 449 and 500-505 fail a request; every other code goes on.
bool IsFailingStatus(std::uint32_t status);

// Case-insensitive ordering of header names (HTTP names are case-blind).
struct HeaderNameLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};
using HeaderMap = std::map<std::wstring, std::wstring, HeaderNameLess>;

// Splits raw response headers (lines separated by CR LF). A line counts only
// when it splits at ":" into exactly two parts, so a value that contains a
// colon is not kept; the value is trimmed of white space on both sides.
std::vector<std::pair<std::wstring, std::wstring>> SplitRawHeaders(const std::wstring& raw);

// Content-Length text: decimal digits with optional white space around
// them, up to 2^63 - 1 (files of 4 GiB and more are common). Nothing for a
// sign, any other character, no digits or a larger number.
std::optional<std::uint64_t> ContentLengthFromText(const std::wstring& text);

// The most a reply kept in memory may hold; a longer one fails the request.
inline constexpr std::uint64_t kMaxTextReplyBytes = 1024 * 1024;

bool EqualsNoCase(const std::wstring& a, const std::wstring& b);

}  // namespace Utils

// The bookkeeping of the download test: per connection one sample per step,
// per step one record with the background traffic. Byte counts come from
// the caller (the connections' live counts, or the final count of a
// connection that has ended), so the arithmetic is the same everywhere and
// a connection that ends between two steps keeps everything it received.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "modules/SpeedTestData.h"

namespace tester {

class CDownloadMeter {
public:
    // Forgets every connection and step.
    void Clear();
    // A new connection; returns its index (its tag).
    int AddConnection(const std::wstring& nodeId);
    std::size_t ConnectionCount() const;

    // Closes the next step. counts[i] is connection i's byte count so far
    // when known (running, or ended with its final count), absent when not
    // known (then its last total holds). A count never lowers a total.
    // Background rates are bytes per second as the counters give them,
    // truncated by the rule of the rate notifications (envrules::TruncateRate:
    // NaN is 0, clamped to the int range), so no value of a counter is out of
    // range for the conversion.
    StepRecord RecordStep(const std::vector<std::optional<std::int64_t>>& counts, double backDown,
                          double backUp);

    int StepsDone() const;
    std::int64_t InstantBytes() const;
    std::vector<ConnectionRecord> Connections() const;
    std::vector<StepRecord> Steps() const;

private:
    mutable std::mutex lock_;
    std::vector<ConnectionRecord> connections_;
    std::vector<StepRecord> steps_;
};

// "%d/%d down:%lld size:%lld  bkgDown:%lld bkgSize:%lld"
std::wstring FormatStepLog(const StepRecord& step, int duration);

}  // namespace tester

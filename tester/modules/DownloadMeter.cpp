/*
 * Keeps the download test's per-connection samples and per-step records behind one mutex, so the
 * step thread can record while other threads read copies. AddConnection fixes each connection's
 * index, and RecordStep expects its counts in that same order. Each step appends one sample to
 * every connection and one step record.
 */
#include "modules/DownloadMeter.h"

#include <algorithm>

#include "modules/EnvironmentRules.h"

namespace tester {

void CDownloadMeter::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    connections_.clear();
    steps_.clear();
}

int CDownloadMeter::AddConnection(const std::wstring& nodeId) {
    std::lock_guard<std::mutex> guard(lock_);
    connections_.push_back({nodeId, {}});
    return static_cast<int>(connections_.size() - 1);
}

std::size_t CDownloadMeter::ConnectionCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return connections_.size();
}

StepRecord CDownloadMeter::RecordStep(const std::vector<std::optional<std::int64_t>>& counts,
                                      double backDown, double backUp) {
    std::lock_guard<std::mutex> guard(lock_);
    StepRecord record;
    // Steps are numbered from 1.
    record.step = static_cast<int>(steps_.size()) + 1;
    for (std::size_t i = 0; i < connections_.size(); ++i) {
        auto& samples = connections_[i].samples;
        // A connection with no samples yet starts from 0, so its first delta is its whole count.
        std::int64_t last = samples.empty() ? 0 : samples.back().total;
        std::int64_t total = last;
        // A connection past the end of counts, or with no count, repeats its last total and gets a
        // delta of 0.
        if (i < counts.size() && counts[i]) {
            // max keeps a total from going down: a last total of 5000 and a count of 4800 keeps
            // 5000 with a delta of 0.
            total = std::max(last, *counts[i]);
        }
        samples.push_back({record.step, total, total - last});
        record.total += total;
        record.delta += total - last;
    }
    record.backDown = envrules::TruncateRate(backDown);
    record.backUp = envrules::TruncateRate(backUp);
    // backSize adds up only the down rates: with rates of 100, 200 and 300, the third step's
    // backSize is 600.
    record.backSize = record.backDown + (steps_.empty() ? 0 : steps_.back().backSize);
    steps_.push_back(record);
    return record;
}

int CDownloadMeter::StepsDone() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(steps_.size());
}

std::int64_t CDownloadMeter::InstantBytes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return steps_.empty() ? 0 : steps_.back().delta;
}

std::vector<ConnectionRecord> CDownloadMeter::Connections() const {
    std::lock_guard<std::mutex> guard(lock_);
    return connections_;
}

std::vector<StepRecord> CDownloadMeter::Steps() const {
    std::lock_guard<std::mutex> guard(lock_);
    return steps_;
}

std::wstring FormatStepLog(const StepRecord& step, int duration) {
    return std::to_wstring(step.step) + L"/" + std::to_wstring(duration) + L" down:" +
           std::to_wstring(step.delta) + L" size:" + std::to_wstring(step.total) + L"  bkgDown:" +
           std::to_wstring(step.backDown) + L" bkgSize:" + std::to_wstring(step.backSize);
}

}  // namespace tester

/*
 * Runs one timed GET per target through an IHttpTimingTransport and fills one record per target
 * from the transport's step, completion and failure reports. Start copies the targets and settings
 * into pass fields under mutex_. It then launches either every target at once, with a watchdog
 * thread that fails whatever is unfinished when the limit passes, or only the first, each finished
 * report then launching the next. Every report carries a token of pass and index, so LiveRecord
 * drops reports of an older pass or of a record no longer running. mutex_ guards the state,
 * notifyMutex_ keeps announcements in finished-count order, and neither is held while the
 * transport stops.
 */
#include "modules/HttpTestSpeed.h"

#include <algorithm>
#include <chrono>
#include <cwctype>

#include "modules/UrlHost.h"

namespace {

// Milliseconds of the steady clock, used when there is no transport to supply its own clock.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A measured time; kTimeNotMeasured stays reserved for "never measured".
int Span(std::int64_t ms) {
    // A negative difference reads 0 and a huge one 999998, so no measured time can ever equal the
    // marker.
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, kTimeNotMeasured - 1));
}

bool Measured(int t) {
    return t != kTimeNotMeasured;
}

}  // namespace

std::wstring CHttpTestSpeed::RequestUrl(const std::wstring& target) {
    std::size_t first = 0;
    std::size_t last = target.size();
    while (first < last && std::iswspace(target[first])) {
        ++first;
    }
    while (last > first && std::iswspace(target[last - 1])) {
        --last;
    }
    std::wstring url = target.substr(first, last - first);
    if (url.compare(0, 4, L"http") != 0) {
        url.insert(0, L"http://");
    }
    return url;
}

std::int64_t IHttpTimingTransport::NowMs() {
    return SteadyMs();
}

CHttpTestSpeed::CHttpTestSpeed(std::unique_ptr<IHttpTimingTransport> transport)
    : transport_(std::move(transport)) {}

std::int64_t CHttpTestSpeed::Now() const {
    // Steps and completion are timed with one clock: the transport's clock when there is a
    // transport.
    return transport_ ? transport_->NowMs() : SteadyMs();
}

CHttpTestSpeed::~CHttpTestSpeed() {
    Stop();
    // Destroys the transport here, after Stop and before any other member; by declaration order it
    // would otherwise be destroyed last.
    transport_.reset();
}

void CHttpTestSpeed::SetNotify(IHttpSpeedTestNotify* notify) {
    std::lock_guard<std::mutex> lock(mutex_);
    notify_ = notify;
}

void CHttpTestSpeed::SetFullDownload(bool full) {
    std::lock_guard<std::mutex> lock(mutex_);
    fullDownload_ = full;
}

void CHttpTestSpeed::SetResolveIp(bool resolve) {
    std::lock_guard<std::mutex> lock(mutex_);
    resolveIp_ = resolve;
}

void CHttpTestSpeed::SetSequential(bool sequential) {
    std::lock_guard<std::mutex> lock(mutex_);
    sequential_ = sequential;
}

void CHttpTestSpeed::SetLimitMs(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Negative limits are stored as 0.
    limitMs_ = std::max(ms, 0);
}

void CHttpTestSpeed::AddTarget(const std::wstring& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    targets_.push_back(target);
}

void CHttpTestSpeed::ClearTargets() {
    std::lock_guard<std::mutex> lock(mutex_);
    targets_.clear();
}

void CHttpTestSpeed::ClearResults() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
    startMs_.clear();
    finished_ = 0;
}

void CHttpTestSpeed::Stop() {
    // A second concurrent Stop waits here until the first has stopped the transport and joined the
    // watchdog.
    std::lock_guard<std::mutex> stopping(stopMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }
    // Waking changed_ after clearing running_ ends the watchdog's wait at once, so the join below
    // does not sit out the limit.
    changed_.notify_all();
    // No locks held: a request thread inside a report may be waiting for
    // them, and the transport waits for that report to end.
    if (transport_) {
        transport_->StopAll();
    }
    if (watchdog_.joinable()) {
        watchdog_.join();
    }
}

bool CHttpTestSpeed::Start() {
    // Stopping first also joins the previous watchdog; assigning a new thread to a still joinable
    // std::thread would call std::terminate.
    Stop();
    std::uint32_t pass = 0;
    int count = 0;
    int limit = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.clear();
        startMs_.clear();
        finished_ = 0;
        count = static_cast<int>(targets_.size());
        if (count == 0) {
            return false;
        }
        passTargets_ = targets_;
        records_.resize(targets_.size());
        // -1 marks a record whose session step has not arrived yet.
        startMs_.assign(targets_.size(), -1);
        pass = pass_ = ++passCounter_;
        if (pass == 0) {
            pass = pass_ = ++passCounter_;  // 0 never names a pass
        }
        passFull_ = fullDownload_;
        passResolve_ = resolveIp_;
        passSequential_ = sequential_;
        limit = limitMs_;
        running_ = true;
    }
    // Only the all-at-once mode has an overall limit; in sequential mode no watchdog runs.
    if (!passSequential_) {
        watchdog_ = std::thread(&CHttpTestSpeed::Watchdog, this, pass, limit);
    }
    // Holding notifyMutex_ while launching makes a request thread's finished report wait until
    // this Start's running announcements are out.
    std::lock_guard<std::mutex> announcing(notifyMutex_);
    if (passSequential_) {
        Launch(pass, 0);
    } else {
        for (int i = 0; i < count; ++i) {
            Launch(pass, i);
        }
    }
    return true;
}

void CHttpTestSpeed::Launch(std::uint32_t pass, int i) {
    while (true) {
        HttpTimingRecord copy;
        bool started = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Skips a target that already has a record or whose pass has ended, so a repeated
            // Launch never starts a second request.
            if (!running_ || pass_ != pass || i >= static_cast<int>(records_.size()) ||
                records_[i]) {
                return;
            }
            HttpTimingRecord& record = records_[i].emplace();
            record.index = i;
            record.status = TIMING_RUNNING;
            // Held while starting, so a stop that begins now finds the
            // request among the transport's and stops it too.
            started = transport_ && transport_->StartRequest(RequestUrl(passTargets_[i]),
                                                             !passFull_, Token(pass, i), *this);
            // With no transport, or when StartRequest returns false, the record finishes failed
            // right here and is counted at once.
            if (!started) {
                record.status = TIMING_FINISHED;
                record.failed = true;
                ++finished_;
            }
            copy = record;
        }
        if (started) {
            copy.status = TIMING_RUNNING;
            Notify(copy);
            return;
        }
        // A target that could not start is announced as started and as
        // failed; in sequential mode the next one follows here, not by
        // recursion.
        HttpTimingRecord running = copy;
        running.status = TIMING_RUNNING;
        running.failed = false;
        Notify(running);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // If the pass ended between the two announcements, this target gets no finished
            // announcement.
            if (!running_ || pass_ != pass) {
                return;
            }
        }
        copy.reported = true;
        Notify(copy);
        int next = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (records_[i]) {
                records_[i]->reported = true;
            }
            // The pass ends once every target is counted. In sequential mode targets finish in
            // order, so the finished count is also the next index: after targets 0 and 1,
            // finished_ is 2.
            if (finished_ >= static_cast<int>(records_.size())) {
                running_ = false;
            } else if (passSequential_) {
                next = finished_;
            }
        }
        // Wakes the watchdog so that it sees the pass end.
        changed_.notify_all();
        if (next < 0) {
            return;
        }
        i = next;
    }
}

void CHttpTestSpeed::Notify(const HttpTimingRecord& copy) {
    IHttpSpeedTestNotify* notify = nullptr;
    std::wstring target;
    {
        // The notify and the target are read under mutex_, but the call is made without it, so the
        // notify can use getters such as GetResult without deadlocking on the non-recursive mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        notify = notify_;
        if (copy.index >= 0 && copy.index < static_cast<int>(passTargets_.size())) {
            target = passTargets_[copy.index];
        }
    }
    if (notify) {
        notify->OnTestProgress(copy, target);
    }
}

void CHttpTestSpeed::Finished(std::uint32_t pass, const HttpTimingRecord& copy) {
    Notify(copy);
    int next = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A newer pass has rebuilt records_, so this stale copy must not touch it.
        if (pass_ != pass) {
            return;
        }
        if (records_[copy.index]) {
            records_[copy.index]->reported = true;
        }
        if (finished_ >= static_cast<int>(records_.size())) {
            running_ = false;
        } else if (passSequential_ && running_) {
            next = finished_;
        }
    }
    changed_.notify_all();
    if (next >= 0) {
        // Launch runs on this request thread with notifyMutex_ still held by the caller.
        Launch(pass, next);
    }
}

HttpTimingRecord* CHttpTestSpeed::LiveRecord(std::uint64_t token) {
    // Example: pass 3 and index 5 make the token 0x0000000300000005; the high half names the pass,
    // the low half the record.
    auto pass = static_cast<std::uint32_t>(token >> 32);
    auto index = static_cast<std::size_t>(token & 0xFFFFFFFFu);
    // Only a record still TIMING_RUNNING accepts reports, so a record the watchdog already failed
    // ignores a late completion.
    if (!running_ || pass != pass_ || index >= records_.size() || !records_[index] ||
        records_[index]->status != TIMING_RUNNING) {
        return nullptr;
    }
    return &*records_[index];
}

void CHttpTestSpeed::OnRequestStep(std::uint64_t token, int step) {
    // The time is taken before waiting for the lock, so lock contention does not add to the
    // measured step.
    std::int64_t now = Now();
    std::lock_guard<std::mutex> lock(mutex_);
    HttpTimingRecord* record = LiveRecord(token);
    if (!record) {
        return;
    }
    std::int64_t& start = startMs_[record->index];
    // Steps are cumulative marks from the session step: CONNECT ends the resolve time, SENT the
    // connect time, HEADERS the first-packet time. Completion later turns them into parts.
    if (step == TIMING_STEP_SESSION) {
        start = now;
        record->startTick = static_cast<std::uint32_t>(now);
        return;
    }
    // Steps that arrive before the session step have no start to count from and are dropped.
    if (start < 0) {
        return;
    }
    switch (step) {
        case TIMING_STEP_CONNECT:
            record->resolveTime = Span(now - start);
            break;
        case TIMING_STEP_SENT:
            record->connectTime = Span(now - start);
            break;
        case TIMING_STEP_HEADERS:
            record->firstPacketTime = Span(now - start);
            break;
        default:
            break;
    }
}

void CHttpTestSpeed::OnRequestCompleted(std::uint64_t token) {
    std::int64_t now = Now();
    std::wstring host;
    bool lookUp = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        HttpTimingRecord* record = LiveRecord(token);
        if (!record) {
            return;
        }
        // The address is looked up only when asked for, and only when resolving was measured and
        // took less than kLookUpBelowMs.
        lookUp =
            passResolve_ && Measured(record->resolveTime) && record->resolveTime < kLookUpBelowMs;
        host = tester::HostOfUrl(RequestUrl(passTargets_[record->index]));
    }
    // Outside the locks: a name look-up may take long.
    std::wstring ip;
    if (lookUp) {
        ip = transport_ ? transport_->LookUpAddress(host) : std::wstring();
        if (ip.empty()) {
            // Falls back to the host name itself when no address comes back.
            ip = host;
        }
    }
    auto pass = static_cast<std::uint32_t>(token >> 32);
    // Taken before finishing the record, so finishing, counting and announcing cannot interleave
    // with the watchdog or other reports.
    std::lock_guard<std::mutex> announcing(notifyMutex_);
    HttpTimingRecord copy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        HttpTimingRecord* record = LiveRecord(token);
        if (!record) {
            return;  // the limit expired meanwhile
        }
        std::int64_t& start = startMs_[record->index];
        if (start < 0) {
            // A reply whose session step never came is timed from now, so its times come out as 0.
            start = now;
        }
        // Cumulative marks; a reply without a body never reports its
        // headers step, so its first byte counts at completion.
        int resolve = Measured(record->resolveTime) ? record->resolveTime : 0;
        int connect =
            Measured(record->connectTime) ? std::max(record->connectTime, resolve) : resolve;
        int first = Measured(record->firstPacketTime) ? std::max(record->firstPacketTime, connect)
                                                      : std::max(Span(now - start), connect);
        if (passFull_) {
            record->responseTime = std::max(Span(now - start), first);
            record->transferTime = record->responseTime - first;
        } else {
            record->responseTime = first;
        }
        record->resolveTime = resolve;
        record->connectTime = connect - resolve;
        record->firstPacketTime = first - connect;
        if (lookUp) {
            record->siteIp = ip;
        }
        record->status = TIMING_FINISHED;
        ++finished_;
        copy = *record;
    }
    Finished(pass, copy);
}

void CHttpTestSpeed::OnRequestFailed(std::uint64_t token) {
    auto pass = static_cast<std::uint32_t>(token >> 32);
    std::lock_guard<std::mutex> announcing(notifyMutex_);
    HttpTimingRecord copy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        HttpTimingRecord* record = LiveRecord(token);
        if (!record) {
            return;
        }
        // A failed record keeps the marks it reached as cumulative times from the start; the steps
        // it never reached stay kTimeNotMeasured.
        record->status = TIMING_FINISHED;
        record->failed = true;
        ++finished_;
        copy = *record;
    }
    Finished(pass, copy);
}

void CHttpTestSpeed::Watchdog(std::uint32_t pass, int limitMs) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // True when the pass ended before the limit; false when the limit ran out with this pass
        // still current.
        bool ended = changed_.wait_for(lock, std::chrono::milliseconds(limitMs),
                                       [&] { return !running_ || pass_ != pass; });
        if (ended) {
            return;
        }
    }
    // Every target not finished by now fails; each is counted and
    // announced, so the last announcement finds every target finished.
    std::vector<HttpTimingRecord> expired;
    {
        // Locks notifyMutex_ before mutex_, the same order the report paths use.
        std::lock_guard<std::mutex> announcing(notifyMutex_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!running_ || pass_ != pass) {
                return;
            }
            for (std::size_t i = 0; i < records_.size(); ++i) {
                // Targets that were never launched get a record here, so every index ends finished
                // and counted.
                if (!records_[i]) {
                    records_[i].emplace().index = static_cast<int>(i);
                }
                HttpTimingRecord& record = *records_[i];
                if (record.status == TIMING_FINISHED) {
                    continue;
                }
                record.status = TIMING_FINISHED;
                record.failed = true;
                record.timedOut = true;
                // Marked reported now, because every expired record is announced just below.
                record.reported = true;
                ++finished_;
                expired.push_back(record);
            }
        }
        for (const HttpTimingRecord& copy : expired) {
            Notify(copy);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Ends only the pass this watchdog belongs to.
            if (pass_ == pass) {
                running_ = false;
            }
        }
    }
    changed_.notify_all();
    if (transport_) {
        // Stops the remaining requests outside every lock; any late reports from them find no
        // running record.
        transport_->StopAll();
    }
}

HttpTimingRecord CHttpTestSpeed::GetResult(int i) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (i < 0 || i >= static_cast<int>(records_.size()) || !records_[i]) {
        return HttpTimingRecord();
    }
    return *records_[i];
}

std::wstring CHttpTestSpeed::GetTarget(int i) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Reads targets_, the current list, which may differ from the list of the running pass.
    return i >= 0 && i < static_cast<int>(targets_.size()) ? targets_[i] : std::wstring();
}

int CHttpTestSpeed::GetTargetCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(targets_.size());
}

int CHttpTestSpeed::GetFinishedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

bool CHttpTestSpeed::IsRunning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

// The website timing engine: one GET per target, timed at the request's
// steps (session opened, connection handle made, request sent, response
// headers read) and at its end, either all targets at once under an overall
// limit (the latency test) or one after another (the website test), either
// reading every reply whole or ending each request right after its headers.
// The network is reached through IHttpTimingTransport, so the engine itself
// is portable; the tester's transport is CHttpTimingTransport (Windows).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A time that was never measured.
constexpr int kTimeNotMeasured = 999999;

enum HttpTimingStatus : int { TIMING_NEW = 0, TIMING_RUNNING = 1, TIMING_FINISHED = 2 };

// Request steps the engine times (the transport's step numbers).
enum HttpTimingStep : int {
    TIMING_STEP_SESSION = 1,  // session opened: the start
    TIMING_STEP_CONNECT = 2,  // connection handle made
    TIMING_STEP_SENT = 4,     // request sent
    TIMING_STEP_HEADERS = 8,  // response headers and length read
};

// One target's times in milliseconds. Finished and answered: the times are
// the parts of the exchange (resolve, connection, first packet after the
// request went out), the response time the whole. Finished and failed: the
// times of the steps reached count from the start, the others and the
// response time are kTimeNotMeasured.
struct HttpTimingRecord {
    std::uint32_t startTick = 0;  // steady clock ms at step 1 (wraps)
    int resolveTime = kTimeNotMeasured;
    int connectTime = kTimeNotMeasured;
    int firstPacketTime = kTimeNotMeasured;
    int transferTime = kTimeNotMeasured;  // full download only
    int responseTime = kTimeNotMeasured;
    int index = -1;  // the target's position
    std::wstring siteIp;
    bool reported = false;  // the finished state has been announced
    int status = TIMING_NEW;
    bool failed = false;    // finished without a usable reply
    bool timedOut = false;  // failed because the overall limit expired
};

class IHttpSpeedTestNotify {
public:
    // A record started (TIMING_RUNNING) or finished (TIMING_FINISHED). Calls
    // of one engine never overlap and come in the order of the engine's
    // finished count. They run on a request thread, the limit's watchdog, or
    // the thread that called Start; the notify must not call Start or Stop.
    virtual int OnTestProgress(const HttpTimingRecord& record, const std::wstring& target) = 0;

protected:
    ~IHttpSpeedTestNotify() = default;
};

// What the transport reports back, with the token it was given.
class IHttpTimingEvents {
public:
    virtual void OnRequestStep(std::uint64_t token, int step) = 0;
    virtual void OnRequestCompleted(std::uint64_t token) = 0;
    virtual void OnRequestFailed(std::uint64_t token) = 0;

protected:
    ~IHttpTimingEvents() = default;
};

class IHttpTimingTransport {
public:
    virtual ~IHttpTimingTransport() = default;
    // Starts a GET of `url` that discards its body and, with `cutAfterHeaders`,
    // completes as soon as the response headers are read. Reports steps 1, 2,
    // 4 and 8, then exactly one completion or failure, on threads of its own,
    // never from inside this call. False when it could not start (nothing is
    // reported then).
    virtual bool StartRequest(const std::wstring& url, bool cutAfterHeaders, std::uint64_t token,
                              IHttpTimingEvents& events) = 0;
    // Stops every request; when it returns no report is in progress and none
    // will come. Safe from several threads at once.
    virtual void StopAll() = 0;
    // The host's first IPv4 address as dotted text; empty when it has none.
    virtual std::wstring LookUpAddress(const std::wstring& host) = 0;
    // The clock the steps are timed with: milliseconds of a steady clock.
    virtual std::int64_t NowMs();
};

class CHttpTestSpeed : private IHttpTimingEvents {
public:
    static constexpr int kDefaultLimitMs = 10000;
    // The site's address is looked up only when resolving took less.
    static constexpr int kLookUpBelowMs = 500;
    // Without a transport every target fails at once.
    explicit CHttpTestSpeed(std::unique_ptr<IHttpTimingTransport> transport = nullptr);
    CHttpTestSpeed(const CHttpTestSpeed&) = delete;
    CHttpTestSpeed& operator=(const CHttpTestSpeed&) = delete;
    // Stops the pass (requests and watchdog) and waits for it.
    ~CHttpTestSpeed();

    // Settings; take effect at the next Start. Defaults: cut after the
    // headers, no address look-up, all at once, 10 s limit.
    void SetNotify(IHttpSpeedTestNotify* notify);
    void SetFullDownload(bool full);
    void SetResolveIp(bool resolve);
    void SetSequential(bool sequential);
    void SetLimitMs(int ms);

    void AddTarget(const std::wstring& target);
    void ClearTargets();
    void ClearResults();

    // Stops an earlier pass (its requests and watchdog), clears the results
    // and starts a new pass. False, with nothing started or announced, when
    // there is no target. Owner's thread only (not from the notify).
    bool Start();
    // Ends the pass: no announcement after this returns. Waits for a stop
    // that another thread has begun.
    void Stop();

    // A copy of record i (the target's, whatever the order of answers); the
    // initial values when i has none.
    HttpTimingRecord GetResult(int i) const;
    std::wstring GetTarget(int i) const;
    int GetTargetCount() const;
    int GetFinishedCount() const;
    // A pass is running: started and not every target finished.
    bool IsRunning() const;

    // A target as requested: trimmed, "http://" in front unless it begins
    // with "http".
    static std::wstring RequestUrl(const std::wstring& target);

private:
    void OnRequestStep(std::uint64_t token, int step) override;
    void OnRequestCompleted(std::uint64_t token) override;
    void OnRequestFailed(std::uint64_t token) override;

    static std::uint64_t Token(std::uint32_t pass, int index) {
        return static_cast<std::uint64_t>(pass) << 32 | static_cast<std::uint32_t>(index);
    }
    // The running record of a token of the current pass; null otherwise.
    // Called with mutex_ held.
    HttpTimingRecord* LiveRecord(std::uint64_t token);
    // Starts target i and, in sequential mode, the following ones as long as
    // a target cannot start. Called with notifyMutex_ held.
    void Launch(std::uint32_t pass, int i);
    // Announces a finished record (its state already set under mutex_), then
    // starts the next target in sequential mode. notifyMutex_ held.
    void Finished(std::uint32_t pass, const HttpTimingRecord& copy);
    void Notify(const HttpTimingRecord& copy);
    void Watchdog(std::uint32_t pass, int limitMs);
    std::int64_t Now() const;

    std::unique_ptr<IHttpTimingTransport> transport_;

    // Serialises announcements (and the state changes they report).
    std::mutex notifyMutex_;
    // Guards everything below.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<HttpTimingRecord>> records_;
    std::vector<std::wstring> targets_;
    // The targets of the running pass, copied at Start: the list may be
    // changed while a pass runs.
    std::vector<std::wstring> passTargets_;
    // Steady clock ms at step 1 of each record (-1 before it), by index.
    std::vector<std::int64_t> startMs_;
    IHttpSpeedTestNotify* notify_ = nullptr;
    int finished_ = 0;
    bool running_ = false;
    std::uint32_t passCounter_ = 0;
    std::uint32_t pass_ = 0;
    bool fullDownload_ = false;
    bool resolveIp_ = false;
    bool sequential_ = false;
    int limitMs_ = kDefaultLimitMs;
    // The pass's settings, fixed at Start.
    bool passFull_ = false;
    bool passResolve_ = false;
    bool passSequential_ = false;

    std::mutex stopMutex_;
    std::thread watchdog_;
};

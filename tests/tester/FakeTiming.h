// A scripted timing transport and module services for the native tests of
// the website test: requests are started into a list and answered by the
// test, the clock is set by the test.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modules/HttpTestSpeed.h"
#include "modules/ModuleServices.h"

// What StartRequest was given for one accepted request; the token is what the test hands back to
// the engine's events, so the engine can match an answer to its request.
struct FakeRequest {
    std::wstring url;
    bool cut = false;
    std::uint64_t token = 0;
};

class FakeTransport : public IHttpTimingTransport {
public:
    // State held by one FakeNet and by every FakeTransport it makes; the mutex guards every field
    // except the clock, which is atomic so NowMs and the test can use it without locking.
    struct Shared {
        std::mutex mutex;
        std::vector<FakeRequest> requests;
        // The sink from the most recent accepted StartRequest; FakeNet sends every answer through
        // it, so it stays null until the engine has started a request.
        IHttpTimingEvents* events = nullptr;
        int stops = 0;
        // Compared with the number of requests already recorded: 0 refuses every start, 2 lets the
        // first two through and refuses the rest, and the default is far beyond any count a test
        // reaches.
        int refuseFrom = 1 << 30;  // requests from this number on do not start
        std::map<std::wstring, std::wstring> addresses;
        std::vector<std::wstring> lookups;
        // How long StopAll sleeps before it counts the stop, for tests that time overlapping
        // stops.
        std::chrono::milliseconds stopTakes{0};
        // The fake clock in milliseconds, starting at 1000; only the test moves it.
        std::atomic<std::int64_t> now{1000};
    };

    explicit FakeTransport(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    bool StartRequest(const std::wstring& url, bool cut, std::uint64_t token,
                      IHttpTimingEvents& events) override {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // A refused request is not recorded and leaves events unchanged, so Count only counts
        // started requests.
        if (static_cast<int>(shared_->requests.size()) >= shared_->refuseFrom) {
            return false;
        }
        shared_->requests.push_back({url, cut, token});
        shared_->events = &events;
        return true;
    }
    void StopAll() override {
        // The sleep comes before the lock, so a slow stop does not block Count, Request or Events
        // on other threads.
        std::this_thread::sleep_for(shared_->stopTakes);
        std::lock_guard<std::mutex> lock(shared_->mutex);
        ++shared_->stops;
    }
    std::int64_t NowMs() override { return shared_->now; }
    std::wstring LookUpAddress(const std::wstring& host) override {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // Every lookup is recorded, found or not, so tests can count them; an unknown host yields
        // an empty string.
        shared_->lookups.push_back(host);
        auto it = shared_->addresses.find(host);
        return it == shared_->addresses.end() ? std::wstring() : it->second;
    }

private:
    std::shared_ptr<Shared> shared_;
};

// Drives the requests the engine started.
struct FakeNet {
    // Each FakeNet owns its own Shared, so separate tests never see each other's requests.
    std::shared_ptr<FakeTransport::Shared> shared = std::make_shared<FakeTransport::Shared>();
    // Binds to the clock inside shared, which works because shared is declared, and so
    // initialized, before this member.
    std::atomic<std::int64_t>& now = shared->now;

    std::unique_ptr<IHttpTimingTransport> Transport() {
        return std::make_unique<FakeTransport>(shared);
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> lock(shared->mutex);
        return shared->requests.size();
    }
    FakeRequest Request(std::size_t i) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        // Returns a copy, and at throws std::out_of_range for an index the engine never started.
        return shared->requests.at(i);
    }
    IHttpTimingEvents* Events() {
        std::lock_guard<std::mutex> lock(shared->mutex);
        return shared->events;
    }
    // Steps at the given clock times (ms), then completion or failure at `end`.
    void Steps(std::size_t i, std::initializer_list<std::pair<int, std::int64_t>> steps) {
        // The clock is set before each event, so the engine's NowMs reads that step's time. The
        // lock is released again before the callback, so the engine may start its next request
        // from inside the callback. A request must already have been started, since Events is
        // dereferenced.
        for (auto [step, at] : steps) {
            now = at;
            Events()->OnRequestStep(Request(i).token, step);
        }
    }
    void Complete(std::size_t i, std::int64_t at) {
        now = at;
        Events()->OnRequestCompleted(Request(i).token);
    }
    void Fail(std::size_t i, std::int64_t at) {
        now = at;
        Events()->OnRequestFailed(Request(i).token);
    }
};

// Records the announcements of an engine.
class RecordingNotify : public IHttpSpeedTestNotify {
public:
    explicit RecordingNotify(CHttpTestSpeed* engine = nullptr) : engine_(engine) {}
    int OnTestProgress(const HttpTimingRecord& record, const std::wstring& target) override {
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back(record);
        targets.push_back(target);
        // The engine's finished count at the moment of the announcement, or -1 when the notify was
        // built without an engine.
        finishedAtCall.push_back(engine_ ? engine_->GetFinishedCount() : -1);
        return 1;
    }
    std::vector<HttpTimingRecord> Records() {
        std::lock_guard<std::mutex> lock(mutex);
        return records;
    }

    std::mutex mutex;
    std::vector<HttpTimingRecord> records;
    std::vector<std::wstring> targets;
    std::vector<int> finishedAtCall;

private:
    CHttpTestSpeed* engine_;
};

// Modules found in a table of the test's; events recorded with the code the
// module had when it posted.
class FakeServices : public IModuleServices {
public:
    struct Event {
        int id;
        std::intptr_t extra;
        int code;
    };

    // Reads the test's table without the lock; PostModuleEvent calls it while holding the lock.
    IModule* FindModule(CModuleManager*, int id) override {
        auto it = modules.find(id);
        return it == modules.end() ? nullptr : it->second;
    }
    bool PostModuleEvent(CModuleManager*, int id, std::intptr_t extra) override {
        std::lock_guard<std::mutex> lock(mutex);
        IModule* module = FindModule(nullptr, id);
        // The module's result code is read at post time, or -1 when the id is not in the table;
        // every post is accepted.
        events.push_back({id, extra, module ? module->GetResultCode() : -1});
        return true;
    }
    std::unique_ptr<IHttpTimingTransport> CreateTimingTransport() override {
        // Without a FakeNet the engine gets no transport.
        return net ? net->Transport() : nullptr;
    }
    bool IsLanConnection() override { return lan; }

    std::map<int, IModule*> modules;
    FakeNet* net = nullptr;
    bool lan = true;
    std::mutex mutex;
    std::vector<Event> events;
};

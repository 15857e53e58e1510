// The timing engine under ThreadSanitizer: four "network" threads answer its
// requests while the owner restarts passes, a second thread stops them and
// the limit's watchdog expires. Every announcement must come from a live
// pass, in the order of the finished count, and none after Stop returned.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "modules/HttpTestSpeed.h"

namespace {

// Shared by the transport and the four workers: queue holds started requests not yet taken, and
// quit ends the workers. A worker holds delivering shared for as long as it answers one job, and
// StopAll takes it exclusively.
struct Net {
    std::mutex mutex;
    std::deque<std::pair<std::uint64_t, IHttpTimingEvents*>> queue;
    std::shared_mutex delivering;
    std::atomic<bool> quit{false};
};

class StressTransport : public IHttpTimingTransport {
public:
    explicit StressTransport(Net& net) : net_(net) {}
    bool StartRequest(const std::wstring&, bool, std::uint64_t token,
                      IHttpTimingEvents& events) override {
        std::lock_guard<std::mutex> lock(net_.mutex);
        net_.queue.emplace_back(token, &events);
        return true;
    }
    void StopAll() override {
        // The exclusive lock waits until no worker is answering, and the queue is cleared
        // afterwards, so once StopAll returns the engine gets no answer to a request from before
        // it. The locks are taken in the same order as in Deliver, shared mutex first.
        std::unique_lock<std::shared_mutex> wait(net_.delivering);
        std::lock_guard<std::mutex> lock(net_.mutex);
        net_.queue.clear();
    }
    std::wstring LookUpAddress(const std::wstring&) override { return L"127.0.0.1"; }

private:
    Net& net_;
};

void Deliver(Net& net, unsigned seed) {
    std::mt19937 rng(seed);
    while (!net.quit) {
        // Held across the callbacks below, which is what lets StopAll wait for an answer in
        // progress.
        std::shared_lock<std::shared_mutex> delivering(net.delivering);
        std::pair<std::uint64_t, IHttpTimingEvents*> job{0, nullptr};
        {
            std::lock_guard<std::mutex> lock(net.mutex);
            if (!net.queue.empty()) {
                job = net.queue.front();
                net.queue.pop_front();
            }
        }
        if (!job.second) {
            // Released before yielding, so an idle worker does not hold off StopAll.
            delivering.unlock();
            std::this_thread::yield();
            continue;
        }
        for (int step : {1, 2, 4, 8}) {
            job.second->OnRequestStep(job.first, step);
        }
        // One job in three fails, one completes and one gets no end.
        switch (rng() % 3) {
            case 0:
                job.second->OnRequestFailed(job.first);
                break;
            case 1:
                job.second->OnRequestCompleted(job.first);
                break;
            default:
                break;  // never answers: the limit or a stop ends it
        }
    }
}

class Check : public IHttpSpeedTestNotify {
public:
    explicit Check(CHttpTestSpeed& engine) : engine_(engine) {}
    int OnTestProgress(const HttpTimingRecord& record, const std::wstring&) override {
        if (stopped.load()) {
            std::fprintf(stderr, "announcement after Stop returned\n");
            std::abort();
        }
        int finished = engine_.GetFinishedCount();
        // exchange lets only the first call after the owner sets fresh reset the count, since each
        // pass counts its finished targets from zero.
        if (fresh.exchange(false)) {
            last_ = 0;  // the first announcement of a new pass
        }
        // A finished announcement must never see a smaller count than the one before it.
        if (record.status == TIMING_FINISHED && finished < last_) {
            std::fprintf(stderr, "finished count went back: %d < %d\n", finished, last_);
            std::abort();
        }
        last_ = finished;
        ++calls;
        return 1;
    }

    std::atomic<bool> stopped{false};
    std::atomic<bool> fresh{false};
    std::atomic<long> calls{0};

private:
    CHttpTestSpeed& engine_;
    int last_ = 0;  // announcements never overlap
};

}  // namespace

int main() {
    Net net;
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < 4; ++i) {
        workers.emplace_back(Deliver, std::ref(net), i + 1);
    }
    {
        CHttpTestSpeed engine(std::make_unique<StressTransport>(net));
        Check check(engine);
        engine.SetNotify(&check);
        engine.SetResolveIp(true);
        std::mt19937 rng(7);
        for (int pass = 0; pass < 400; ++pass) {
            engine.SetSequential(rng() % 2 == 0);
            engine.SetFullDownload(rng() % 2 == 0);
            // Each pass draws a new limit of 0 to 3 ms, a new mode and a new target count, so
            // every combination runs against the workers.
            engine.SetLimitMs(static_cast<int>(rng() % 4));
            engine.ClearTargets();
            int n = 1 + static_cast<int>(rng() % 6);
            for (int i = 0; i < n; ++i) {
                engine.AddTarget(L"127.0.0.1/" + std::to_wstring(i));
            }
            engine.Stop();  // so the earlier pass announces nothing any more
            // Set between Stop and Start, so the next announcement seen belongs to the new pass.
            check.fresh = true;
            engine.Start();
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
            if (pass % 5 == 0) {
                // Two Stops at once; stopped goes up only after both have returned, and any
                // announcement in the following 500 µs aborts.
                std::thread other([&] { engine.Stop(); });
                engine.Stop();
                other.join();
                check.stopped = true;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                check.stopped = false;
            }
            // Reading results while workers may still be answering gives ThreadSanitizer reads to
            // check against the engine's writes.
            for (int i = 0; i < n; ++i) {
                (void)engine.GetResult(i);
            }
        }
        // The final Stop empties the queue under the exclusive lock, so no worker still holds a
        // pointer to this engine's events when the engine is destroyed at the end of the scope.
        engine.Stop();
        std::printf("%ld announcements\n", check.calls.load());
    }
    // Workers end only after the engine is gone, and until then they poll an empty queue.
    net.quit = true;
    for (auto& t : workers) {
        t.join();
    }
    return 0;
}

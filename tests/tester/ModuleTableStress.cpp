// Replies landing while the UI thread reads the module (built with
// ThreadSanitizer): request threads decode replies of module 2 and post
// events; the UI thread reads the module all the time and takes each reply
// in when its event arrives. Every read must show one whole reply, the
// previous one until the event is taken, and a start while a request runs
// must be refused. Exit code 0 when all holds.
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modules/Authentication.h"
#include "modules/ModuleTable.h"

namespace {

constexpr int kReplies = 300;
constexpr int kRequestThreads = 4;

// Long enough texts that a half-written one would show.
std::wstring Text(const wchar_t* prefix, int n) {
    return prefix + std::to_wstring(n) + std::wstring(200, L'x');
}

std::string Reply(int n) {
    std::string tail(200, 'x');
    std::string num = std::to_string(n);
    return "<reply>\n  <result>\n    OK\n  </result>\n  <broadbandAccount>acct-" + num + tail +
           "</broadbandAccount>\n  <regionName>region-" + num + tail +
           "</regionName>\n  <downRate>" + num + "</downRate>\n</reply>\n";
}

template <typename T>
class Queue {
public:
    void Push(T value) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            items_.push_back(std::move(value));
        }
        ready_.notify_one();
    }
    T Pop() {
        std::unique_lock<std::mutex> guard(lock_);
        ready_.wait(guard, [this] { return !items_.empty(); });
        T value = std::move(items_.front());
        items_.pop_front();
        return value;
    }
    bool TryPop(T& value) {
        std::lock_guard<std::mutex> guard(lock_);
        if (items_.empty()) {
            return false;
        }
        value = std::move(items_.front());
        items_.pop_front();
        return true;
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<T> items_;
};

// True when the module shows reply n in full (n = 0: no reply yet).
bool Shows(const CAuthentication& module, int n) {
    if (n == 0) {
        return module.GetAccount().empty() && module.GetRegionName().empty() &&
               module.GetDownRate() == 0 && module.GetResultCode() == RESULT_NONE;
    }
    return module.GetAccount() == Text(L"acct-", n) &&
           module.GetRegionName() == Text(L"region-", n) && module.GetDownRate() == n &&
           module.GetResultCode() == RESULT_OK;
}

}  // namespace

int main() {
    CModuleTable table;
    auto* module = static_cast<CAuthentication*>(table.Add(std::make_unique<CAuthentication>()));
    Queue<ModuleTicket> messages;  // the UI thread's message queue
    Queue<int> jobs;               // replies for the request threads; 0 ends a thread
    CModuleTable::PostEvent post = [&messages](const ModuleTicket& ticket) {
        messages.Push(ticket);
        return true;
    };

    std::vector<std::thread> requests;
    for (int i = 0; i < kRequestThreads; ++i) {
        requests.emplace_back([&] {
            for (int n = jobs.Pop(); n != 0; n = jobs.Pop()) {
                std::string text = Reply(n);
                table.DeliverReply(MODULE_AUTHENTICATION, text.c_str(), post);
            }
        });
    }

    int failures = 0;
    auto fail = [&failures](const char* what, int n) {
        if (++failures <= 10) {
            std::fprintf(stderr, "reply %d: %s\n", n, what);
        }
    };
    for (int n = 1; n <= kReplies; ++n) {
        if (!table.BeginRequest(MODULE_AUTHENTICATION)) {
            fail("start refused while idle", n);
        }
        if (table.BeginRequest(MODULE_AUTHENTICATION)) {
            fail("second start accepted while running", n);
        }
        jobs.Push(n);
        ModuleTicket event;
        while (!messages.TryPop(event)) {
            if (!Shows(*module, n - 1)) {
                fail("module changed before its event arrived", n);
            }
        }
        if (table.TakeEvent(event) != module) {
            fail("live module not returned", n);
        }
        if (!Shows(*module, n)) {
            fail("reply not taken in whole", n);
        }
        if (table.IsRunning(MODULE_AUTHENTICATION)) {
            fail("request still running after its event", n);
        }
    }
    for (int i = 0; i < kRequestThreads; ++i) {
        jobs.Push(0);
    }
    for (auto& thread : requests) {
        thread.join();
    }
    std::printf("%d replies, %d failures\n", kReplies, failures);
    return failures == 0 ? 0 : 1;
}

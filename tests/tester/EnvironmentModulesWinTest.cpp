// Modules 14, 15 and 16 under Wine: the program list against real processes
// this test starts, the LAN scan with a prober that answers from a table, and
// the background monitor's fallback source. Each module is held by a module
// manager, as in the tester, and its announcements arrive at a message sink
// through the manager's one hand-off message.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "modules/EnvironmentRules.h"
#include "modules/LanScan.h"
#include "StackReservation.h"
#include "modules/Messages.h"
#include "modules/ModuleManager.h"
#include "modules/NetworkConnection.h"
#include "modules/SpeedBackground.h"
#include "win/Holders.h"

namespace {

// Executable the program-list test starts from this test's own directory; list entries and the
// close-by-name call are matched against this name.
constexpr wchar_t kDummyName[] = L"NorvixNetDummy.exe";

// A message-only window that counts the messages posted to it.
class MessageSink {
public:
    // HWND_MESSAGE as parent makes a hidden message-only window. The system STATIC class means no
    // window class has to be registered.
    MessageSink() {
        hwnd_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                  nullptr);
    }
    ~MessageSink() { ::DestroyWindow(hwnd_); }
    HWND Get() const { return hwnd_; }

    // Pumps until count messages of that kind arrived or maxMs passed
    // (a bound against a hang, not a timing check).
    int WaitFor(UINT message, int count, DWORD maxMs) {
        // GetTickCount64 does not wrap, so the deadline comparison stays valid however long the
        // machine has been up.
        ULONGLONG end = ::GetTickCount64() + maxMs;
        // counts_[message] inserts a zero entry on first use, so a kind never seen starts the wait
        // at 0. MsgWaitForMultipleObjects with no handles sleeps up to 50 ms or until input
        // arrives, so the loop wakes promptly without spinning.
        while (counts_[message] < count && ::GetTickCount64() < end) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            Drain();
        }
        return counts_[message];
    }
    // Removes only this window's messages, without dispatching them, recording per message id a
    // count and the WPARAM in arrival order.
    void Drain() {
        MSG msg;
        while (::PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE)) {
            ++counts_[msg.message];
            params_[msg.message].push_back(msg.wParam);
        }
    }
    // The WPARAMs of the messages of that kind taken so far, in order.
    std::vector<WPARAM> Params(UINT message) {
        // Drains first, so messages posted since the last call are included; the caller receives a
        // copy.
        Drain();
        return params_[message];
    }
    int Count(UINT message) {
        // Also drains, so the count is current at the moment of the call.
        Drain();
        return counts_[message];
    }

private:
    HWND hwnd_ = nullptr;
    // Both maps are keyed by message id and filled only by Drain.
    std::map<UINT, int> counts_;
    std::map<UINT, std::vector<WPARAM>> params_;
};

// The prober the next LAN scan module is made with (null: the system's).
std::unique_ptr<ILanProber> g_nextProber;

// Factory handed to the module manager: it builds only the three environment modules and returns
// nullptr for any other id. The LAN scan takes g_nextProber by move, which leaves the global
// empty, so each prober a test sets is used by one module only.
std::unique_ptr<IModule> CreateEnvironmentModule(int id) {
    switch (id) {
        case MODULE_SPEED_BACKGROUND:
            return std::make_unique<CSpeedBackground>();
        case MODULE_LAN_SCAN:
            return std::make_unique<CLanScan>(std::move(g_nextProber));
        case MODULE_NETWORK_CONNECTION:
            return std::make_unique<CNetworkConnection>();
        default:
            return nullptr;
    }
}

// A module manager whose hand-off messages go to a message sink, as the
// tester's window receives them.
class SinkResponder : public IEventResponser {
public:
    explicit SinkResponder(HWND window) : window_(window) {}
    HWND GetEventWindow() const override { return window_; }
    // Does nothing: the tests read announcements from the message sink instead of through this
    // callback.
    void OnModuleEvent(IModule*, LPARAM) override {}

private:
    HWND window_;
};

struct ManagedModules {
    // Factory, responder and create-on-demand are set before any Get. Get dereferences the
    // manager's result unchecked, so it must only be called with an id the factory builds.
    explicit ManagedModules(HWND sink) : responder(sink) {
        manager.SetModuleFactory(&CreateEnvironmentModule);
        manager.SetEventResponser(&responder);
        manager.SetCreateOnDemand(true);
    }
    template <typename T>
    T& Get(int id) {
        return *manager.GetModuleAs<T>(id);
    }

    SinkResponder responder;
    CModuleManager manager;  // after the responder: cut off from it first
};

// The one hand-off message every announcement arrives with.
UINT HandOff() {
    return tester::EventResponserDispathMsg();
}

// Keeps the trailing separator, e.g. "C:\t\x.exe" gives "C:\t\". Without any separator, npos + 1
// wraps to 0 and the result is empty.
std::wstring DirectoryOfThisProgram() {
    wchar_t path[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1);
}

// started records whether CreateProcessW succeeded; pi holds the process and thread handles, which
// the test closes itself.
struct Dummy {
    PROCESS_INFORMATION pi{};
    bool started = false;
};

// The executable path is quoted in the command line; the ready-event name and "120" are passed to
// the helper. CreateProcessW may modify its command buffer, so a writable std::wstring buffer is
// passed. CREATE_NO_WINDOW keeps the helper console-less.
Dummy StartDummy(const std::wstring& readyEvent) {
    Dummy dummy;
    std::wstring exe = DirectoryOfThisProgram() + kDummyName;
    std::wstring command = L"\"" + exe + L"\" " + readyEvent + L" 120";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    dummy.started = ::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE,
                                     CREATE_NO_WINDOW, nullptr, nullptr, &si, &dummy.pi) != FALSE;
    return dummy;
}

// Two helper processes are started, and each is waited for until it signals its named ready event.
// Then the program list is started and the test waits for its first hand-off message. The checks
// cover ascending, unique process ids, each helper exactly once under its name, case-insensitive
// closing with exit code 0, and a later pass no longer listing them.
TEST(NetworkConnectionWin, ListsEachDummyOnceInPidOrderAndClosesThemAll) {
    std::vector<Dummy> dummies;
    std::vector<win::Handle> ready;
    for (int i = 0; i < 2; ++i) {
        // The name carries this process id and the loop index, so parallel test runs and the two
        // helpers never share an event. The event is manual-reset and starts unsignalled.
        std::wstring name = L"NorvixNetDummyReady" + std::to_wstring(::GetCurrentProcessId()) +
                            L"_" + std::to_wstring(i);
        ready.emplace_back(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
        dummies.push_back(StartDummy(name));
        ASSERT_TRUE(dummies.back().started);
    }
    for (auto& event : ready) {
        ASSERT_EQ(::WaitForSingleObject(event.Get(), 30000), WAIT_OBJECT_0);
    }

    MessageSink sink;
    ManagedModules modules(sink.Get());
    CNetworkConnection& programs = modules.Get<CNetworkConnection>(MODULE_NETWORK_CONNECTION);
    EXPECT_TRUE(programs.HasUdpTable());
    // Calling GetRequestUrl starts the listing; the first hand-off message to the sink marks a
    // finished pass.
    programs.GetRequestUrl();
    UINT update = HandOff();
    ASSERT_GE(sink.WaitFor(update, 1, 30000), 1);

    std::vector<NetworkProgram> list = programs.GetPrograms();
    EXPECT_EQ(programs.GetProgramCount(), static_cast<int>(list.size()));
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.processId < b.processId;
    }));
    std::set<DWORD> unique;
    for (const auto& p : list) {
        EXPECT_TRUE(unique.insert(p.processId).second) << "listed twice: " << p.processId;
    }
    for (const auto& d : dummies) {
        auto found = std::count_if(list.begin(), list.end(), [&](const NetworkProgram& p) {
            return p.processId == d.pi.dwProcessId;
        });
        EXPECT_EQ(found, 1) << d.pi.dwProcessId;
        for (const auto& p : list) {
            if (p.processId == d.pi.dwProcessId) {
                EXPECT_EQ(::lstrcmpiW(p.name.c_str(), kDummyName), 0);
            }
        }
    }

    // Any letter case names the program; every instance ends with code 0.
    EXPECT_TRUE(programs.CloseProgramsByName(L"norvixnetdummy.EXE"));
    for (auto& d : dummies) {
        ASSERT_EQ(::WaitForSingleObject(d.pi.hProcess, 30000), WAIT_OBJECT_0);
        // Preset to 99 so that a failed GetExitCodeProcess cannot pass as exit code 0.
        DWORD code = 99;
        ::GetExitCodeProcess(d.pi.hProcess, &code);
        EXPECT_EQ(code, 0u);
        ::CloseHandle(d.pi.hProcess);
        ::CloseHandle(d.pi.hThread);
    }
    EXPECT_FALSE(programs.CloseProgramsByName(kDummyName));  // none left

    // The next pass drops them.
    int seen = sink.Count(update);
    // Counts taken after the close, then one more hand-off is awaited, i.e. a pass later than
    // every one already seen.
    ASSERT_GE(sink.WaitFor(update, seen + 1, 30000), seen + 1);
    for (const auto& p : programs.GetPrograms()) {
        for (const auto& d : dummies) {
            EXPECT_NE(p.processId, d.pi.dwProcessId);
        }
    }
}

// Passes this test executable's own file name. The call must return false, and the test still
// running afterwards shows it was not ended.
TEST(NetworkConnectionWin, NeverEndsTheTesterItself) {
    wchar_t path[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring self(path, n);
    self = self.substr(self.find_last_of(L"\\/") + 1);
    CNetworkConnection programs;
    EXPECT_FALSE(programs.CloseProgramsByName(self));
}

// Five rounds of starting the worker and destroying the module at once; the test passes if each
// destructor returns without crashing or hanging.
TEST(NetworkConnectionWin, DestroyedRightAfterStartWaitsForItsWorker) {
    for (int i = 0; i < 5; ++i) {
        CNetworkConnection programs;
        programs.GetRequestUrl();
    }
}

// Answers from a table. Every probe waits until `barrier` probes are in
// flight together (or a generous bound passes, so a broken scan fails
// instead of hanging), then all of them answer at the same moment.
class RendezvousProber : public ILanProber {
public:
    // `ended`, when given, counts the probes that have returned; it outlives
    // the prober.
    RendezvousProber(std::wstring local, int barrier, std::atomic<int>* ended = nullptr)
        : local_(std::move(local)), barrier_(barrier), ended_(ended) {}

    // Sets the MAC and reverse name returned for a target; a second call for the same target
    // replaces the first. answers_ is read by probe threads without the mutex, so all answers are
    // set before the scan starts.
    void Answer(std::uint32_t target, const unsigned char (&mac)[6], std::wstring name) {
        Entry e;
        std::copy(std::begin(mac), std::end(mac), e.mac);
        e.name = std::move(name);
        answers_[target] = e;
    }

    std::optional<std::wstring> LocalAddress() override { return local_; }

    // Under the mutex, each call records its target, its stack reservation and the in-flight
    // count. The call that brings inFlight_ to barrier_ sets released_ and wakes the rest.
    // released_ is never cleared, so once the barrier was reached, every later probe of the same
    // prober passes straight through, as in the rescans that reach 508 probes.
    bool Probe(std::uint32_t target, unsigned char (&mac)[6]) override {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            probed_.push_back(target);
            // Sampled on the probe thread itself; the tests compare the maximum with the limit
            // derived from CLanScan::kProbeStackReserve.
            maxStack_ = std::max(maxStack_, CurrentStackReservation());
            ++inFlight_;
            maxInFlight_ = std::max(maxInFlight_, inFlight_);
            if (inFlight_ >= barrier_) {
                released_ = true;
                cv_.notify_all();
            }
            cv_.wait_for(lock, std::chrono::seconds(60), [&] { return released_; });
            // inFlight_ drops after release, while maxInFlight_ keeps the peak; 254 means every
            // address was probed at the same time.
            --inFlight_;
        }
        auto it = answers_.find(target);
        bool answered = it != answers_.end();
        if (answered) {
            std::copy(std::begin(it->second.mac), std::end(it->second.mac), mac);
        }
        // Incremented only after the answer is copied, so ended reaching 254 means every Probe
        // call has done its work.
        if (ended_) {
            ++*ended_;
        }
        return answered;
    }

    // Unanswered targets get an empty name.
    std::wstring ReverseName(std::uint32_t target) override {
        auto it = answers_.find(target);
        return it == answers_.end() ? std::wstring() : it->second.name;
    }

    // The accessors lock because probe threads write these fields concurrently.
    int MaxInFlight() {
        std::lock_guard<std::mutex> lock(mutex_);
        return maxInFlight_;
    }
    std::vector<std::uint32_t> Probed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return probed_;
    }
    SIZE_T MaxStackReservation() {
        std::lock_guard<std::mutex> lock(mutex_);
        return maxStack_;
    }

private:
    // mac is zero-initialised, so an entry always holds six defined bytes.
    struct Entry {
        unsigned char mac[6] = {};
        std::wstring name;
    };
    std::wstring local_;
    // Number of probes that must be in flight together before any of them answers.
    int barrier_;
    std::atomic<int>* ended_;
    std::map<std::uint32_t, Entry> answers_;
    std::mutex mutex_;
    std::condition_variable cv_;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
    bool released_ = false;
    std::vector<std::uint32_t> probed_;
    SIZE_T maxStack_ = 0;
};

TEST(LanScanWin, AllProbesInFlightTogetherEachDeviceAnnouncedOnce) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> answering;  // last octets
    } cases[] = {
        {"two devices answering at the same moment", {1, 200}},
        {"the own PC, the router and a neighbour", {1, 23, 77}},
        {"every address", {}},
    };
    for (auto& c : cases) {
        if (c.answering.empty()) {
            for (std::uint32_t i = 1; i <= 254; ++i) {
                c.answering.push_back(i);
            }
        }
        SCOPED_TRACE(c.what);
        const std::uint32_t base = 0xC0000200u;  // 192.0.2.0, a documentation network
        // A barrier of 254 lets no probe answer until all 254 are in flight, so MaxInFlight() ==
        // 254 shows the scan runs every probe concurrently.
        auto prober = std::make_unique<RendezvousProber>(L"192.0.2.23", 254);
        for (std::uint32_t octet : c.answering) {
            // The last MAC byte is the octet, so each device can be checked. Octet 77 gives
            // "0A:1B:2C:3D:00:4D", as formatted below with %02X.
            unsigned char mac[6] = {0x0A, 0x1b, 0x2C,
                                    0x3d, 0x00, static_cast<unsigned char>(octet)};
            prober->Answer(base + octet, mac, octet == 1 ? L"router.lan" : L"");
        }
        RendezvousProber* probe = prober.get();
        MessageSink sink;
        {
            // Moved into the global just before the manager is built, so the factory hands it to
            // this scan. The raw probe pointer stays valid while the module owns the prober.
            g_nextProber = std::move(prober);
            ManagedModules modules(sink.Get());
            CLanScan& scan = modules.Get<CLanScan>(MODULE_LAN_SCAN);
            EXPECT_EQ(scan.GetRequestUrl(), L"");
            EXPECT_EQ(scan.GetLocalAddress(), L"192.0.2.23");
            EXPECT_EQ(scan.GetProbeCount(), 254u);
            // Blocks until every probe has ended; IsScanning() is then expected to be false.
            scan.WaitForProbes();
            EXPECT_FALSE(scan.IsScanning());
            EXPECT_EQ(probe->MaxInFlight(), 254);
            EXPECT_LE(probe->MaxStackReservation(), StackReservationLimit(CLanScan::kProbeStackReserve));

            std::vector<std::uint32_t> probed = probe->Probed();
            // Sorting lets front, back and adjacent_find check that exactly addresses .1 to .254
            // were probed, each once.
            std::sort(probed.begin(), probed.end());
            ASSERT_EQ(probed.size(), 254u);
            EXPECT_EQ(probed.front(), base + 1);
            EXPECT_EQ(probed.back(), base + 254);
            EXPECT_EQ(std::adjacent_find(probed.begin(), probed.end()), probed.end());

            auto devices = scan.GetDevices();
            EXPECT_EQ(scan.GetDeviceCount(), static_cast<int>(c.answering.size()));
            ASSERT_EQ(devices.size(), c.answering.size());
            std::set<std::wstring> ips;
            for (const auto& d : devices) {
                ips.insert(d.ip);
                auto octet = envrules::ParseIpv4(d.ip).value() & 0xFF;
                wchar_t mac[18];
                swprintf(mac, 18, L"0A:1B:2C:3D:00:%02X", octet);
                EXPECT_EQ(d.mac, mac);
                EXPECT_EQ(d.name, octet == 1 ? L"router.lan" : L"");
            }
            EXPECT_EQ(ips.size(), c.answering.size());
            // One hand-off message per answering device; silent addresses announce nothing.
            EXPECT_EQ(sink.Count(HandOff()), static_cast<int>(c.answering.size()));
            // Each announcement carries its device as a value.
            std::set<std::wstring> announced;
            for (WPARAM wp : sink.Params(HandOff())) {
                EnvironmentNotice notice;
                // Each WPARAM is handed to TakeNotice once and must yield a LAN-device notice
                // carrying that device's address.
                ASSERT_EQ(modules.manager.TakeNotice(wp, &notice),
                          CModuleTable::NoticeArrival::Taken);
                EXPECT_EQ(notice.kind, EnvironmentNotice::Kind::LanDevice);
                announced.insert(notice.device.ip);
            }
            EXPECT_EQ(announced, ips);
        }
    }
}

// Loopback and empty local addresses must start no probe. A barrier of 1 means any probe started
// would return at once instead of waiting.
TEST(LanScanWin, LoopbackOrUnknownAddressStartsNoProbe) {
    for (const wchar_t* local : {L"127.0.0.1", L"127.0.1.1", L""}) {
        CLanScan scan(std::make_unique<RendezvousProber>(local, 1));
        scan.GetRequestUrl();
        EXPECT_EQ(scan.GetProbeCount(), 0u);
        EXPECT_EQ(scan.GetDeviceCount(), 0);
    }
}

TEST(LanScanWin, ScriptedProberLoopbackValueScansNothing) {
    CLanScan scan(CreateScriptedLanProber(L"loopback"));
    scan.GetRequestUrl();
    EXPECT_EQ(scan.GetLocalAddress(), L"127.0.0.1");
    EXPECT_EQ(scan.GetProbeCount(), 0u);
}

// The scan is destroyed while its probes still wait at the 254 barrier; after the destructor
// returns, all 254 Probe calls must have finished.
TEST(LanScanWin, DestroyedDuringTheScanWaitsForEveryProbe) {
    std::atomic<int> ended{0};
    auto prober = std::make_unique<RendezvousProber>(L"192.0.2.9", 254, &ended);
    unsigned char mac[6] = {1, 2, 3, 4, 5, 6};
    prober->Answer(0xC0000209u, mac, L"");
    {
        CLanScan scan(std::move(prober));
        scan.GetRequestUrl();
    }  // probes still rendezvousing here; the destructor must wait for them
    EXPECT_EQ(ended.load(), 254);
}

// Each scan has its own prober and answers. Scan A runs twice (508 probes) and B once (254), and
// each ends with only its own device, MAC and name.
TEST(LanScanWin, TwoScansAliveAtOnceEachKeepTheirOwnDevices) {
    const std::uint32_t base = 0xC0000200u;  // 192.0.2.0, a documentation network
    unsigned char macA[6] = {0x0A, 0, 0, 0, 0, 0x01};
    unsigned char macB[6] = {0x0B, 0, 0, 0, 0, 0x02};
    auto proberA = std::make_unique<RendezvousProber>(L"192.0.2.23", 254);
    proberA->Answer(base + 1, macA, L"a.lan");
    auto proberB = std::make_unique<RendezvousProber>(L"192.0.2.23", 254);
    proberB->Answer(base + 2, macB, L"b.lan");
    RendezvousProber* probeA = proberA.get();
    RendezvousProber* probeB = proberB.get();
    CLanScan scanA(std::move(proberA));
    CLanScan scanB(std::move(proberB));
    // The first scan runs while the second one already exists, then both
    // run at the same time.
    scanA.GetRequestUrl();
    scanA.WaitForProbes();
    scanA.GetRequestUrl();
    scanB.GetRequestUrl();
    scanA.WaitForProbes();
    scanB.WaitForProbes();
    EXPECT_EQ(probeA->Probed().size(), 508u);
    EXPECT_EQ(probeB->Probed().size(), 254u);
    auto devicesA = scanA.GetDevices();
    auto devicesB = scanB.GetDevices();
    ASSERT_EQ(devicesA.size(), 1u);
    ASSERT_EQ(devicesB.size(), 1u);
    EXPECT_EQ(devicesA[0].ip, L"192.0.2.1");
    EXPECT_EQ(devicesA[0].mac, L"0A:00:00:00:00:01");
    EXPECT_EQ(devicesA[0].name, L"a.lan");
    EXPECT_EQ(devicesB[0].ip, L"192.0.2.2");
    EXPECT_EQ(devicesB[0].mac, L"0B:00:00:00:00:02");
    EXPECT_EQ(devicesB[0].name, L"b.lan");
}

// A second start while probes still wait at the barrier adds none, so the total stays 254. A start
// after WaitForProbes probes all addresses again, giving 508, and the device count stays 1 because
// the list was emptied first.
TEST(LanScanWin, SecondStartWhileScanningIsIgnoredAndALaterOneScansAgain) {
    auto prober = std::make_unique<RendezvousProber>(L"192.0.2.9", 254);
    unsigned char mac[6] = {1, 2, 3, 4, 5, 6};
    prober->Answer(0xC0000209u, mac, L"");
    RendezvousProber* probe = prober.get();
    CLanScan scan(std::move(prober));
    scan.GetRequestUrl();
    // The probes wait for each other, so the scan is still running here.
    scan.GetRequestUrl();
    scan.WaitForProbes();
    EXPECT_EQ(probe->Probed().size(), 254u);
    EXPECT_EQ(scan.GetDeviceCount(), 1);
    // Finished: a new start empties the list and probes every address again.
    scan.GetRequestUrl();
    scan.WaitForProbes();
    EXPECT_EQ(probe->Probed().size(), 508u);
    EXPECT_EQ(scan.GetDeviceCount(), 1);
}

// Samples once directly, then starts the monitor and waits up to 30 s for two hand-off messages,
// each of which must be a traffic notice.
TEST(SpeedBackgroundWin, SamplesAndNotifiesEverySecond) {
    MessageSink sink;
    ManagedModules modules(sink.Get());
    CSpeedBackground& monitor = modules.Get<CSpeedBackground>(MODULE_SPEED_BACKGROUND);
    // Wine has no "Network Interface" performance object: the interface
    // table is the source there.
    EXPECT_NE(monitor.GetSource(), CSpeedBackground::Source::None);
    for (const auto& name : monitor.GetMonitoredAdapters()) {
        EXPECT_TRUE(envrules::IsMonitoredAdapterName(name));
    }
    // Preset to -1, so the checks show that SampleRates wrote non-negative rates into both.
    double received = -1;
    double sent = -1;
    EXPECT_TRUE(monitor.SampleRates(received, sent));
    EXPECT_GE(received, 0);
    EXPECT_GE(sent, 0);
    monitor.GetRequestUrl();
    EXPECT_GE(sink.WaitFor(HandOff(), 2, 30000), 2);
    for (WPARAM wp : sink.Params(HandOff())) {
        EnvironmentNotice notice;
        ASSERT_EQ(modules.manager.TakeNotice(wp, &notice), CModuleTable::NoticeArrival::Taken);
        EXPECT_EQ(notice.kind, EnvironmentNotice::Kind::Traffic);
    }
}

}  // namespace

// JOVFast.dll under Wine, loaded like the host loads it: a recording host
// object, a container window as parent, notifications through
// Dll_DoFunction, clicks as the panes receive them.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HostProtocol.h"
#include "JOVHostLink.h"
#include "Screenshot.h"
#include "win/SkinNameProp.h"

namespace {

using plugin::NotificationName;
namespace request = plugin::request;

// A request naming only a function, the form the plug-in's notifications take.
std::wstring Notify(const wchar_t* name) {
    return std::wstring(L"<root><function>") + name + L"</function></root>";
}

// A status document with a logged-in user. The defaults are 150 minutes left and a stop time of
// "0", which tests elsewhere pair with the boosted pane that shows no scheduled end.
std::wstring Status(int status, int lastFastTime = 150, const wchar_t* stopTime = L"0") {
    return L"<STATU><LOGIN>1</LOGIN><ACCOUNT>ad1</ACCOUNT><FASTSTATU>" + std::to_wstring(status) +
           L"</FASTSTATU><FASTTIME>2000</FASTTIME><LASTFASTTIME>" + std::to_wstring(lastFastTime) +
           L"</LASTFASTTIME><STOPTIME>" + stopTime + L"</STOPTIME></STATU>";
}

// Two products in list order, each with rates, minutes and a name. PRODUCT_ITEM2 in the tests
// refers to the second.
const wchar_t* kProducts =
    L"<root><status>true</status><RealRate>4194304</RealRate><listTisuRate>"
    L"<tisuRate tisuRateDesc=\"20971520\" effectiveTimes=\"90\" tisuUpRateDesc=\"1048576\" "
    L"productName=\"二十兆提速包\"/>"
    L"<tisuRate tisuRateDesc=\"52428800\" effectiveTimes=\"120\" tisuUpRateDesc=\"2097152\" "
    L"productName=\"五十兆提速包\"/></listTisuRate></root>";

// A fake host that records every call and answers from a name-to-reply table. Tests read the
// recorded calls to check which host functions were called, and in what order.
class TestHost : public IHostLink {
public:
    // Reserved slots of the host interface are present only to fill the interface and do nothing.
    void __stdcall HostReserved0() override {}
    void __stdcall HostReserved1() override {}
    void __stdcall HostReserved2() override {}
    void __stdcall HostReserved3() override {}
    void __stdcall HostReserved4() override {}
    // A null text is recorded as empty. The onCall hook runs before the reply is chosen, so a test
    // can re-enter the plug-in from inside a host call. Unknown names get an empty string.
    BSTR __stdcall CallHost(const wchar_t* text) override {
        const std::wstring req = text ? text : L"";
        requests.push_back(req);
        const std::wstring name = NotificationName(req);
        names.push_back(name);
        if (onCall) {
            onCall(name);
        }
        const auto it = replies.find(name);
        return ::SysAllocString(it == replies.end() ? L"" : it->second.c_str());
    }
    // Names other than the state queries, from `from` on.
    std::vector<std::wstring> Actions(std::size_t from = 0) const {
        std::vector<std::wstring> out;
        for (std::size_t i = from; i < names.size(); ++i) {
            const auto& n = names[i];
            if (n != L"JOV_GetUID" && n != L"JOV_GetLan" && n != L"JOV_GetNetType") {
                out.push_back(n);
            }
        }
        return out;
    }
    // Replies and the hook are kept, so a test can clear the log between phases without setting up
    // the host again.
    void Clear() {
        requests.clear();
        names.clear();
    }

    // Keyed by the function name taken from the request, not by the whole request text.
    std::map<std::wstring, std::wstring> replies;
    std::vector<std::wstring> requests;
    std::vector<std::wstring> names;
    // Called with each request's name during CallHost; empty means no hook.
    std::function<void(const std::wstring&)> onCall;
};

// Dispatches this thread's messages for at least the given time, which lets posted messages and
// timers of the plug-in run. The do-while makes even 0 milliseconds drain the queue once, and the
// 5 ms sleep keeps the loop from spinning.
void Pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(5);
    } while (std::chrono::steady_clock::now() < end);
}

// The skin name is stored as a global atom in a window property; a window without the property, or
// with an unreadable atom, gives an empty name.
std::wstring SkinName(HWND wnd) {
    const auto atom =
        static_cast<ATOM>(reinterpret_cast<UINT_PTR>(::GetPropW(wnd, win::kSkinNameProp)));
    wchar_t name[256] = {};
    return atom && ::GlobalGetAtomNameW(atom, name, 256) ? name : L"";
}

// Holds the wanted name and the first match found, along with the first visible match.
struct NameSearch {
    std::wstring name;
    HWND any = nullptr, shown = nullptr;
};

// Returning TRUE keeps the enumeration going over every descendant, so a visible match is found
// even when a hidden window with the same name comes first.
BOOL CALLBACK CollectNamed(HWND wnd, LPARAM param) {
    auto* s = reinterpret_cast<NameSearch*>(param);
    if (SkinName(wnd) == s->name) {
        if (!s->any) {
            s->any = wnd;
        }
        if (!s->shown && ::IsWindowVisible(wnd)) {
            s->shown = wnd;
        }
    }
    return TRUE;
}

// The window named `name` below `root`, the shown one when several share
// the name.
HWND Find(HWND root, const std::wstring& name) {
    // EnumChildWindows also visits grandchildren, so names nested inside panes are found from the
    // container.
    NameSearch search{name};
    ::EnumChildWindows(root, &CollectNamed, reinterpret_cast<LPARAM>(&search));
    return search.shown ? search.shown : search.any;
}

// Also false when no window has that name.
bool Shown(HWND root, const wchar_t* name) {
    const HWND wnd = Find(root, name);
    return wnd && ::IsWindowVisible(wnd);
}

// An empty string when the window is null or has no text. Longer texts are cut to the 511
// characters the buffer holds.
std::wstring Text(HWND wnd) {
    wchar_t text[512] = {};
    if (wnd) {
        ::GetWindowTextW(wnd, text, 512);
    }
    return text;
}

// A click as the pane receives it from the button; inside a dialog's modal
// loop nothing else may be dispatched.
void SendClick(HWND button) {
    // ASSERT_TRUE leaves this function on a null button, so no message is sent to a null parent.
    ASSERT_TRUE(button);
    ::SendMessageW(::GetParent(button), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
}

// A click on the panel: a pane passes a click it does not handle on to its
// parent by a posted message, which is delivered here too.
void Click(HWND button) {
    // Pump gives the pane time to hand the click on to its parent and for that to be processed.
    SendClick(button);
    Pump(60);
}

// Returning FALSE stops at the first visible window with that name.
BOOL CALLBACK FirstShownNamed(HWND wnd, LPARAM param) {
    auto* s = reinterpret_cast<NameSearch*>(param);
    if (::IsWindowVisible(wnd) && SkinName(wnd) == s->name) {
        s->shown = wnd;
        return FALSE;
    }
    return TRUE;
}

// The open dialog of this thread with that skin name.
HWND FindDialog(const wchar_t* name) {
    // EnumThreadWindows visits only top-level windows of the thread, which is where the dialogs
    // are.
    NameSearch search{name};
    ::EnumThreadWindows(::GetCurrentThreadId(), &FirstShownNamed,
                        reinterpret_cast<LPARAM>(&search));
    return search.shown;
}

// Runs `step` from a thread timer while a modal loop runs, until it says done.
class DialogDriver {
public:
    // current_ is static because a thread timer's callback has no context pointer. Only one driver
    // can work at a time: a second one would replace the first one's step.
    explicit DialogDriver(std::function<bool()> step) {
        current_ = std::move(step);
        // A thread timer with no window fires wherever this thread pumps messages, including
        // inside a dialog's modal loop that the test cannot otherwise reach.
        id_ = ::SetTimer(nullptr, 0, 150, &DialogDriver::Tick);
    }
    // Clearing the step stops any tick that is still queued from calling captured variables after
    // they go out of scope.
    ~DialogDriver() {
        ::KillTimer(nullptr, id_);
        current_ = nullptr;
    }

private:
    // When the step reports done it is cleared, so later ticks until destruction do nothing.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current_ && current_()) {
            current_ = nullptr;
        }
    }
    static inline std::function<bool()> current_;
    UINT_PTR id_ = 0;
};

// The snapshot holds threads of every process, so each entry is filtered by owner.
int ThreadCount() {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    // The result is a plain count of this process's threads at the moment of the snapshot.
    for (BOOL ok = ::Thread32First(snapshot, &entry); ok; ok = ::Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == ::GetCurrentProcessId();
    }
    ::CloseHandle(snapshot);
    return count;
}

// Screenshots and crash dumps go under the build directory, which is created on first use.
std::filesystem::path ArtifactDir() {
    std::filesystem::path dir = std::filesystem::path(NORVIX_BUILD_DIR) / "artifacts" / "plugin";
    std::filesystem::create_directories(dir);
    return dir;
}

class PluginDll : public ::testing::Test {
protected:
    // Builds a 958x446 frame with a same-sized child container, as the host provides. It then
    // loads the DLL, finds both exports and sets the replies that every test begins with.
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"PluginTestHost";
        ::RegisterClassW(&wc);
        frame_ = ::CreateWindowExW(0, L"PluginTestHost", L"Norvix自助宽带客户端",
                                   WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 958, 446,
                                   nullptr, nullptr, wc.hInstance, nullptr);
        container_ =
            ::CreateWindowExW(0, L"PluginTestHost", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                              0, 958, 446, frame_, nullptr, wc.hInstance, nullptr);
        // Each test loads the DLL afresh, so no plug-in state carries over from an earlier test.
        dll_ = ::LoadLibraryW(L"JOVFast.dll");
        ASSERT_TRUE(dll_);
        init_ = reinterpret_cast<DllInitProc>(
            reinterpret_cast<void*>(::GetProcAddress(dll_, kDllInitExport)));
        doFunction_ = reinterpret_cast<DllDoFunctionProc>(
            reinterpret_cast<void*>(::GetProcAddress(dll_, kDllDoFunctionExport)));
        ASSERT_TRUE(init_ && doFunction_);
        // A logged-in user with UID 7, account ad1 and network type 2. The password tests switch
        // the network type to 1 to make the password dialog appear.
        host_.replies[L"JOV_GetUID"] = L"7";
        host_.replies[L"JOV_GetLan"] = L"ad1";
        host_.replies[L"JOV_GetNetType"] = L"2";
        host_.replies[L"JOV_GetUserInfo"] =
            L"<INFO><UID>7</UID><NICKNAME>小明</NICKNAME><LAN>ad1</LAN><REALRATE>4194304"
            L"</REALRATE></INFO>";
        host_.replies[L"Fast_GetProductInfo"] = kProducts;
    }
    // Release is sent before FreeLibrary so the plug-in tears down while its code is still mapped.
    // Tests that already unloaded the DLL null these members to skip both steps. Destroying the
    // frame also destroys the container.
    void TearDown() override {
        if (doFunction_) {
            doFunction_(Notify(L"Release").c_str());
        }
        if (dll_) {
            ::FreeLibrary(dll_);
        }
        ::DestroyWindow(frame_);
    }
    // The status reply must be set before init, because starting up reads the status.
    void Start(const std::wstring& status) {
        host_.replies[L"Fast_GetNewFastStatu"] = status;
        init_(container_, &host_, 0);
        Pump(100);
    }
    // -1 is the result the plug-in gives for a handled notification in these tests.
    void SetStatus(const std::wstring& status) {
        host_.replies[L"Fast_GetNewFastStatu"] = status;
        EXPECT_EQ(doFunction_(Notify(L"JOVFast_RefreshFastStatu").c_str()), -1);
        Pump(100);
    }
    // Status 0 and the products the host announces later.
    void ToNotFast() {
        Start(Status(0));
        EXPECT_EQ(doFunction_(Notify(L"JOV_RefershUserFastProduct").c_str()), -1);
        Pump(100);
        ASSERT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_NOTFAST"));
        host_.Clear();
    }
    // The extra pump lets pending repaints finish before the capture.
    void Screenshot(const wchar_t* name) {
        Pump(150);
        uidriver::SaveWindowScreenshot(frame_, (ArtifactDir() / name).wstring());
    }
    HWND Pane(const wchar_t* name) { return Find(container_, name); }
    // The window's rectangle in its parent's client coordinates, used to compare layout against
    // fixed numbers.
    RECT PlaceIn(const wchar_t* name) {
        const HWND wnd = Pane(name);
        RECT r{};
        ::GetWindowRect(wnd, &r);
        ::MapWindowPoints(nullptr, ::GetParent(wnd), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HWND frame_ = nullptr;
    HWND container_ = nullptr;
    HMODULE dll_ = nullptr;
    DllInitProc init_ = nullptr;
    DllDoFunctionProc doFunction_ = nullptr;
    TestHost host_;
};

// None of these calls may create a window or reach the host. This covers notifications before
// init, a null request, and init with a null container or a null host.
TEST_F(PluginDll, BadCallsStopCleanly) {
    EXPECT_EQ(doFunction_(Notify(L"Resize").c_str()), -1);  // not started: nothing
    EXPECT_EQ(doFunction_(nullptr), -1);
    init_(nullptr, &host_, 0);
    init_(container_, nullptr, 0);
    EXPECT_TRUE(host_.requests.empty());
    EXPECT_EQ(::GetWindow(container_, GW_CHILD), nullptr);
    EXPECT_EQ(doFunction_(Notify(L"Release").c_str()), -1);  // nothing to release
}

// Start-up reads the user, then the status, and reads the UID and account again after each.
TEST_F(PluginDll, StartUpCallsInOrderAndASecondInitIsIgnored) {
    Start(Status(2));
    const std::vector<std::wstring> expected{L"JOV_GetUserInfo",      L"JOV_GetUID", L"JOV_GetLan",
                                             L"Fast_GetNewFastStatu", L"JOV_GetUID", L"JOV_GetLan"};
    EXPECT_EQ(host_.names, expected);
    EXPECT_EQ(host_.requests[0], L"<root><function>JOV_GetUserInfo</function></root>");
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED"));
    EXPECT_TRUE(Shown(container_, L"PANE_RIGHT_LOGINED_VIP"));
    EXPECT_EQ(Text(Pane(L"STATIC_NICKNAME")), L"小明");
    // A second init must add neither host calls nor a second frame window.
    init_(container_, &host_, 0);
    EXPECT_EQ(host_.names.size(), expected.size());
    int frames = 0;
    for (HWND c = ::GetWindow(container_, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        ++frames;
    }
    EXPECT_EQ(frames, 1);
}

// At the larger size the right column stays 260 wide. The top pane keeps its 698x340 size, and its
// offset of 100,50 is half of the 200 by 100 pixels the left column gained.
TEST_F(PluginDll, GeometryAtTwoContainerSizes) {
    Start(Status(2));
    const struct {
        int width, height;
        RECT top, bottom, right, stripOperator;
    } cases[] = {
        {958, 446, {0, 0, 698, 340}, {0, 340, 698, 446}, {698, 0, 958, 446}, {628, 1, 678, 16}},
        {1158,
         546,
         {100, 50, 798, 390},
         {0, 440, 898, 546},
         {898, 0, 1158, 546},
         {828, 1, 878, 16}},
    };
    for (const auto& c : cases) {
        ::SetWindowPos(frame_, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
        ::SetWindowPos(container_, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
        // The resize notification is matched without regard to case here ("RESIZE").
        EXPECT_EQ(doFunction_(Notify(L"RESIZE").c_str()), -1);
        Pump(100);
        const RECT top = PlaceIn(L"PANE_LEFT_TOP");
        const RECT bottom = PlaceIn(L"PANE_LEFT_BOOTOM");
        const RECT right = PlaceIn(L"PANE_RIGHT");
        EXPECT_EQ(std::vector<LONG>({top.left, top.top, top.right, top.bottom}),
                  std::vector<LONG>({c.top.left, c.top.top, c.top.right, c.top.bottom}));
        EXPECT_EQ(
            std::vector<LONG>({bottom.left, bottom.top, bottom.right, bottom.bottom}),
            std::vector<LONG>({c.bottom.left, c.bottom.top, c.bottom.right, c.bottom.bottom}));
        EXPECT_EQ(std::vector<LONG>({right.left, right.top, right.right, right.bottom}),
                  std::vector<LONG>({c.right.left, c.right.top, c.right.right, c.right.bottom}));
        // The strip's operator button, as a window of the strip.
        const RECT op = PlaceIn(L"BUTTON_OPERATOR");
        EXPECT_EQ(std::vector<LONG>({op.left, op.top, op.right, op.bottom}),
                  std::vector<LONG>({c.stripOperator.left, c.stripOperator.top,
                                     c.stripOperator.right, c.stripOperator.bottom}));
        // A later re-layout of the left column keeps the places set by code.
        ::SendMessageW(Pane(L"PANE_LEFT"), WM_SIZE, 0, MAKELPARAM(c.width - 260, c.height));
        const RECT again = PlaceIn(L"PANE_LEFT_TOP");
        EXPECT_EQ(again.left, c.top.left);
        EXPECT_EQ(again.top, c.top.top);
        Screenshot(c.width == 958 ? L"geometry-958x446.png" : L"geometry-1158x546.png");
    }
}

// Every status from 1 to 9 keeps the loading pane, with its own overlay text. The order of rows
// matters, since status 2 right after 1 shows the success message instead of the boosted pane.
TEST_F(PluginDll, EachStatusShowsItsPaneAndOverlay) {
    const struct {
        int status;
        const wchar_t* pane;
        const wchar_t* overlayText;  // null: no overlay
        bool returnButton;
        const wchar_t* shot;
    } cases[] = {
        {1, L"PANE_LEFT_TOP_FAST_LOADING", L"正在申请rada，请稍等...", false, L"status1.png"},
        {2, L"PANE_LEFT_TOP_FAST_LOADING", L"申请rada成功！", false, L"status2-after-1.png"},
        {3, L"PANE_LEFT_TOP_FAST_LOADING", L"申请rada失败", true, L"status3.png"},
        {4, L"PANE_LEFT_TOP_FAST_LOADING", L"正在终止rada，请稍等...", false, L"status4.png"},
        {5, L"PANE_LEFT_TOP_FAST_LOADING", L"终止rada成功！", false, L"status5.png"},
        {6, L"PANE_LEFT_TOP_FAST_LOADING", L"终止rada失败", true, L"status6.png"},
        {8, L"PANE_LEFT_TOP_FAST_LOADING", L"服务器正在维护，请稍等...", true, L"status8.png"},
        {9, L"PANE_LEFT_TOP_FAST_LOADING", L"服务器繁忙，请稍后重试...", true, L"status9.png"},
        {7, L"PANE_LEFT_TOP_FAST_LOADING", L"正在检测提速状态，请稍等...", false, L"status7.png"},
    };
    Start(Status(2));
    Screenshot(L"status2-boosted.png");
    for (const auto& c : cases) {
        SetStatus(Status(c.status));
        EXPECT_TRUE(Shown(container_, c.pane)) << c.status;
        EXPECT_EQ(Text(Pane(L"STATIC_STATU")), c.overlayText) << c.status;
        // The return button appears only for the failure statuses 3, 6, 8 and 9.
        EXPECT_EQ(Shown(container_, L"BUTTON_RETURN"), c.returnButton) << c.status;
        Screenshot(c.shot);
    }
    // The running overlay's bar moves.
    SetStatus(Status(4));
    // After 600 ms the running overlay's progress text must hold a value ending in "%".
    Pump(600);
    const std::wstring percent = Text(Pane(L"STATIC_PROGRESS"));
    EXPECT_FALSE(percent.empty());
    EXPECT_EQ(percent.back(), L'%');
    // The success message moves to the target state two seconds later.
    SetStatus(Status(1));
    SetStatus(Status(2, 150, L"0"));
    EXPECT_EQ(Text(Pane(L"STATIC_STATU")), L"申请rada成功！");
    EXPECT_EQ(Text(Pane(L"STATIC_PROGRESS")), L"100%");
    Pump(2400);
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED"));
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED_NOYUYUE"));
    // No time left.
    SetStatus(Status(2, 1));
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED_NOTIME"));
    Screenshot(L"status2-no-time.png");
    // Without a bound account the panel shows the no-account pane.
    host_.replies[L"JOV_GetLan"] = L"0";
    SetStatus(Status(2));
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_NOAUTH"));
    Screenshot(L"noauth.png");
}

// Opening the system box and then pressing return must close the box and leave the overlay. The
// pane reached depends on the failed message, and only some cases ask the host for products.
TEST_F(PluginDll, ReturnButtonHidesTheSystemBoxAndGoesToTheMessagesNextState) {
    const struct {
        int status;  // -1: the product document is refused (message 15)
        const wchar_t* message;
        const wchar_t* paneAfter;
        const wchar_t* textAfter;  // the overlay's text after the return, null: not shown
        bool fetchesProducts;      // state 1 without products asks the host for them
    } cases[] = {
        {3, L"申请rada失败", L"PANE_LEFT_TOP_FAST_LOADING", L"正在加载数据，请稍等...", true},
        {6, L"终止rada失败", L"PANE_LEFT_TOP_FAST_FASTED", nullptr, false},
        {8, L"服务器正在维护，请稍等...", L"PANE_LEFT_TOP_FAST_LOADING",
         L"服务器正在维护，请稍等...", false},
        {9, L"服务器繁忙，请稍后重试...", L"PANE_LEFT_TOP_FAST_LOADING",
         L"服务器繁忙，请稍后重试...", false},
        {-1, L"加载数据失败", L"PANE_LEFT_TOP_FAST_LOADING", L"正在加载数据，请稍等...", true},
    };
    Start(Status(2));
    for (const auto& c : cases) {
        // Products are refused with status false while in status 0, which gives the load-failure
        // message.
        if (c.status < 0) {
            host_.replies[L"Fast_GetProductInfo"] = L"<root><status>false</status></root>";
            SetStatus(Status(0));
            EXPECT_EQ(doFunction_(Notify(L"JOV_RefershUserFastProduct").c_str()), -1);
            Pump(100);
        } else {
            SetStatus(Status(c.status));
        }
        ASSERT_EQ(Text(Pane(L"STATIC_STATU")), c.message) << c.status;
        ASSERT_TRUE(Shown(container_, L"BUTTON_RETURN")) << c.status;
        Click(Pane(L"BUTTON_SYSTEM"));
        ASSERT_TRUE(Shown(container_, L"FAST_SYSTEMBOX_DLG")) << c.status;
        // Clearing here leaves only the calls made by the return click for the check below.
        host_.Clear();
        Click(Pane(L"BUTTON_RETURN"));
        EXPECT_FALSE(Shown(container_, L"FAST_SYSTEMBOX_DLG")) << c.status;
        EXPECT_TRUE(Shown(container_, c.paneAfter)) << c.status;
        EXPECT_FALSE(Shown(container_, L"BUTTON_RETURN")) << c.status;
        if (c.textAfter) {
            EXPECT_EQ(Text(Pane(L"STATIC_STATU")), c.textAfter) << c.status;
        } else {
            EXPECT_FALSE(Shown(container_, L"PANE_LEFT_TOP_FAST_LOADING")) << c.status;
        }
        EXPECT_EQ(host_.Actions() == std::vector<std::wstring>{L"Fast_GetFastProduct"},
                  c.fetchesProducts)
            << c.status;
        // Products and status 2 are restored so each row starts from the boosted pane.
        host_.replies[L"Fast_GetProductInfo"] = kProducts;
        SetStatus(Status(2));
    }
}

// A success message stays for about two seconds and then switches. At 1 second it is still shown,
// and by 2.4 seconds the next state has been reached.
TEST_F(PluginDll, SuccessMessagesMoveOnTwoSecondsLater) {
    // Message 5: the stop succeeded; two seconds later the not-boosted state,
    // which first fetches the products.
    Start(Status(2));
    SetStatus(Status(4));
    host_.Clear();
    SetStatus(Status(5));
    EXPECT_EQ(Text(Pane(L"STATIC_STATU")), L"终止rada成功！");
    EXPECT_EQ(Text(Pane(L"STATIC_PROGRESS")), L"100%");
    Pump(1000);
    EXPECT_EQ(Text(Pane(L"STATIC_STATU")), L"终止rada成功！");
    // Within the first second only the status refresh has reached the host.
    EXPECT_EQ(host_.Actions(), std::vector<std::wstring>{L"Fast_GetNewFastStatu"});
    Pump(1400);
    EXPECT_EQ(Text(Pane(L"STATIC_STATU")), L"正在加载数据，请稍等...");
    // Moving to the not-boosted state asks the host for products before that pane can appear.
    EXPECT_EQ(host_.Actions().back(), L"Fast_GetFastProduct");
    EXPECT_EQ(doFunction_(Notify(L"JOV_RefershUserFastProduct").c_str()), -1);
    Pump(100);
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_NOTFAST"));

    // Message 11: the scheduled end was cancelled; two seconds later the
    // boosted state with the scheduling strip.
    SetStatus(Status(2, 150, L"2026-12-13 10:30:00"));
    Pump(2400);
    ASSERT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED_YUYUE"));
    Click(Pane(L"BUTTON_CALCEYUYUE"));
    SetStatus(Status(7));
    SetStatus(Status(2));
    EXPECT_EQ(Text(Pane(L"STATIC_STATU")), L"取消预约终止提速成功！");
    Pump(1000);
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_LOADING"));
    Pump(1400);
    EXPECT_FALSE(Shown(container_, L"PANE_LEFT_TOP_FAST_LOADING"));
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED_NOYUYUE"));
}

// Each notification makes a fixed series of host calls, and its name is matched without regard to
// case. An unknown notification makes none.
TEST_F(PluginDll, NotificationsReadTheHostInOrder) {
    const struct {
        const wchar_t* notification;
        std::vector<std::wstring> calls;
    } cases[] = {
        {L"JOV_OnLoginBack",
         {L"JOV_GetUserInfo", L"JOV_GetUID", L"JOV_GetLan", L"Fast_GetNewFastStatu", L"JOV_GetUID",
          L"JOV_GetLan"}},
        {L"jov_onloginback",
         {L"JOV_GetUserInfo", L"JOV_GetUID", L"JOV_GetLan", L"Fast_GetNewFastStatu", L"JOV_GetUID",
          L"JOV_GetLan"}},
        {L"JOVFast_RefreshUserInfo", {L"JOV_GetUserInfo", L"JOV_GetUID", L"JOV_GetLan"}},
        {L"JOVFast_RefreshFastStatu", {L"Fast_GetNewFastStatu", L"JOV_GetUID", L"JOV_GetLan"}},
        {L"JOV_Unknown", {}},
    };
    Start(Status(2));
    for (const auto& c : cases) {
        host_.Clear();
        EXPECT_EQ(doFunction_(Notify(c.notification).c_str()), -1) << c.notification;
        EXPECT_EQ(host_.names, c.calls) << c.notification;
    }
    // The user is read again before the status: a login that bound an
    // account shows the boosted pane and the account at once.
    host_.replies[L"JOV_GetLan"] = L"0";
    SetStatus(Status(2));
    ASSERT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_NOAUTH"));
    host_.replies[L"JOV_GetLan"] = L"ad1";
    EXPECT_EQ(doFunction_(Notify(L"JOV_OnLoginBack").c_str()), -1);
    Pump(100);
    // Because the user is read before the status, the bound account takes effect in the same
    // notification.
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED"));
    EXPECT_TRUE(Shown(container_, L"PANE_RIGHT_LOGINED_VIP"));
}

// Status 2 arriving while a stop is pending hides the overlay and shows the boosted pane again.
TEST_F(PluginDll, StopPendingThenStillBoostedLeavesTheOverlay) {
    Start(Status(2));
    SetStatus(Status(4));
    ASSERT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_LOADING"));
    SetStatus(Status(2));
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED"));
    EXPECT_FALSE(Shown(container_, L"PANE_LEFT_TOP_FAST_LOADING"));
}

// The exact request texts for starting, stopping, scheduling and cancelling.
TEST_F(PluginDll, StartStopScheduleAndCancelSendTheExactRequests) {
    ToNotFast();
    // The skin's region (CQ) shows the contracted rate; the product buttons
    // keep the skin's own titles.
    EXPECT_EQ(Text(Find(Pane(L"PANE_LEFT_TOP_FAST_NOTFAST_CQ"), L"STATIC_INFO")),
              L"您的签约带宽是4M,您还未rada");
    EXPECT_EQ(Text(Pane(L"PRODUCT_ITEM2")), L"二");
    Screenshot(L"status0-products.png");
    // Choosing the second product sends its rate and up rate from kProducts, with zero start and
    // end times and an empty password.
    Click(Pane(L"PRODUCT_ITEM2"));
    Click(Pane(L"BUTTON_StartFast"));
    ASSERT_FALSE(host_.requests.empty());
    EXPECT_EQ(host_.requests.back(),
              L"<root><function>Fast_StartFast</function><para><FASTPARA><FASTRATE>52428800"
              L"</FASTRATE><STARTTIME>0</STARTTIME><ENDTIME>0</ENDTIME><DIALPASS></DIALPASS>"
              L"<FASTUPRATE>2097152</FASTUPRATE></FASTPARA></para></root>");

    SetStatus(Status(2));
    host_.Clear();
    Click(Pane(L"BUTTON_STOP"));
    EXPECT_EQ(host_.requests,
              std::vector<std::wstring>{L"<root><function>Fast_StopFast</function><para>"
                                        L"<FASTPARA><ENDTIME>0</ENDTIME><DIALPASS></DIALPASS>"
                                        L"</FASTPARA></para></root>"});

    Click(Pane(L"BUTTON_YUYUE"));
    EXPECT_TRUE(Shown(container_, L"PANE_YUYUE_AREA"));
    ::SetWindowTextW(Find(Pane(L"NumericStepper_Hour"), L"EDIT_INPUT"), L"25");
    ::SetWindowTextW(Find(Pane(L"NumericStepper_Minute"), L"EDIT_INPUT"), L"30");
    Screenshot(L"scheduling.png");
    host_.Clear();
    Click(Pane(L"BUTTON_ENTERYUYUE"));
    EXPECT_EQ(host_.requests, std::vector<std::wstring>{request::YuYueStopFast(1500)});
    // Status 7 after the schedule request shows the schedule-pending text.
    SetStatus(Status(7));
    EXPECT_EQ(Text(Pane(L"STATIC_STATU")), L"正在预约终止提速，请稍等...");
    SetStatus(Status(2, 150, L"2026-12-13 10:30:00"));
    EXPECT_EQ(Text(Pane(L"STATIC_STATU")), L"预约终止提速成功！");
    // The success text gives way to the scheduled pane, which shows the stop time cut to minutes.
    Pump(2400);
    ASSERT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED_YUYUE"));
    EXPECT_EQ(Text(Find(Pane(L"PANE_LEFT_TOP_FAST_FASTED_YUYUE"), L"STATIC_MSG")),
              L"您已预约在 2026-12-13 10:30 自动终止提速");
    Screenshot(L"scheduled.png");
    host_.Clear();
    Click(Pane(L"BUTTON_CALCEYUYUE"));
    EXPECT_EQ(host_.requests,
              std::vector<std::wstring>{
                  L"<root><function>Fast_UnYuYueStopFast</function><para></para></root>"});
    SetStatus(Status(7));
    EXPECT_EQ(Text(Pane(L"STATIC_STATU")), L"正在取消预约终止提速，请稍等...");
}

// Buttons that open links or other functions send requests built by the request helpers to the
// host, and the pane itself does nothing else.
TEST_F(PluginDll, SpeedTestAndLinksGoThroughTheHost) {
    Start(Status(2));
    host_.Clear();
    Click(Pane(L"BUTTON_DETAIL"));
    Click(Pane(L"BUTTON_CENTER"));
    EXPECT_EQ(host_.requests,
              (std::vector<std::wstring>{request::OpenLink(L"http://127.0.0.1/fast/detail"),
                                         request::DoFunction(L"jov_MyCenter")}));
    // An empty account and status 0 reach the speed-test button, which then sends DoFunction with
    // Open_SpeedTestExe.
    host_.replies[L"JOV_GetLan"] = L"";
    SetStatus(Status(0));
    host_.Clear();
    Click(Pane(L"BUTTON_StartSpeed"));
    EXPECT_EQ(host_.requests.back(),
              L"<root><function>DoFunction</function><functionID>Open_SpeedTestExe</functionID>"
              L"</root>");
    // UID "0" makes the same button ask the host for a login, and nothing more.
    host_.replies[L"JOV_GetUID"] = L"0";
    host_.Clear();
    Click(Pane(L"BUTTON_StartSpeed"));
    EXPECT_EQ(host_.Actions(), std::vector<std::wstring>{L"JOV_CallLogin"});
}

// With network type 1 the start button opens the password dialog. Enter on an empty field shows
// the error. Typing the password then saves it, reads it back and starts with it.
TEST_F(PluginDll, PasswordDialogRefusesEmptyThenSavesAndStarts) {
    ToNotFast();
    host_.replies[L"JOV_GetNetType"] = L"1";
    host_.replies[L"Client_GetLanPwd"] = L"pw&1";
    int step = 0;
    bool errorShown = false;
    // Step 0 captures the dialog and presses Enter on an empty field. Step 1 reads the error
    // label, types the password and confirms, which ends the driver.
    DialogDriver driver([&] {
        const HWND dialog = FindDialog(L"Fast_EnterPwd_Dlg");
        if (!dialog) {
            return false;
        }
        if (step == 0) {
            uidriver::SaveWindowScreenshot(dialog, (ArtifactDir() / L"dialog-password.png"));
            SendClick(Find(dialog, L"BUTTON_Enter"));
        } else if (step == 1) {
            errorShown = ::IsWindowVisible(Find(dialog, L"STATIC_Error_MSG")) != FALSE;
            ::SetWindowTextW(Find(dialog, L"EDIT_INPUT"), L"pw&1");
            SendClick(Find(dialog, L"BUTTON_Enter"));
            return true;
        }
        ++step;
        return false;
    });
    Click(Pane(L"BUTTON_StartFast"));
    EXPECT_TRUE(errorShown);
    EXPECT_EQ(host_.Actions(), (std::vector<std::wstring>{L"Client_SaveLanPwd", L"Client_GetLanPwd",
                                                          L"Fast_StartFast"}));
    EXPECT_EQ(host_.requests[host_.requests.size() - 1],
              request::StartFast(20971520, L"pw&1", 1048576));
    // The saved password is XML-escaped in the request ("&" becomes "&amp;").
    for (const auto& r : host_.requests) {
        if (NotificationName(r) == L"Client_SaveLanPwd") {
            EXPECT_EQ(r,
                      L"<root><function>Client_SaveLanPwd</function><para>pw&amp;1</para>"
                      L"</root>");
        }
    }
}

// When the contracted rate equals the line's maximum, a confirmation dialog comes before starting.
// Its Enter starts directly on network type 2, and opens the password dialog on type 1.
TEST_F(PluginDll, MaximumRateDialogConfirmsOrOpensThePasswordDialog) {
    host_.replies[L"JOV_GetUserInfo"] =
        L"<INFO><UID>7</UID><LAN>ad1</LAN><REALRATE>104857600</REALRATE></INFO>";
    ToNotFast();
    // The product document's rate replaces the user document's: make it the line's maximum.
    host_.replies[L"Fast_GetProductInfo"] =
        L"<root><status>true</status><RealRate>104857600</RealRate><listTisuRate>"
        L"<tisuRate tisuRateDesc=\"20971520\" effectiveTimes=\"90\" tisuUpRateDesc=\"1048576\"/>"
        L"</listTisuRate></root>";
    // The product notification carries the new maximum rate into the plug-in before the click.
    doFunction_(Notify(L"JOV_RefershUserFastProduct").c_str());
    host_.Clear();
    {
        DialogDriver driver([&] {
            const HWND dialog = FindDialog(L"Fast_RealRateIsMaxRate_Dlg");
            if (!dialog) {
                return false;
            }
            uidriver::SaveWindowScreenshot(dialog, (ArtifactDir() / L"dialog-maxrate.png"));
            SendClick(Find(dialog, L"BUTTON_Enter"));
            return true;
        });
        Click(Pane(L"BUTTON_StartFast"));
    }
    EXPECT_EQ(host_.Actions().back(), L"Fast_StartFast");

    // Network type 1: Enter opens the password dialog; closing it sends nothing.
    host_.replies[L"JOV_GetNetType"] = L"1";
    host_.Clear();
    {
        bool passwordSeen = false;
        // The password dialog is checked first, because it opens on top of the maximum-rate dialog
        // and closing it ends the flow.
        DialogDriver driver([&] {
            if (const HWND pwd = FindDialog(L"Fast_EnterPwd_Dlg")) {
                passwordSeen = true;
                SendClick(Find(pwd, L"BUTTON_CLOSE"));
                return true;
            }
            if (const HWND dialog = FindDialog(L"Fast_RealRateIsMaxRate_Dlg")) {
                SendClick(Find(dialog, L"BUTTON_Enter"));
            }
            return false;
        });
        Click(Pane(L"BUTTON_StartFast"));
        EXPECT_TRUE(passwordSeen);
    }
    // Closing the password dialog also leaves no maximum-rate dialog open.
    EXPECT_EQ(FindDialog(L"Fast_RealRateIsMaxRate_Dlg"), nullptr);
    for (const auto& n : host_.names) {
        EXPECT_NE(n, L"Fast_StartFast");
        EXPECT_NE(n, L"Client_SaveLanPwd");
    }
}

// Three blocking states each open their own dialog. The binding popup runs the bind function, the
// no-time popup opens the time link, and a missing product shows the configured message without
// sending a start.
TEST_F(PluginDll, BindingEmergencyAndMessageDialogs) {
    // No account bound: the start button opens the binding popup.
    host_.replies[L"JOV_GetLan"] = L"0";
    Start(Status(0));
    host_.Clear();
    {
        DialogDriver driver([&] {
            const HWND dialog = FindDialog(L"Client_PopupBox_Dlg");
            if (!dialog) {
                return false;
            }
            uidriver::SaveWindowScreenshot(dialog, (ArtifactDir() / L"dialog-bind.png"));
            SendClick(Find(dialog, L"BUTTON_BINDVIP"));
            return true;
        });
        Click(Pane(L"BUTTON_StartFast"));
    }
    EXPECT_EQ(host_.requests.back(), request::DoFunction(L"open_bind_vip"));

    // No time left: the emergency-time popup runs its button's function.
    host_.replies[L"JOV_GetLan"] = L"ad1";
    // Restores the account and leaves one minute, which selects the no-time pane and its button.
    SetStatus(Status(2, 1));
    host_.Clear();
    {
        DialogDriver driver([&] {
            const HWND dialog = FindDialog(L"YingJiTime_Dlg");
            if (!dialog) {
                return false;
            }
            uidriver::SaveWindowScreenshot(dialog, (ArtifactDir() / L"dialog-yingji.png"));
            SendClick(Find(dialog, L"BUTTON_GETTIME"));
            return true;
        });
        Click(Find(Pane(L"PANE_LEFT_TOP_FAST_FASTED_NOTIME"), L"BUTTON_GETTIME"));
    }
    EXPECT_EQ(host_.requests,
              std::vector<std::wstring>{request::OpenLink(L"http://127.0.0.1/fast/gettime")});

    // No product: the message box with the configured text, and no request.
    host_.replies[L"Fast_GetProductInfo"] = L"<root><status>true</status></root>";
    SetStatus(Status(0));
    doFunction_(Notify(L"JOV_RefershUserFastProduct").c_str());
    Pump(100);
    host_.Clear();
    std::wstring shown;
    {
        DialogDriver driver([&] {
            const HWND dialog = FindDialog(L"Client_ShowBox_Dlg");
            if (!dialog) {
                return false;
            }
            shown = Text(Find(dialog, L"STATIC_MSG"));
            uidriver::SaveWindowScreenshot(dialog, (ArtifactDir() / L"dialog-message.png"));
            SendClick(Find(dialog, L"BUTTON_OK"));
            return true;
        });
        Click(Pane(L"BUTTON_StartFast"));
    }
    // The message text comes from configuration, and the test pins it exactly.
    EXPECT_EQ(shown, L"提速失败，您的提速时间已用完！");
    for (const auto& n : host_.names) {
        EXPECT_NE(n, L"Fast_StartFast");
    }
}

// A notification that arrives during a host call returns -1 at once. Its host calls run only after
// the outer refresh's calls have finished.
TEST_F(PluginDll, NotificationInsideACallIsHandledAfterIt) {
    Start(Status(2));
    host_.Clear();
    bool once = false;
    int nestedResult = 0;
    // The once flag keeps the nested notification from being sent again when its own refresh calls
    // the host.
    host_.onCall = [&](const std::wstring& name) {
        if (name == L"Fast_GetNewFastStatu" && !once) {
            once = true;
            nestedResult = doFunction_(Notify(L"JOVFast_RefreshUserInfo").c_str());
        }
    };
    SetStatus(Status(2));
    EXPECT_EQ(nestedResult, -1);
    EXPECT_EQ(host_.names,
              (std::vector<std::wstring>{L"Fast_GetNewFastStatu", L"JOV_GetUID", L"JOV_GetLan",
                                         L"JOV_GetUserInfo", L"JOV_GetUID", L"JOV_GetLan"}));
}

// A release made inside a host call returns 0 but waits for the call to return. After that,
// nothing reaches the host, the panel is gone, and init works again.
TEST_F(PluginDll, ReleaseInsideACallFinishesWhenTheCallReturns) {
    Start(Status(2));
    host_.Clear();
    int releaseResult = -5;
    host_.onCall = [&](const std::wstring& name) {
        if (name == L"Fast_GetNewFastStatu") {
            releaseResult = doFunction_(Notify(L"Release").c_str());
        }
    };
    SetStatus(Status(1));
    EXPECT_EQ(releaseResult, 0);
    // Nothing reached the host after the release, and the panel is gone.
    EXPECT_EQ(host_.names, std::vector<std::wstring>{L"Fast_GetNewFastStatu"});
    EXPECT_EQ(::GetWindow(container_, GW_CHILD), nullptr);
    host_.onCall = nullptr;
    host_.Clear();
    // A notification after the release finds nothing to refresh and reaches no host.
    EXPECT_EQ(doFunction_(Notify(L"JOVFast_RefreshFastStatu").c_str()), -1);
    EXPECT_TRUE(host_.requests.empty());
    // And it starts again in the same process.
    Start(Status(2));
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED"));
}

// A release made while the password dialog runs its modal loop closes the dialog and removes the
// panel after the loop ends. No start request is sent.
TEST_F(PluginDll, ReleaseDuringADialogClosesItAndTearsDownAfterwards) {
    ToNotFast();
    host_.replies[L"JOV_GetNetType"] = L"1";
    int releaseResult = -5;
    bool dialogSeen = false;
    {
        DialogDriver driver([&] {
            if (!FindDialog(L"Fast_EnterPwd_Dlg")) {
                return false;
            }
            dialogSeen = true;
            releaseResult = doFunction_(Notify(L"Release").c_str());
            return true;
        });
        Click(Pane(L"BUTTON_StartFast"));
    }
    Pump(100);
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(releaseResult, 0);
    EXPECT_EQ(FindDialog(L"Fast_EnterPwd_Dlg"), nullptr);
    EXPECT_EQ(::GetWindow(container_, GW_CHILD), nullptr);
    for (const auto& n : host_.names) {
        EXPECT_NE(n, L"Fast_StartFast");
    }
}

// FreeLibrary right after a deferred release must not unmap the code still running the dialog
// loop. The module goes away only once the teardown has finished.
TEST_F(PluginDll, HostUnloadingAtOnceAfterADeferredReleaseKeepsTheCodeMapped) {
    ToNotFast();
    host_.replies[L"JOV_GetNetType"] = L"1";
    int releaseResult = -5;
    bool mappedAfterHostUnload = false;
    {
        // The host's timer, dispatched by the dialog's modal loop: "Release",
        // then FreeLibrary at once.
        DialogDriver driver([&] {
            if (!FindDialog(L"Fast_EnterPwd_Dlg")) {
                return false;
            }
            releaseResult = doFunction_(Notify(L"Release").c_str());
            ::FreeLibrary(dll_);
            dll_ = nullptr;
            doFunction_ = nullptr;
            // Checked right after the host's FreeLibrary, while the plug-in's frames are still on
            // the stack.
            mappedAfterHostUnload = ::GetModuleHandleW(L"JOVFast.dll") != nullptr;
            return true;
        });
        Click(Pane(L"BUTTON_StartFast"));
    }
    EXPECT_EQ(releaseResult, 0);
    EXPECT_TRUE(mappedAfterHostUnload);
    EXPECT_EQ(::GetWindow(container_, GW_CHILD), nullptr);
    // Once the teardown has run and the plug-in's code has left the stack,
    // the module goes.
    bool unloaded = false;
    // Polls for up to about two seconds until the module is no longer loaded.
    for (int i = 0; i < 100 && !unloaded; ++i) {
        Pump(20);
        unloaded = ::GetModuleHandleW(L"JOVFast.dll") == nullptr;
    }
    EXPECT_TRUE(unloaded);
}

// An empty host table, a UID that is not a number, an unterminated user document and a cut-off
// status together give the no-account and not-logged-in panes.
TEST_F(PluginDll, MalformedAndEmptyRepliesShowTheNoAccountPane) {
    host_.replies.clear();
    host_.replies[L"JOV_GetUID"] = L"x12";
    host_.replies[L"JOV_GetUserInfo"] = L"<INFO><UID>7";
    Start(L"<STATU><FASTSTATU>2</FASTSTATU>");
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_NOAUTH"));
    EXPECT_TRUE(Shown(container_, L"PANE_RIGHT_NOLOGIN"));
}

// Twenty rounds of load, init, release and unload must each leave no extra thread. The "wait"
// setting keeps the worker alive until the release joins it.
TEST_F(PluginDll, InitReleaseUnloadTwentyTimesLeavesNoThread) {
    ::SetEnvironmentVariableW(L"NORVIX_PLUGIN_TEST_WORKER", L"wait");
    // The fixture's copy is unloaded first, so the baseline counts no plug-in thread.
    doFunction_ = nullptr;
    ::FreeLibrary(dll_);
    dll_ = nullptr;
    const int baseline = ThreadCount();
    for (int i = 0; i < 20; ++i) {
        const HMODULE dll = ::LoadLibraryW(L"JOVFast.dll");
        ASSERT_TRUE(dll);
        const auto init = reinterpret_cast<DllInitProc>(
            reinterpret_cast<void*>(::GetProcAddress(dll, kDllInitExport)));
        const auto doFunction = reinterpret_cast<DllDoFunctionProc>(
            reinterpret_cast<void*>(::GetProcAddress(dll, kDllDoFunctionExport)));
        host_.replies[L"Fast_GetNewFastStatu"] = Status(2);
        init(container_, &host_, 0);
        Pump(20);
        ASSERT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED")) << i;
        // The worker is running while the panel is up, so the count rises above the baseline.
        EXPECT_GT(ThreadCount(), baseline) << i;  // the waiting worker
        EXPECT_EQ(doFunction(Notify(L"Release").c_str()), 0);
        // After the release returns, the worker has ended.
        EXPECT_LE(ThreadCount(), baseline) << i;
        ::FreeLibrary(dll);
    }
    ::SetEnvironmentVariableW(L"NORVIX_PLUGIN_TEST_WORKER", nullptr);
}

// The working directory is switched so dumps land in crash/Dump under the artifacts. An access
// violation writes one dump, a thrown exception writes none, and a new panel still starts after
// both.
TEST_F(PluginDll, WorkerCrashWritesADumpAndThePanelKeepsRunning) {
    const std::filesystem::path dir = ArtifactDir() / "crash";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Dump");
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ::SetCurrentDirectoryW(dir.wstring().c_str());
    for (const wchar_t* mode : {L"access", L"throw"}) {
        ::SetEnvironmentVariableW(L"NORVIX_PLUGIN_TEST_WORKER", mode);
        Start(Status(2));
        Pump(500);
        doFunction_(Notify(L"Release").c_str());
    }
    ::SetEnvironmentVariableW(L"NORVIX_PLUGIN_TEST_WORKER", nullptr);
    ::SetCurrentDirectoryW(previous);
    int dumps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "Dump")) {
        const std::wstring name = entry.path().filename().wstring();
        // Every dump file name ends in ").dmp".
        EXPECT_EQ(name.substr(name.size() - 5), L").dmp");
        EXPECT_GT(std::filesystem::file_size(entry.path()), 0u);
        ++dumps;
    }
    EXPECT_EQ(dumps, 1);  // the access violation; a C++ exception is caught without one
    Start(Status(2));
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED"));
}

// In the first round the worker faults while holding a lock. In the second round's worker the lock
// is probed and "free" is written to an environment variable if it can take it. This proves the
// fault unwound and released the lock.
TEST_F(PluginDll, WorkerFaultWithALockHeldUnwindsAndReleasesIt) {
    const std::filesystem::path dir = ArtifactDir() / "crash-locked";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Dump");
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ::SetCurrentDirectoryW(dir.wstring().c_str());
    ::SetEnvironmentVariableW(L"NORVIX_PLUGIN_TEST_LOCK", nullptr);
    // The frame's worker faults while it holds a lock; the next frame's
    // worker then tries that lock ("Release" joins each worker).
    for (const wchar_t* mode : {L"access-locked", L"lock-probe"}) {
        ::SetEnvironmentVariableW(L"NORVIX_PLUGIN_TEST_WORKER", mode);
        Start(Status(2));
        Pump(300);
        // Release returns 0 even after the worker faulted.
        EXPECT_EQ(doFunction_(Notify(L"Release").c_str()), 0);
    }
    ::SetEnvironmentVariableW(L"NORVIX_PLUGIN_TEST_WORKER", nullptr);
    ::SetCurrentDirectoryW(previous);
    wchar_t probe[16] = {};
    ::GetEnvironmentVariableW(L"NORVIX_PLUGIN_TEST_LOCK", probe, 16);
    EXPECT_STREQ(probe, L"free");
    int dumps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "Dump")) {
        EXPECT_GT(std::filesystem::file_size(entry.path()), 0u);
        ++dumps;
    }
    EXPECT_EQ(dumps, 1);
    Start(Status(2));
    EXPECT_TRUE(Shown(container_, L"PANE_LEFT_TOP_FAST_FASTED"));
}

}  // namespace

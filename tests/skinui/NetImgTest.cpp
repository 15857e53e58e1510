// The picture rotator under Wine against a loopback picture server
// (NetImgFixture.py): failing pictures dropped, rotation and fade, switch
// buttons, hover, click notifications, a new list or destruction during a
// download, shared pictures, animated pictures; a screenshot for people.
#include "JOVNetImg.h"

#include <gtest/gtest.h>

#include <gdiplus.h>
#include <winhttp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "JOVFrameWnd.h"
#include "JOVSkinManager.h"
#include "TempDir.h"
#include "WindowShot.h"
#include "ZipBuilder.h"

using skinui::SkinRect;
using skinui::test::BuildZip;
using skinui::test::TempDir;

namespace {

// Each byte goes through unsigned char, so bytes above 0x7F become characters 0x80 to 0xFF rather
// than negative values.
std::wstring Widen(const std::string& s) {
    std::wstring out;
    for (const char c : s) {
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return out;
}

template <typename Pred>
bool PumpUntil(Pred done, DWORD limitMs = 20000) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done()) {
            return true;
        }
        if (::GetTickCount() - start > limitMs) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms) {
    // The predicate is never true, so this pumps for the whole time and returns false.
    PumpUntil([] { return false; }, ms);
}

// A 32-bit bottom-up BMP whose left half has colour `left` and right half
// `right` (the two frames of a switch image).
std::string Bmp(int width, int height, std::uint32_t left, std::uint32_t right) {
    std::string pixels;
    // A positive biHeight makes the rows bottom-up. Rows of width * 4 bytes need no padding, and
    // alpha is forced to FF.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = (x < width / 2 ? left : right) | 0xFF000000u;
            pixels.append(reinterpret_cast<const char*>(&c), 4);
        }
    }
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    // The two bytes are the bitmap file signature.
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    return std::string(reinterpret_cast<const char*>(&file), sizeof(file)) +
           std::string(reinterpret_cast<const char*>(&info), sizeof(info)) + pixels;
}

// FAST differs from ROTATOR by SwitchTime 2500. PLAIN has no switch image, stretches, and has a
// picture area inset by NetImgPos.
constexpr char kSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ROOT><FONTS><FONT NAME="Arial" SIZE="12"/></FONTS>
<MAIN SIZE="340,240" BGCOLOR="#FFE8ECF0">
  <ROTATOR SIZE="300,100" POSITION="20,20,0,0" SwitchImg="switch.bmp" LoadImg="loading.bmp"/>
  <FAST SIZE="300,100" POSITION="20,130,0,0" SwitchImg="switch.bmp" LoadImg="loading.bmp"
        SwitchTime="2500"/>
  <PLAIN SIZE="300,100" POSITION="20,20,0,0" LoadImg="loading.bmp" Stretch="TRUE"
         NetImgPos="10,10,10,10"/>
</MAIN></ROOT>)";

class Frame : public CJOVFrameWnd {
public:
    // Every WM_NOTIFY is read as a JOVNetImgNotify and recorded, with a null link kept as empty.
    // It is answered with 0 instead of going to the base class.
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_NOTIFY) {
            const auto* n = reinterpret_cast<const JOVNetImgNotify*>(lParam);
            notes.push_back({n->hdr.hwndFrom, n->hdr.code, n->index, n->count,
                             n->link ? n->link : L"", wParam});
            return 0;
        }
        return CJOVFrameWnd::HandleMessage(msg, wParam, lParam);
    }
    struct Note {
        HWND from;
        UINT code;
        int index, count;
        std::wstring link;
        WPARAM id;
    };
    std::vector<Note> notes;
};

using WineUnixName = char*(__cdecl*)(const wchar_t*);

// Looks up Wine's path converter in kernel32 at run time and returns empty when it is absent. The
// returned buffer is freed on the process heap.
std::string UnixName(const std::wstring& path) {
    auto unixName = reinterpret_cast<WineUnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) {
        return {};
    }
    char* name = unixName(path.c_str());
    std::string out = name ? name : "";
    ::HeapFree(::GetProcessHeap(), 0, name);
    return out;
}

// One WinHTTP GET, for stopping the server.
void Get(int port, const wchar_t* path) {
    HINTERNET s = ::WinHttpOpen(L"test", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
    HINTERNET c =
        s ? ::WinHttpConnect(s, L"127.0.0.1", static_cast<INTERNET_PORT>(port), 0) : nullptr;
    HINTERNET r = c ? ::WinHttpOpenRequest(c, L"GET", path, nullptr, nullptr, nullptr, 0) : nullptr;
    if (r && ::WinHttpSendRequest(r, nullptr, 0, nullptr, 0, 0, 0)) {
        ::WinHttpReceiveResponse(r, nullptr);
    }
    for (HINTERNET h : {r, c, s}) {
        if (h) ::WinHttpCloseHandle(h);
    }
}

class NetImgTest : public ::testing::Test {
protected:
    // One server for the whole program; Wine runs the Unix Python detached.
    static void SetUpTestSuite() {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        // The directory name carries the process id, so two test runs do not share a port file.
        dir_ = std::wstring(temp) + L"netimg-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(dir_.c_str(), nullptr);
        const std::wstring portFile = dir_ + L"\\port.txt";
        record_ = dir_ + L"\\record.jsonl";
        // Prefixed with Z: and given backslashes, the build-time Unix path becomes a Windows path
        // Wine maps back to it.
        std::wstring python = L"Z:" + Widen(NORVIX_PYTHON);
        for (wchar_t& c : python) {
            if (c == L'/') c = L'\\';
        }
        // The fixture writes its port and its request record to these files, named in Unix form
        // for the Unix process.
        std::wstring cmd = python + L" " + Widen(NORVIX_NETIMG_FIXTURE) + L" --refserver " +
                           Widen(NORVIX_REFSERVER_DIR) + L" --port-file " +
                           Widen(UnixName(portFile)) + L" --record " + Widen(UnixName(record_)) +
                           L" --lifetime 300";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        // CreateProcessW may write into the command line, so a mutable buffer is passed. The
        // handles are closed at once and the process is not waited on.
        ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &si, &pi))
            << ::GetLastError();
        ::CloseHandle(pi.hProcess);
        ::CloseHandle(pi.hThread);
        // Polls the port file every 50 ms, up to 600 times, until it holds a nonzero port.
        for (int i = 0; i < 600 && port_ == 0; ++i) {
            std::ifstream in(portFile.c_str());
            in >> port_;
            if (port_ == 0) ::Sleep(50);
        }
        ASSERT_NE(port_, 0) << "the picture server did not start";
    }

    static void TearDownTestSuite() {
        if (port_ != 0) {
            // A request to /fx/stop ends the server; the directory is then removed with errors
            // ignored.
            Get(port_, L"/fx/stop");
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void SetUp() override {
        ASSERT_NE(port_, 0);
        const std::filesystem::path archive = skin_.Path() / "Skin_NetImg.dll";
        // The switch image is grey on its left half and orange on its right. The loading picture
        // is one plain colour.
        const auto bytes = BuildZip({{"main.xml", kSkin},
                                     {"switch.bmp", Bmp(24, 12, 0x808080, 0xFF6600)},
                                     {"loading.bmp", Bmp(60, 30, 0xC0C0C0, 0xC0C0C0)}});
        std::ofstream(archive, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        manager_.SetProgramDirectory(skin_.WideWithSeparator());
        JOVSkinConfig config;
        config.skinFile = L"main.xml";
        config.source = SKIN_SOURCE_ARCHIVE_FILE;
        config.archiveFile = L"Skin_NetImg.dll";
        ASSERT_TRUE(manager_.LoadSkin(config));
        ASSERT_TRUE(frame_.Create(nullptr, manager_.FindElement(L"ROOT/MAIN")));
        ::ShowWindow(frame_.GetHWND(), SW_SHOWNA);
        PumpFor(50);
    }

    void TearDown() override {
        // The rotators are destroyed while their parent frame still exists.
        rotators_.clear();
        if (frame_.GetHWND()) {
            ::DestroyWindow(frame_.GetHWND());
        }
        PumpFor(20);
    }

    CJOVNetImg& Make(const wchar_t* name) {
        // The vector holds unique_ptrs, so the returned reference stays valid when the vector
        // grows.
        rotators_.push_back(std::make_unique<CJOVNetImg>());
        CJOVNetImg& r = *rotators_.back();
        EXPECT_TRUE(
            r.Create(frame_.GetHWND(), manager_.FindElement(std::wstring(L"ROOT/MAIN/") + name)));
        return r;
    }

    static std::wstring Url(const std::wstring& path) {
        return L"http://127.0.0.1:" + std::to_wstring(port_) + path;
    }
    // The size argument is a query string appended to the path.
    static std::wstring Png(const wchar_t* colour, const wchar_t* label,
                            const wchar_t* size = L"") {
        return Url(std::wstring(L"/pictures/png/") + colour + L"/" + label + size);
    }
    static std::wstring List(const std::vector<skinui::NetImgEntry>& entries) {
        return skinui::BuildPictureList(entries);
    }
    static bool Loaded(CJOVNetImg& r, DWORD limit = 20000) {
        return PumpUntil([&] { return !r.IsLoading(); }, limit);
    }
    // Requests the server recorded for a path.
    static int Requests(const std::string& path) {
        std::ifstream in(record_.c_str());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string needle = "\"path\": \"" + path + "\"";
        int n = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos;
             at = text.find(needle, at + 1)) {
            ++n;
        }
        return n;
    }

    static std::wstring dir_, record_;
    static int port_;
    TempDir skin_;
    CJOVSkinManager manager_{::GetModuleHandleW(nullptr)};
    Frame frame_;
    std::vector<std::unique_ptr<CJOVNetImg>> rotators_;
};

std::wstring NetImgTest::dir_, NetImgTest::record_;
int NetImgTest::port_ = 0;

TEST_F(NetImgTest, PicturesThatFailAreDroppedAndTheOthersRotate) {
    CJOVNetImg& r = Make(L"ROTATOR");
    Gdiplus::Image* loading = manager_.GetImage(L"loading.bmp");
    ASSERT_NE(loading, nullptr);
    // The loading picture is shown from creation until a list has loaded.
    EXPECT_EQ(r.GetSettled().GetImage(), loading);  // from creation on
    r.SetList(List({
        {Png(L"ff0000", L"one"), L"http://127.0.0.1/link/one"},
        {Url(L"/pictures/status/404"), L"http://127.0.0.1/link/missing"},
        {Url(L"/pictures/broken.png"), L"http://127.0.0.1/link/broken"},
        {Url(L"/pictures/short.png"), L"http://127.0.0.1/link/short"},
        {Url(L"/pictures/huge.png"), L"http://127.0.0.1/link/huge"},
        {Url(L"/pictures/status/500"), L"http://127.0.0.1/link/500"},
        {L"ftp://127.0.0.1/x.png", L"http://127.0.0.1/link/ftp"},
        {L"not an address", L"http://127.0.0.1/link/nothing"},
        {Png(L"0000ff", L"two"), L"http://127.0.0.1/link/two"},
    }));
    EXPECT_TRUE(r.IsLoading());
    EXPECT_EQ(r.GetSettled().GetImage(), loading);
    ASSERT_TRUE(Loaded(r));
    // Seven entries fail by status, by body, by scheme or by address, and the two that load are
    // renumbered 0 and 1.
    ASSERT_EQ(r.GetPictureCount(), 2);
    EXPECT_EQ(r.GetLink(0), L"http://127.0.0.1/link/one");
    EXPECT_EQ(r.GetLink(1), L"http://127.0.0.1/link/two");
    EXPECT_EQ(r.GetSwitchTime(), 5000);  // the default
    EXPECT_TRUE(r.IsRotating());
    EXPECT_EQ(r.GetButtonRects().size(), 2u);
    EXPECT_EQ(r.GetCurrentIndex(), 0);
    EXPECT_TRUE(r.IsFading());  // the first picture fades in over the background
    // The loading picture is gone once the list is there.
    EXPECT_NE(r.GetSettled().GetImage(), loading);
    // The oversized picture is requested once and not tried again.
    EXPECT_EQ(Requests("/pictures/huge.png"), 1);
}

TEST_F(NetImgTest, RotatesWithATwentyStepFadeAndSettles) {
    CJOVNetImg& r = Make(L"FAST");
    r.SetList(List({{Png(L"00aa00", L"a"), L"A"}, {Png(L"aa00aa", L"b"), L"B"}}));
    ASSERT_TRUE(Loaded(r));
    // Once the first fade ends, alpha is 255 and no incoming picture remains.
    ASSERT_TRUE(PumpUntil([&] { return !r.IsFading(); }, 5000));
    EXPECT_EQ(r.GetAlpha(), 255);
    Gdiplus::Image* first = r.GetSettled().GetImage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(r.GetIncoming().GetImage(), nullptr);
    // SwitchTime 2500: the second picture fades in, then the first again.
    ASSERT_TRUE(PumpUntil([&] { return r.GetCurrentIndex() == 1; }, 5000));
    EXPECT_TRUE(r.IsFading());
    EXPECT_LT(r.GetAlpha(), 255);
    // During the fade the old picture stays settled under the incoming one. It is replaced only
    // when the fade ends.
    EXPECT_EQ(r.GetSettled().GetImage(), first);
    ASSERT_TRUE(PumpUntil([&] { return !r.IsFading(); }, 5000));
    EXPECT_NE(r.GetSettled().GetImage(), first);
    ASSERT_TRUE(PumpUntil([&] { return r.GetCurrentIndex() == 0; }, 5000));
}

TEST_F(NetImgTest, SinglePictureHasNoButtonsAndNoRotation) {
    CJOVNetImg& r = Make(L"ROTATOR");
    // Values that would break the list text if they were not escaped.
    const std::wstring link = L"http://127.0.0.1/x?a=\"1\"&b=<2>'";
    r.SetPicture(Png(L"ffcc00", L"single"), link);
    ASSERT_TRUE(Loaded(r));
    ASSERT_EQ(r.GetPictureCount(), 1);
    EXPECT_EQ(r.GetLink(0), link);
    // With one picture there are no switch buttons and no rotation.
    EXPECT_FALSE(r.AreButtonsOn());
    EXPECT_TRUE(r.GetButtonRects().empty());
    EXPECT_FALSE(r.IsRotating());
    ::SendMessageW(r.GetHWND(), WM_MOUSELEAVE, 0, 0);  // leaving starts no rotation
    EXPECT_FALSE(r.IsRotating());
    ::SendMessageW(r.GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    ASSERT_EQ(frame_.notes.size(), 1u);
    EXPECT_EQ(frame_.notes[0].link, link);
}

TEST_F(NetImgTest, SwitchButtonsHoverAndClick) {
    CJOVNetImg& r = Make(L"ROTATOR");
    r.SetList(List({{Png(L"ff0000", L"b0"), L"L0"},
                    {Png(L"00ff00", L"b1"), L"L1"},
                    {Png(L"0000ff", L"b2"), L"L2"},
                    {Png(L"ffff00", L"b3"), L"L3"}}));
    ASSERT_TRUE(Loaded(r));
    // The same rectangles the rules give for four pictures, a 24 x 12 switch image and a 300 x 100
    // control.
    const std::vector<SkinRect> expected = {
        {227, 78, 239, 90}, {244, 78, 256, 90}, {261, 78, 273, 90}, {278, 78, 290, 90}};
    EXPECT_EQ(r.GetButtonRects(), expected);
    EXPECT_TRUE(r.IsRotating());

    // Pointing at the third button shows the third picture at once and
    // pauses the rotation until the mouse leaves.
    POINT screen{266, 84};
    ::ClientToScreen(r.GetHWND(), &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessageW(r.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(266, 84));
    EXPECT_EQ(r.GetCurrentIndex(), 2);
    EXPECT_FALSE(r.IsRotating());
    ::SendMessageW(r.GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(266, 84));
    ASSERT_EQ(frame_.notes.size(), 1u);
    const Frame::Note& n = frame_.notes[0];
    EXPECT_EQ(n.from, r.GetHWND());
    // The notification uses code 0 and carries the control's id as wParam.
    EXPECT_EQ(n.code, 0u);
    EXPECT_EQ(n.index, 2);
    EXPECT_EQ(n.count, 4);
    EXPECT_EQ(n.link, L"L2");
    EXPECT_EQ(n.id, static_cast<WPARAM>(::GetDlgCtrlID(r.GetHWND())));
    ::SendMessageW(r.GetHWND(), WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(r.IsRotating());
    // Outside the buttons nothing switches.
    ::SendMessageW(r.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(100, 20));
    EXPECT_EQ(r.GetCurrentIndex(), 2);
    ::SendMessageW(r.GetHWND(), WM_MOUSELEAVE, 0, 0);

    // A click while a new list loads sends nothing.
    r.SetList(List({{Url(L"/pictures/png/ff00ff/late?delay_ms=1500"), L"late"}}));
    ::SendMessageW(r.GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    EXPECT_EQ(frame_.notes.size(), 1u);
    EXPECT_TRUE(r.GetButtonRects().empty());
    ASSERT_TRUE(Loaded(r));
    ::SendMessageW(r.GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    ASSERT_EQ(frame_.notes.size(), 2u);
    EXPECT_EQ(frame_.notes[1].link, L"late");
}

TEST_F(NetImgTest, NewListDuringADownloadEndsItAndDropsItsResult) {
    CJOVNetImg& r = Make(L"ROTATOR");
    // A body that trickles forever, and one whose sender falls silent.
    for (const wchar_t* path : {L"/pictures/slow.png", L"/pictures/stall.png"}) {
        SCOPED_TRACE(std::wstring(path) == L"/pictures/slow.png" ? "slow" : "stall");
        r.SetList(List({{Png(L"123456", L"old"), L"old"}, {Url(path), L"blocked"}}));
        PumpFor(400);  // the worker is inside the blocked download now
        ASSERT_TRUE(r.IsLoading());
        const DWORD start = ::GetTickCount();
        r.SetList(List({{Png(L"654321", L"new"), L"new"}}));
        // Replacing the list must return within 3 s even while the worker is blocked.
        EXPECT_LT(::GetTickCount() - start, 3000u) << "the old download was not abandoned";
        ASSERT_TRUE(Loaded(r));
        PumpFor(100);  // anything the old worker might have posted
        // Whatever the old worker delivers is dropped, so only the new list's single picture
        // remains.
        ASSERT_EQ(r.GetPictureCount(), 1);
        EXPECT_EQ(r.GetLink(0), L"new");
    }
}

TEST_F(NetImgTest, DestroyedDuringADownload) {
    for (const wchar_t* path : {L"/pictures/slow.png", L"/pictures/stall.png"}) {
        auto r = std::make_unique<CJOVNetImg>();
        ASSERT_TRUE(r->Create(frame_.GetHWND(), manager_.FindElement(L"ROOT/MAIN/ROTATOR")));
        r->SetList(List({{Url(path), L"x"}}));
        PumpFor(300);
        const DWORD start = ::GetTickCount();
        // Destroying the rotator must end its worker within 3 s, however the download is blocked.
        r.reset();  // destroys the window and ends the worker
        EXPECT_LT(::GetTickCount() - start, 3000u);
        PumpFor(50);
    }
}

TEST_F(NetImgTest, SameAddressTwiceIsFetchedAndDecodedOnce) {
    CJOVNetImg& r = Make(L"ROTATOR");
    const std::wstring shared = Png(L"00ff00", L"shared");
    r.SetList(List({{shared, L"first"}, {Png(L"ff0000", L"other"), L"x"}, {shared, L"second"}}));
    ASSERT_TRUE(Loaded(r));
    ASSERT_EQ(r.GetPictureCount(), 3);
    // Entries 0 and 2 share one downloaded picture but keep their own links.
    EXPECT_TRUE(r.SharesPicture(0, 2));
    EXPECT_FALSE(r.SharesPicture(0, 1));
    EXPECT_EQ(r.GetLink(2), L"second");
    EXPECT_EQ(Requests("/pictures/png/00ff00/shared"), 1);
    // Replacing and destroying free the shared picture once (a double free
    // would end the program here).
    r.SetList(List({}));
    ASSERT_TRUE(Loaded(r));
    EXPECT_EQ(r.GetPictureCount(), 0);
    EXPECT_EQ(r.GetSettled().GetImage(), nullptr);  // the loading picture is gone too
    ::SendMessageW(r.GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    EXPECT_TRUE(frame_.notes.empty());
}

TEST_F(NetImgTest, AnimatedPictureRunsItsOwnFrames) {
    CJOVNetImg& r = Make(L"PLAIN");
    r.SetPicture(Url(L"/pictures/anim.gif?frames=3&delay=5"), L"anim");
    ASSERT_TRUE(Loaded(r));
    ASSERT_TRUE(PumpUntil([&] { return !r.IsFading(); }, 5000));
    const CJOVImage& shown = r.GetSettled();
    EXPECT_EQ(shown.GetFrameCount(), 3u);
    // The server's delay of 5 means 50 ms, which is below the 66 ms floor.
    EXPECT_EQ(shown.GetFrameDelay(), 66u);  // 50 ms is below the floor
    EXPECT_TRUE(shown.IsTimerRunning());
    const int before = shown.GetFrameIndex();
    // Waits until the animation timer moves to another frame.
    ASSERT_TRUE(PumpUntil([&] { return shown.GetFrameIndex() != before; }, 3000));
}

// Paints of a watched window: sent ones (WH_CALLWNDPROC sees SendMessage)
// and ones taken from the queue (WH_GETMESSAGE).
struct PaintCounter {
    // Hook procedures get no context, so the window to watch and the counts live in static
    // members.
    static inline HWND watched = nullptr;
    static inline int sent = 0;
    static inline int queued = 0;
    static LRESULT CALLBACK Sent(int code, WPARAM wp, LPARAM lp) {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
        if (code == HC_ACTION && m->hwnd == watched && m->message == WM_PAINT) {
            ++sent;
        }
        return ::CallNextHookEx(nullptr, code, wp, lp);
    }
    static LRESULT CALLBACK Queued(int code, WPARAM wp, LPARAM lp) {
        const auto* m = reinterpret_cast<const MSG*>(lp);
        // Only messages removed from the queue are counted, so a peek that leaves a paint queued
        // is not counted too.
        if (code == HC_ACTION && wp == PM_REMOVE && m->hwnd == watched && m->message == WM_PAINT) {
            ++queued;
        }
        return ::CallNextHookEx(nullptr, code, wp, lp);
    }
};

// The fade and an animated picture's frames repaint by invalidating the
// window: every paint comes from the queue, none is sent.
TEST_F(NetImgTest, FadeAndFramesRepaintByInvalidating) {
    CJOVNetImg& r = Make(L"PLAIN");
    PaintCounter::watched = r.GetHWND();
    PaintCounter::sent = PaintCounter::queued = 0;
    const DWORD thread = ::GetCurrentThreadId();
    // Both hooks watch only this thread, where the rotator's window runs.
    HHOOK sent = ::SetWindowsHookExW(WH_CALLWNDPROC, &PaintCounter::Sent, nullptr, thread);
    HHOOK queued = ::SetWindowsHookExW(WH_GETMESSAGE, &PaintCounter::Queued, nullptr, thread);
    ASSERT_TRUE(sent && queued);
    r.SetPicture(Url(L"/pictures/anim.gif?frames=3&delay=5"), L"anim");
    ASSERT_TRUE(Loaded(r));
    ASSERT_TRUE(PumpUntil([&] { return !r.IsFading(); }, 5000));
    const CJOVImage& shown = r.GetSettled();
    for (int i = 0; i < 2; ++i) {
        const int before = shown.GetFrameIndex();
        ASSERT_TRUE(PumpUntil([&] { return shown.GetFrameIndex() != before; }, 3000));
    }
    PumpFor(100);
    EXPECT_EQ(PaintCounter::sent, 0);
    // The queued paints cover the fade and two frame changes.
    EXPECT_GE(PaintCounter::queued, 3);
    // The hook does see a sent paint.
    ::SendMessageW(r.GetHWND(), WM_PAINT, 0, 0);
    EXPECT_EQ(PaintCounter::sent, 1);
    ::UnhookWindowsHookEx(sent);
    ::UnhookWindowsHookEx(queued);
    // Clearing the watched window stops the static counters from matching a later window with the
    // same handle.
    PaintCounter::watched = nullptr;
}

TEST_F(NetImgTest, Screenshot) {
    CJOVNetImg& top = Make(L"ROTATOR");
    CJOVNetImg& bottom = Make(L"FAST");
    top.SetList(List({{Png(L"3070c0", L"wide", L"?w=400&h=140"), L"a"},
                      {Png(L"c05030", L"b"), L"b"},
                      {Png(L"30a050", L"c"), L"c"}}));
    bottom.SetPicture(Png(L"e0a020", L"small", L"?w=80&h=40"), L"s");
    ASSERT_TRUE(Loaded(top));
    ASSERT_TRUE(Loaded(bottom));
    ASSERT_TRUE(PumpUntil([&] { return !top.IsFading() && !bottom.IsFading(); }, 5000));
    ::RedrawWindow(frame_.GetHWND(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpFor(100);
    EXPECT_TRUE(skinui::test::SaveWindowShot(frame_.GetHWND(), NORVIX_ARTIFACT_DIR, L"netimg.png"));
    // The large picture is cropped to its middle: near the top edge of the
    // rotator lies the picture's own colour, not its dark frame.
    const COLORREF centre = skinui::test::ScreenPixel(frame_.GetHWND(), 20 + 150, 20 + 20);
    EXPECT_EQ(centre, RGB(0x30, 0x70, 0xC0));
}

}  // namespace

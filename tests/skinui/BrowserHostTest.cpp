// The browser and Flash controls under Wine: made by the factory from the
// skin, the requested address readable as the window text, the events the
// engine answers (window closing, new window, host size), the Flash filter,
// and every site released when the windows go. Under Wine the Flash player is
// not registered, so its control takes the failure path and draws its skin
// background; the WebBrowser object may or may not be created (it draws
// nothing either way), and the assertions hold for both.
#include <gtest/gtest.h>

#include <windows.h>

#include <exdispid.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "JOVBrowserWnd.h"
#include "JOVFrameWnd.h"
#include "JOVSkinManager.h"
#include "JOVWndSkin.h"
#include "TempDir.h"
#include "WindowShot.h"
#include "ZipBuilder.h"
#include "win/SkinNameProp.h"

using skinui::test::BuildZip;
using skinui::test::TempDir;

namespace {

constexpr char kSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ROOT><FONTS><FONT NAME="Arial" SIZE="12"/></FONTS>
<MAIN SIZE="360,240" BGCOLOR="#FFFFFFFF">
  <PAGE TYPE="HTMLVIEW" SIZE="200,100" POSITION="10,10,0,0" URL="http://127.0.0.1:9/pages/start"
        BGCOLOR="#FF336699"/>
  <MOVIE TYPE="FLASHVIEW" SIZE="120,60" POSITION="10,130,0,0" BGCOLOR="#FFCC3300"/>
</MAIN></ROOT>)";

void Pump(DWORD ms = 50) {
    const DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (::GetTickCount() - start < ms);
}

class Frame : public CJOVFrameWnd {
public:
    void OnCreate() override { CreateChildren(); }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_JOV_BROWSER_NEWWINDOW) {
            newWindows.push_back({wParam, lParam});
            return 0;
        }
        return CJOVFrameWnd::HandleMessage(msg, wParam, lParam);
    }
    std::vector<std::pair<WPARAM, LPARAM>> newWindows;
};

std::wstring WindowText(HWND wnd) {
    wchar_t text[512] = {};
    ::GetWindowTextW(wnd, text, 512);
    return text;
}

RECT RectInParent(HWND wnd) {
    RECT r{};
    ::GetWindowRect(wnd, &r);
    ::MapWindowPoints(nullptr, ::GetParent(wnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class BrowserHost : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path archive = dir_.Path() / "Skin_Host.dll";
        const auto bytes = BuildZip({{"main.xml", kSkin}});
        std::ofstream(archive, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        manager_.SetProgramDirectory(dir_.WideWithSeparator());
        JOVSkinConfig config;
        config.skinFile = L"main.xml";
        config.source = SKIN_SOURCE_ARCHIVE_FILE;
        config.archiveFile = L"Skin_Host.dll";
        ASSERT_TRUE(manager_.LoadSkin(config));
        frame_ = std::make_unique<Frame>();
        ASSERT_TRUE(frame_->Create(nullptr, manager_.FindElement(L"ROOT/MAIN")));
        ::ShowWindow(frame_->GetHWND(), SW_SHOWNA);
        Pump();
        page_ = dynamic_cast<CJOVBrowserWnd*>(frame_->FindChild(L"PAGE"));
        movie_ = dynamic_cast<CJOVFlashWnd*>(frame_->FindChild(L"MOVIE"));
        ASSERT_NE(page_, nullptr);
        ASSERT_NE(movie_, nullptr);
    }
    void TearDown() override {
        if (frame_ && frame_->GetHWND()) {
            ::DestroyWindow(frame_->GetHWND());
        }
        frame_.reset();
        Pump(20);
    }

    TempDir dir_;
    CJOVSkinManager manager_{::GetModuleHandleW(nullptr)};
    std::unique_ptr<Frame> frame_;
    CJOVBrowserWnd* page_ = nullptr;
    CJOVFlashWnd* movie_ = nullptr;
};

TEST_F(BrowserHost, ControlsKeepTheirSkinPlaceAndTheAddressIsReadable) {
    std::printf("browser object %s, Flash player %s\n",
                page_->HasBrowser() ? "created" : "not created",
                movie_->HasPlayer() ? "created" : "not created");
    struct Case {
        CJOVWnd* control;
        const wchar_t* name;
        RECT rect;
    } cases[] = {{page_, L"PAGE", {10, 10, 210, 110}}, {movie_, L"MOVIE", {10, 130, 130, 190}}};
    for (const Case& c : cases) {
        const HWND wnd = c.control->GetHWND();
        ASSERT_TRUE(::IsWindow(wnd)) << c.name;
        EXPECT_EQ(win::GetSkinNameProp(wnd), c.name);
        const RECT r = RectInParent(wnd);
        EXPECT_TRUE(::EqualRect(&r, &c.rect))
            << c.name << " at " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_TRUE(::IsWindowVisible(wnd)) << c.name;
        EXPECT_EQ(::GetWindowLongPtrW(wnd, GWL_STYLE) & (WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION),
                  WS_CHILD | WS_CLIPSIBLINGS)
            << c.name;
    }
    // URL is opened at creation; the address is the window text either way.
    EXPECT_EQ(WindowText(page_->GetHWND()), L"http://127.0.0.1:9/pages/start");
    page_->Navigate(L"http://127.0.0.1:9/pages/next?a=1&b=中文");
    EXPECT_EQ(WindowText(page_->GetHWND()), L"http://127.0.0.1:9/pages/next?a=1&b=中文");
    Pump(200);  // nothing the browser does in the meantime takes the text away
    ::RedrawWindow(frame_->GetHWND(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(100);
    EXPECT_TRUE(
        skinui::test::SaveWindowShot(frame_->GetHWND(), NORVIX_ARTIFACT_DIR, L"browser-hosts.png"));
    EXPECT_EQ(WindowText(page_->GetHWND()).substr(0, 26), L"http://127.0.0.1:9/pages/n");
}

TEST_F(BrowserHost, MissingPlayerLeavesTheSkinBackground) {
    if (movie_->HasPlayer()) {
        GTEST_SKIP() << "a Flash player is installed here";
    }
    ::RedrawWindow(frame_->GetHWND(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(100);
    EXPECT_EQ(skinui::test::ScreenPixel(movie_->GetHWND(), 60, 30), RGB(0xCC, 0x33, 0x00));
    // Events and the call answer do nothing without a player.
    VARIANT arg;
    ::VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = ::SysAllocString(L"<invoke name='x'/>");
    DISPPARAMS params{&arg, nullptr, 1, 0};
    EXPECT_EQ(movie_->DispatchEvent(197, &params, nullptr), S_OK);
    EXPECT_EQ(movie_->DispatchEvent(12345, &params, nullptr), DISP_E_MEMBERNOTFOUND);
    ::VariantClear(&arg);
}

TEST_F(BrowserHost, BrowserEventsTheEngineAnswers) {
    // A page asking to close the control is refused.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT closing[2];
    ::VariantInit(&closing[0]);
    ::VariantInit(&closing[1]);
    closing[0].vt = VT_BYREF | VT_BOOL;  // Cancel (the last argument)
    closing[0].pboolVal = &cancel;
    closing[1].vt = VT_BOOL;  // IsChildWindow
    closing[1].boolVal = VARIANT_FALSE;
    DISPPARAMS closeParams{closing, nullptr, 2, 0};
    EXPECT_EQ(page_->DispatchEvent(DISPID_WINDOWCLOSING, &closeParams, nullptr), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    EXPECT_TRUE(::IsWindow(page_->GetHWND()));

    // The host window size is the control's client size.
    LONG cx = 0, cy = 0;
    VARIANT size[2];
    size[0].vt = VT_BYREF | VT_I4;  // CY
    size[0].plVal = &cy;
    size[1].vt = VT_BYREF | VT_I4;  // CX
    size[1].plVal = &cx;
    DISPPARAMS sizeParams{size, nullptr, 2, 0};
    EXPECT_EQ(page_->DispatchEvent(DISPID_CLIENTTOHOSTWINDOW, &sizeParams, nullptr), S_OK);
    EXPECT_EQ(cx, 200);
    EXPECT_EQ(cy, 100);

    // A new window: message 10026 to the parent with the new-window slot;
    // the request is not cancelled.
    IDispatch* newWindow = nullptr;
    VARIANT_BOOL cancelNew = VARIANT_FALSE;
    VARIANT open[5];
    for (VARIANT& v : open) ::VariantInit(&v);
    open[4].vt = VT_BYREF | VT_DISPATCH;
    open[4].ppdispVal = &newWindow;
    open[3].vt = VT_BYREF | VT_BOOL;
    open[3].pboolVal = &cancelNew;
    DISPPARAMS openParams{open, nullptr, 5, 0};
    EXPECT_EQ(page_->DispatchEvent(DISPID_NEWWINDOW3, &openParams, nullptr), S_OK);
    ASSERT_EQ(frame_->newWindows.size(), 1u);
    EXPECT_EQ(frame_->newWindows[0].first, 0u);
    EXPECT_EQ(frame_->newWindows[0].second, reinterpret_cast<LPARAM>(&open[4]));
    EXPECT_EQ(cancelNew, VARIANT_FALSE);

    // A click without an event object, malformed arguments, unknown events.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(page_->DispatchEvent(-600, &none, nullptr), S_OK);
    EXPECT_EQ(page_->DispatchEvent(DISPID_WINDOWCLOSING, &none, nullptr), S_OK);
    EXPECT_EQ(page_->DispatchEvent(DISPID_CLIENTTOHOSTWINDOW, nullptr, nullptr), S_OK);
    EXPECT_EQ(page_->DispatchEvent(99999, &none, nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(page_->GetHostInfoFlags(), 0x04010084u);
}

TEST_F(BrowserHost, FlashFilterSwallowsRightClicksOnThePlayerOnly) {
    // A child window stands in for the player's own window.
    const HWND player = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20,
                                          movie_->GetHWND(), nullptr, nullptr, nullptr);
    ASSERT_NE(player, nullptr);
    struct Case {
        HWND wnd;
        UINT message;
        bool consumed;
    } cases[] = {
        {player, WM_RBUTTONDOWN, true},
        {player, WM_LBUTTONDOWN, false},
        {player, WM_RBUTTONUP, false},
        {frame_->GetHWND(), WM_RBUTTONDOWN, false},
        {page_->GetHWND(), WM_RBUTTONDOWN, false},
    };
    for (const Case& c : cases) {
        MSG msg{c.wnd, c.message, 0, 0, 0, {}};
        EXPECT_EQ(skinui::RunSkinFilters(&msg), c.consumed) << c.message;
    }
    // Removed with the control.
    MSG msg{player, WM_RBUTTONDOWN, 0, 0, 0, {}};
    CJOVWnd* movie = movie_;
    movie_ = nullptr;
    ASSERT_TRUE(frame_->RemoveChild(movie));
    EXPECT_FALSE(skinui::RunSkinFilters(&msg));
}

TEST_F(BrowserHost, EverySiteIsReleasedWithItsWindow) {
    page_->Navigate(L"http://127.0.0.1:9/pages/again");
    Pump(100);
    ::DestroyWindow(frame_->GetHWND());
    frame_.reset();
    Pump(100);
    EXPECT_EQ(skinui::OleSite::LiveCount(), 0);
    // A control that never had a window releases nothing and does not fail.
    {
        CJOVBrowserWnd lone;
        lone.Navigate(L"http://127.0.0.1:9/pages/none");
        EXPECT_FALSE(lone.HasBrowser());
    }
    EXPECT_EQ(skinui::OleSite::LiveCount(), 0);
}

}  // namespace

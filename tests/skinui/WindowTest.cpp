// The window and control layer under Wine: the gallery built from its skin
// archive and from a resource, layout read back from the windows, button
// state frames, modal dialogs, progress animation and notifications, GIF
// timing, edit filtering, pane scrolling, the slide animation, maximising
// by double click, bad skin input and the control factory.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "GalleryWindows.h"
#include "JOVBuiltinControls.h"
#include "JOVButton.h"
#include "JOVControlFactory.h"
#include "JOVDraw.h"
#include "JOVEdit.h"
#include "JOVGif.h"
#include "JOVPane.h"
#include "JOVProgressBar.h"
#include "JOVSkinManager.h"
#include "JOVStatic.h"
#include "TempDir.h"
#include "win/Holders.h"
#include "win/SkinNameProp.h"

namespace {

using gallery::CGalleryFrame;

// The gallery frame that also records the notification codes of WM_COMMAND.
class RecordingFrame : public CGalleryFrame {
public:
    // Only the WM_COMMAND notification codes are recorded. Every message still goes to the gallery
    // frame unchanged.
    RecordingFrame() : CGalleryFrame(false) {}
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_COMMAND) {
            // HIWORD of wParam is the notification code. The control id in the low word is
            // dropped.
            codes.push_back(HIWORD(wParam));
        }
        return CGalleryFrame::HandleMessage(msg, wParam, lParam);
    }
    std::vector<int> codes;
};

// Dispatches everything already queued and returns as soon as the queue is empty, without waiting.
// Posted notifications and pending paints are therefore handled before the test checks them.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// GetWindowRect gives screen coordinates. Mapping the two corner points from the screen (null)
// into the parent gives the child's rectangle in the parent's client coordinates.
RECT ClientRectOf(HWND child, HWND parent) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Each test loads a skin first, from the archive or from a resource, and may then create the
// gallery frame from ROOT/MAIN. The windows and the manager are released in TearDown.
class GalleryTest : public ::testing::Test {
protected:
    void LoadFromArchive() {
        // The archive is copied into the fresh temporary directory under the file name the config
        // gives below. The manager finds it through the program directory, which is set with a
        // trailing separator.
        std::filesystem::copy_file(NORVIX_GALLERY_ARCHIVE, dir_.Path() / "Skin_Gallery.dll");
        manager_ = std::make_unique<CJOVSkinManager>(::GetModuleHandleW(nullptr));
        manager_->SetProgramDirectory(dir_.WideWithSeparator());
        JOVSkinConfig config;
        config.skinDir = L"gallery";
        config.skinFile = L"newui.xml";
        config.source = SKIN_SOURCE_ARCHIVE_FILE;
        config.archiveFile = L"Skin_Gallery.dll";
        ASSERT_TRUE(manager_->LoadSkin(config));
    }
    void LoadFromResource() {
        // The module handle of the test executable itself, so resource 133 is looked up in the
        // test binary.
        manager_ = std::make_unique<CJOVSkinManager>(::GetModuleHandleW(nullptr));
        JOVSkinConfig config;
        config.skinDir = L"gallery";
        config.skinFile = L"newui.xml";
        config.source = SKIN_SOURCE_RESOURCE;
        config.resourceId = 133;
        ASSERT_TRUE(manager_->LoadSkin(config));
    }
    void CreateFrame() {
        frame_ = std::make_unique<RecordingFrame>();
        // The function table is handed over before Create, so controls created with the frame can
        // reach it.
        frame_->SetFunctionControl(&functions_);
        ASSERT_NE(frame_->Create(nullptr, manager_->FindElement(L"ROOT/MAIN")), nullptr);
        ::ShowWindow(frame_->GetHWND(), SW_SHOWNOACTIVATE);
        ::UpdateWindow(frame_->GetHWND());
        // The frame is shown without activation, so it does not take the focus. Pumping delivers
        // the messages the creation and the first paint left queued.
        Pump();
    }
    void TearDown() override {
        // The frame goes before the manager it was built from. The process-wide function-control
        // instance is cleared, because PaneClickRunsTheFunctionTable points it at this fixture's
        // functions_, which dies with the fixture.
        frame_.reset();
        CJOVFunctionControl::SetInstance(nullptr);
        manager_.reset();
    }
    template <typename T>
    T* Find(const wchar_t* path) {
        // dynamic_cast gives null both for a missing path and for a control of another class. The
        // failure is recorded but null is still returned, so callers assert on it.
        auto* wnd = dynamic_cast<T*>(frame_->FindChild(path));
        EXPECT_NE(wnd, nullptr) << "no control at the path";
        return wnd;
    }

    // Members are destroyed in reverse order, so the temporary directory with the copied archive
    // goes last, after the frame and the manager.
    skinui::test::TempDir dir_;
    std::unique_ptr<CJOVSkinManager> manager_;
    gallery::CGalleryFunctions functions_;
    std::unique_ptr<RecordingFrame> frame_;
};

TEST_F(GalleryTest, BuiltFromArchiveWithLayoutAndNames) {
    LoadFromArchive();
    CreateFrame();
    const HWND frame = frame_->GetHWND();
    RECT client{};
    ::GetClientRect(frame, &client);
    // The MAIN element's SIZE gives a 720 × 560 client area.
    EXPECT_EQ(client.right, 720);
    EXPECT_EQ(client.bottom, 560);
    const struct {
        const wchar_t* path;
        RECT expected;
    } cases[] = {
        {L"BTN_NORMAL", {20, 52, 120, 82}},
        {L"BUTTON_CLOSE", {680, 10, 708, 34}},    // right margin with width
        {L"STATIC_STATUS", {20, 526, 700, 546}},  // left, right and bottom margins
        {L"PANE_SCROLL", {370, 324, 690, 474}},
        {L"PANE_SCROLL/BTN_PANE", {380, 396, 500, 424}},  // laid out inside the pane
    };
    // Each path is resolved from the frame, and the child's rectangle is compared in the frame's
    // client coordinates, even for the button inside the pane.
    for (const auto& c : cases) {
        CJOVWnd* wnd = frame_->FindChild(c.path);
        ASSERT_NE(wnd, nullptr);
        const RECT r = ClientRectOf(wnd->GetHWND(), frame);
        EXPECT_TRUE(::EqualRect(&r, &c.expected))
            << "at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
    }
    // Every engine window carries its element name for tools in other processes.
    EXPECT_EQ(win::GetSkinNameProp(frame), L"MAIN");
    // Child controls carry their own element's name, not the frame's.
    EXPECT_EQ(win::GetSkinNameProp(frame_->FindChild(L"EDIT_ACCOUNT")->GetHWND()), L"EDIT_ACCOUNT");
    // An unknown TYPE creates nothing, its subtree neither; the siblings after it exist.
    EXPECT_EQ(frame_->FindChild(L"SPARKLER"), nullptr);
    // STATIC_STATUS follows the skipped SPARKLER element, yet it is still created.
    EXPECT_NE(frame_->FindChild(L"STATIC_STATUS"), nullptr);
    wchar_t className[64] = {};
    ::GetClassNameW(frame_->FindChild(L"LIST_NODES")->GetHWND(), className, 64);
    EXPECT_STREQ(className, L"CJOVListView");
    const HWND header = reinterpret_cast<HWND>(
        ::SendMessageW(frame_->FindChild(L"LIST_NODES")->GetHWND(), LVM_GETHEADER, 0, 0));
    // The list view's header reports three columns.
    EXPECT_EQ(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
}

TEST_F(GalleryTest, BuiltFromResource) {
    LoadFromResource();
    CreateFrame();
    EXPECT_NE(frame_->FindChild(L"GIF_SPINNER"), nullptr);
    EXPECT_NE(frame_->FindChild(L"PANE_SCROLL/STATIC_ROW5"), nullptr);
    // A path ending in "/" names nothing, as FindElement("ROOT/") does.
    EXPECT_EQ(frame_->FindChild(L"PANE_SCROLL/"), nullptr);
    // The window handle maps back to the same wrapper object the path gives.
    EXPECT_EQ(frame_->FindChildByHandle(frame_->FindChild(L"PANE_SCROLL/BTN_PANE")->GetHWND()),
              frame_->FindChild(L"PANE_SCROLL/BTN_PANE"));
}

TEST_F(GalleryTest, ButtonFramesFollowTheState) {
    LoadFromResource();
    CreateFrame();
    auto* button = Find<CJOVButton>(L"BTN_NORMAL");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->FrameCount(), 4);
    // Frame 0 is the normal state, and the later steps pass through hover 1, pressed 2 and
    // disabled 3.
    EXPECT_EQ(button->CurrentFrame(), 0);
    ::SendMessageW(button->GetHWND(), WM_MOUSEHOVER, 0, 0);
    EXPECT_EQ(button->CurrentFrame(), 1);
    button->SetPressed(true);
    EXPECT_EQ(button->CurrentFrame(), 2);
    ::EnableWindow(button->GetHWND(), FALSE);
    EXPECT_EQ(button->CurrentFrame(), 3);
    ::EnableWindow(button->GetHWND(), TRUE);
    ::SendMessageW(button->GetHWND(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(button->CurrentFrame(), 0);  // leaving clears hover and pressed
    // The hover and leave notifications are posted, not sent, so they reach the frame's recorder
    // only when the queue is pumped.
    Pump();
    // Hover and leave are posted to the parent as WM_COMMAND 0x3E6 / 0x3E7.
    EXPECT_NE(std::find(frame_->codes.begin(), frame_->codes.end(), 0x3E6), frame_->codes.end());
    EXPECT_NE(std::find(frame_->codes.begin(), frame_->codes.end(), 0x3E7), frame_->codes.end());

    auto* toggle = Find<CJOVButton>(L"BTN_TOGGLE");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->FrameCount(), 8);  // automatic count with SELECT
    // Frame 4 is the selected normal state, so the toggle starts out selected, and hovering moves
    // it to 5.
    EXPECT_EQ(toggle->CurrentFrame(), 4);
    ::SendMessageW(toggle->GetHWND(), WM_MOUSEHOVER, 0, 0);
    EXPECT_EQ(toggle->CurrentFrame(), 5);
    // A button created disabled shows frame 3 from the start, with no message sent.
    EXPECT_EQ(Find<CJOVButton>(L"BTN_DISABLED")->CurrentFrame(), 3);
}

TEST_F(GalleryTest, DialogClosesWithThreeOnAnUnhandledClick) {
    LoadFromResource();
    CreateFrame();
    gallery::CGalleryDialog dialog;
    ASSERT_NE(dialog.Create(frame_->GetHWND(), manager_->FindElement(L"ROOT/DLG_ALPHA")), nullptr);
    // ALPHA 235 makes the dialog a layered window whose alpha, read back from the system, is 235.
    EXPECT_EQ(dialog.GetAlpha(), 235);
    EXPECT_TRUE(::GetWindowLongW(dialog.GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(dialog.GetHWND(), nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 235);
    ASSERT_NE(dialog.GetCloseButton(), nullptr);
    CJOVWnd* ok = dialog.FindChild(L"BUTTON_OK");
    ASSERT_NE(ok, nullptr);
    ::PostMessageW(ok->GetHWND(), BM_CLICK, 0, 0);
    // The click is posted, so it is handled inside DoModal's own message loop. A click the dialog
    // does not handle ends the loop with 3, destroys the window and re-enables the owner.
    EXPECT_EQ(dialog.DoModal(), 3);
    EXPECT_FALSE(::IsWindow(dialog.GetHWND()));
    EXPECT_TRUE(::IsWindowEnabled(frame_->GetHWND()));  // the owner is enabled again
}

TEST_F(GalleryTest, OpaqueDialogWithoutAlpha) {
    LoadFromResource();
    CJOVSkinDocument doc;
    ASSERT_TRUE(
        doc.Parse(L"<ROOT><D1 SIZE=\"200,100\" ALPHA=\"256\"/><D2 SIZE=\"200,100\"/></ROOT>"));
    for (const wchar_t* path : {L"ROOT/D1", L"ROOT/D2"}) {
        gallery::CGalleryDialog dialog;
        ASSERT_NE(dialog.Create(nullptr, doc.FindElement(path)), nullptr);
        EXPECT_FALSE(::GetWindowLongW(dialog.GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED);
    }
}

TEST_F(GalleryTest, ProgressAnimatesInStepsAndNotifies) {
    LoadFromResource();
    CreateFrame();
    ::KillTimer(frame_->GetHWND(), 7);  // the gallery's own back-and-forth
    auto* bar = Find<CJOVProgressBar>(L"PROGRESS_MAIN");
    ASSERT_NE(bar, nullptr);
    // Without animation the bar starts from a known 0 at once.
    bar->SetPos(0, false);
    EXPECT_EQ(bar->GetDisplayed(), 0);
    bar->SetPos(50, true);
    std::vector<int> seen;
    // Timer messages are sent directly instead of waited for, so each call is one step. The loop
    // stops at 50, or after 20 ticks if the value never gets there.
    for (int i = 0; i < 20 && (seen.empty() || seen.back() != 50); ++i) {
        ::SendMessageW(bar->GetHWND(), WM_TIMER, CJOVProgressBar::kAnimationTimer, 0);
        seen.push_back(bar->GetDisplayed());
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50}));
    // Ending at 50, which is neither end of the range, leaves the first entry at 0.
    EXPECT_EQ(frame_->notifications[0], 0);
    // SetPos returns the clamped value, so 150 becomes 100.
    EXPECT_EQ(bar->SetPos(150, true), 100);
    for (int i = 0; i < 20 && bar->GetDisplayed() != 100; ++i) {
        ::SendMessageW(bar->GetHWND(), WM_TIMER, CJOVProgressBar::kAnimationTimer, 0);
    }
    EXPECT_EQ(frame_->notifications[0], 1);  // 0x1001 at the maximum
    bar->SetPos(0, true);
    for (int i = 0; i < 20 && bar->GetDisplayed() != 0; ++i) {
        ::SendMessageW(bar->GetHWND(), WM_TIMER, CJOVProgressBar::kAnimationTimer, 0);
    }
    EXPECT_EQ(frame_->notifications[1], 1);  // 0x1002 at the minimum
    // A bar with ANIMATION false takes a new value at once.
    auto* stretched = Find<CJOVProgressBar>(L"PROGRESS_STRETCH");
    stretched->SetPos(20, true);
    // Asked to animate, this bar still takes 20 at once, without any tick.
    EXPECT_EQ(stretched->GetDisplayed(), 20);
}

TEST_F(GalleryTest, GifFramesAndDelays) {
    LoadFromResource();
    CreateFrame();
    auto* gif = Find<CJOVGif>(L"GIF_SPINNER");
    ASSERT_NE(gif, nullptr);
    // The spinner GIF has eight frames.
    EXPECT_EQ(gif->GetFrameCount(), 8u);
    ::InvalidateRect(gif->GetHWND(), nullptr, FALSE);
    ::UpdateWindow(gif->GetHWND());
    // The interval is taken when a frame is painted, so the repaint forced just above must run
    // before it is read.
    EXPECT_EQ(gif->GetLastInterval(), 80u);  // delay 8 hundredths
    // The cases fit a floor of 66 ms: delays of 5 and 0 hundredths both give 66, while 8 and 10
    // give 80 and 100.
    EXPECT_EQ(CJOVGif::IntervalForDelay(5), 66u);
    EXPECT_EQ(CJOVGif::IntervalForDelay(10), 100u);
    EXPECT_EQ(CJOVGif::IntervalForDelay(0), 66u);
}

TEST_F(GalleryTest, EditRefusesCharactersByItsRules) {
    LoadFromResource();
    CreateFrame();
    auto* edit = Find<CJOVEdit>(L"EDIT_ACCOUNT");
    ASSERT_NE(edit, nullptr);
    // The caret is then put at the end of the text, so each typed character is appended.
    ASSERT_EQ(edit->GetText(), L"abc123");
    const HWND wnd = edit->GetHWND();
    ::SendMessageW(wnd, EM_SETSEL, 6, 6);
    ::SendMessageW(wnd, WM_CHAR, L'x', 0);  // six characters already
    EXPECT_EQ(edit->GetText(), L"abc123");
    ::SendMessageW(wnd, WM_CHAR, 8, 0);  // backspace always passes
    EXPECT_EQ(edit->GetText(), L"abc12");
    ::SendMessageW(wnd, WM_CHAR, L'中', 0);
    ::SendMessageW(wnd, WM_CHAR, L' ', 0);
    // With only five characters the length limit is not reached, so '中' and the space are refused
    // by the character rules themselves, while 'Z' is accepted.
    EXPECT_EQ(edit->GetText(), L"abc12");
    ::SendMessageW(wnd, WM_CHAR, L'Z', 0);
    EXPECT_EQ(edit->GetText(), L"abc12Z");
    // The password edit hides its text; the account edit does not.
    EXPECT_TRUE(::GetWindowLongW(frame_->FindChild(L"EDIT_PASSWORD")->GetHWND(), GWL_STYLE) &
                ES_PASSWORD);
    EXPECT_FALSE(::GetWindowLongW(wnd, GWL_STYLE) & ES_PASSWORD);
}

TEST_F(GalleryTest, PaneScrollsByWheelStepsAndStopsAtTheEnd) {
    LoadFromResource();
    CreateFrame();
    auto* pane = Find<CJOVPane>(L"PANE_SCROLL");
    ASSERT_NE(pane, nullptr);
    // The pane's children reach 242 pixels of content. The pane is 150 high, so the largest scroll
    // is 92.
    EXPECT_EQ(pane->GetContentHeight(), 242);
    const HWND row = pane->FindChild(L"STATIC_ROW1")->GetHWND();
    // The wheel delta sits in the high word. A negative delta is a turn towards the user and
    // scrolls down.
    const WPARAM down = MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA));
    ::SendMessageW(pane->GetHWND(), WM_MOUSEWHEEL, down, 0);
    EXPECT_EQ(pane->GetScrollY(), 25);
    // STATIC_ROW1 sits at 8 in the content, so one step of 25 moves it to -17 in the pane.
    EXPECT_EQ(ClientRectOf(row, pane->GetHWND()).top, 8 - 25);
    for (int i = 0; i < 10; ++i) {
        ::SendMessageW(pane->GetHWND(), WM_MOUSEWHEEL, down, 0);
    }
    // Ten more steps would reach 275 but are clamped at 242 - 150 = 92. One step up then gives 67.
    EXPECT_EQ(pane->GetScrollY(), 242 - 150);
    ::SendMessageW(pane->GetHWND(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(pane->GetScrollY(), 242 - 150 - 25);
}

// Each tick moves a pane by its extent divided by a counter that starts at 2,
// so the move slows down; each axis stops at its target.
std::vector<POINT> ExpectedSlide(POINT from, POINT to, int width, int height) {
    std::vector<POINT> steps;
    // Each step is at least 1, so a small extent still makes progress. The position is clamped at
    // the target, so it never overshoots.
    auto axis = [](LONG pos, LONG target, int extent, int counter) {
        const LONG step = std::max(1, extent / counter);
        return pos < target ? std::min(pos + step, target) : std::max(pos - step, target);
    };
    // For x from 370 to 20 with width 320: steps of 160, 106 and 80 give 210, 104 and 24, and the
    // fourth step of 64 is clamped to 20. Meanwhile y, with steps from 150, keeps moving until it
    // too arrives.
    for (int counter = 2; from.x != to.x || from.y != to.y; ++counter) {
        from = {axis(from.x, to.x, width, counter), axis(from.y, to.y, height, counter)};
        steps.push_back(from);
    }
    return steps;
}

TEST_F(GalleryTest, PaneSlidesInDeceleratingStepsAndStopsItsTimer) {
    LoadFromResource();
    CreateFrame();
    auto* pane = Find<CJOVPane>(L"PANE_SCROLL");
    ASSERT_NE(pane, nullptr);
    const HWND wnd = pane->GetHWND();
    const RECT start = ClientRectOf(wnd, frame_->GetHWND());
    ASSERT_EQ(start.left, 370);
    ASSERT_EQ(start.top, 324);
    const POINT target{20, 40};
    // SlideTo only starts the pane's timer. The moves happen as its WM_TIMER messages are
    // dispatched below.
    pane->SlideTo(target.x, target.y);

    // Record the position after every tick of the pane's timer.
    std::vector<POINT> seen;
    MSG msg;
    // Real queued messages are used here, not sent ones, so the pane's own timer drives the slide.
    // The loop stops at the target, or at 200 ticks.
    while (seen.size() < 200 && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        // The position is read after the dispatch, so each entry shows the state once that tick's
        // move is done.
        if (msg.hwnd == wnd && msg.message == WM_TIMER && msg.wParam == 1) {
            const RECT r = ClientRectOf(wnd, frame_->GetHWND());
            seen.push_back({r.left, r.top});
            if (r.left == target.x && r.top == target.y) {
                break;
            }
        }
    }
    const std::vector<POINT> expected = ExpectedSlide({370, 324}, target, 320, 150);
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].x, expected[i].x) << "tick " << i;
        EXPECT_EQ(seen[i].y, expected[i].y) << "tick " << i;
    }
    // Size unchanged, and the timer is gone once both axes arrived.
    const RECT end = ClientRectOf(wnd, frame_->GetHWND());
    EXPECT_EQ(end.right - end.left, 320);
    EXPECT_EQ(end.bottom - end.top, 150);
    // KillTimer fails when no timer with id 1 exists, which shows the pane stopped its timer
    // itself.
    EXPECT_FALSE(::KillTimer(wnd, 1));
}

bool CornerInRegion(HWND wnd) {
    // An empty region is created only as the buffer GetWindowRgn copies into.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // ERROR means the window has no region at all. The corner is then counted as outside.
    const bool hasRegion = ::GetWindowRgn(wnd, region) != ERROR;
    const bool inside = hasRegion && ::PtInRegion(region, 0, 0);
    ::DeleteObject(region);
    return inside;
}

TEST_F(GalleryTest, DoubleClickOnAResizableFrameTogglesMaximised) {
    LoadFromResource();
    CreateFrame();
    const HWND wnd = frame_->GetHWND();
    RECT before{};
    ::GetWindowRect(wnd, &before);
    ASSERT_FALSE(::IsZoomed(wnd));

    ::SendMessageW(wnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(300, 10));
    Pump();
    EXPECT_TRUE(::IsZoomed(wnd));
    RECT zoomed{};
    ::GetWindowRect(wnd, &zoomed);
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Maximised, the window covers at least the work area.
    EXPECT_GE(zoomed.right - zoomed.left, work.right - work.left);
    EXPECT_GE(zoomed.bottom - zoomed.top, work.bottom - work.top);
    // Maximised, the corners are not rounded: the region holds (0, 0).
    EXPECT_TRUE(CornerInRegion(wnd));

    ::SendMessageW(wnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(300, 10));
    Pump();
    EXPECT_FALSE(::IsZoomed(wnd));
    RECT after{};
    ::GetWindowRect(wnd, &after);
    // The second double click restores exactly the rectangle the window had before.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_FALSE(CornerInRegion(wnd));  // rounded again
}

TEST_F(GalleryTest, PaneClickRunsTheFunctionTable) {
    LoadFromResource();
    // The instance is set before the frame is created, and the table is read from ROOT/FUNCDEFINE
    // with the given directory as its base.
    CJOVFunctionControl::SetInstance(&functions_);
    ASSERT_TRUE(CJOVFunctionControl::LoadFunctions(manager_->FindElement(L"ROOT/FUNCDEFINE"),
                                                   L"C:\\gallery\\"));
    CreateFrame();
    CJOVWnd* button = frame_->FindChild(L"PANE_SCROLL/BTN_PANE");
    ASSERT_NE(button, nullptr);
    ::SendMessageW(button->GetHWND(), BM_CLICK, 0, 0);
    // The click's command is handled once the queue is pumped, and the function table then records
    // the function it ran.
    Pump();
    EXPECT_EQ(functions_.lastExecuted, L"gallery_pane_button");
    EXPECT_EQ(functions_.GetFunctions()[0].url, L"file:///C:\\gallery\\help.htm");
}

TEST_F(GalleryTest, BadSkinInputCreatesWhatItCan) {
    LoadFromResource();
    CreateFrame();
    // A font index beyond the table, a missing picture and absurd sizes.
    EXPECT_NE(frame_->FindChild(L"STATIC_BADFONT"), nullptr);
    // A button whose picture is missing is still a real window.
    EXPECT_NE(frame_->FindChild(L"BTN_MISSING")->GetHWND(), nullptr);
    CJOVWnd* absurd = frame_->FindChild(L"STATIC_ABSURD");
    ASSERT_NE(absurd, nullptr);
    RECT r{};
    ::GetWindowRect(absurd->GetHWND(), &r);
    // An absurd SIZE is clamped, so the window is no wider than kMaxSkinCoordinate.
    EXPECT_LE(r.right - r.left, skinui::kMaxSkinCoordinate);
    // Painting everything, the broken controls included, must not fail.
    ::RedrawWindow(frame_->GetHWND(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    // Windows from no element, and an element with nothing usable.
    RecordingFrame empty;
    // With no element at all, Create still makes a window.
    EXPECT_EQ(empty.Create(nullptr, nullptr) != nullptr, true);
    CJOVSkinDocument doc;
    ASSERT_TRUE(
        doc.Parse(L"<ROOT><W SIZE=\"-5,999999999\" BGFILE=\"nothing.png\">"
                  L"<A TYPE=\"button\" BGCOUNT=\"-3\" TITLE_FONT=\"-7\"/>"
                  L"<B TYPE=\"PROGRESS\" MINVALUE=\"50\" MAXVALUE=\"10\" VALUE=\"99\"/>"
                  L"<C TYPE=\"STATICGIF\" BGFILE=\"framebg.png\"/>"
                  L"<E TYPE=\"edit\" GRID=\"900,900,900,900\"/>"
                  L"</W></ROOT>"));
    RecordingFrame odd;
    // A negative width, a huge height, a missing background, a negative frame count and font
    // index, an inverted range, a still picture as a GIF and an oversized grid must all still
    // produce a frame.
    ASSERT_NE(odd.Create(nullptr, doc.FindElement(L"ROOT/W")), nullptr);
    ::ShowWindow(odd.GetHWND(), SW_SHOWNOACTIVATE);
    ::RedrawWindow(odd.GetHWND(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    auto* bar = dynamic_cast<CJOVProgressBar*>(odd.FindChild(L"B"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetDisplayed(), 50);  // an inverted range collapses to its minimum
    auto* gif = dynamic_cast<CJOVGif*>(odd.FindChild(L"C"));
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->GetFrameCount(), 1u);  // a still picture: no animation
}

// Two control classes of an application: a new type and a replacement
// for the built-in button.
class MeterControl : public CJOVStatic {};
// The empty body keeps the base's behaviour. The distinct class lets dynamic_cast tell the
// application's button from the built-in one.
class AppButton : public CJOVButton {};

TEST_F(GalleryTest, FactoryCreatesApplicationTypesFirstAndSkipsUnknownOnes) {
    LoadFromResource();
    CJOVSkinDocument doc;
    ASSERT_TRUE(
        doc.Parse(L"<ROOT><W SIZE=\"300,200\">"
                  L"<M TYPE=\"meter\" SIZE=\"50,20\"/>"
                  L"<B TYPE=\"BUTTON\" SIZE=\"50,20\" POSITION=\"0,30,0,0\"/>"
                  L"<S TYPE=\"static\" SIZE=\"50,20\" POSITION=\"0,60,0,0\"/>"
                  L"<U TYPE=\"SPARKLER\" SIZE=\"10,10\"><UB TYPE=\"button\"/></U>"
                  L"<P TYPE=\"child\" SIZE=\"100,100\" POSITION=\"100,0,0,0\">"
                  L"<PM TYPE=\"Meter\" SIZE=\"50,20\"/></P>"
                  L"</W></ROOT>"));
    enum class Made { None, Meter, AppButton, Button, Static };
    // Derived classes are checked before their bases: MeterControl is a CJOVStatic and AppButton a
    // CJOVButton, so the other order would report them as the built-in types.
    auto made = [](CJOVWnd* wnd) {
        if (!wnd) return Made::None;
        EXPECT_NE(wnd->GetHWND(), nullptr);
        if (dynamic_cast<MeterControl*>(wnd)) return Made::Meter;
        if (dynamic_cast<AppButton*>(wnd)) return Made::AppButton;
        if (dynamic_cast<CJOVButton*>(wnd)) return Made::Button;
        if (dynamic_cast<CJOVStatic*>(wnd)) return Made::Static;
        return Made::None;
    };
    struct Expected {
        const wchar_t* path;
        Made made;
    };
    // Each path is resolved from the given frame and compared with the kind of control it should
    // hold.
    auto check = [&](CJOVWnd& frame, std::initializer_list<Expected> cases) {
        for (const Expected& c : cases) {
            EXPECT_EQ(made(frame.FindChild(c.path)), c.made) << "at " << c.path;
        }
    };

    // The application's own factory: a new type (names ignore case, panes
    // create with their parent's factory) and a built-in name taken over;
    // the rest falls back to the built-in types, unknown types make nothing.
    CJOVControlFactory app(&skinui::BuiltinControls());
    // Type names match in any case, so "METER" serves both TYPE "meter" and "Meter", and "button"
    // takes over TYPE "BUTTON".
    app.Register<MeterControl>(L"METER");
    app.Register<AppButton>(L"button");
    {
        RecordingFrame frame;
        frame.SetControlFactory(&app);
        ASSERT_NE(frame.Create(nullptr, doc.FindElement(L"ROOT/W")), nullptr);
        // U has an unknown TYPE, so neither it nor its child UB is created. The pane P builds PM
        // with the same application factory.
        check(frame, {{L"M", Made::Meter},
                      {L"B", Made::AppButton},
                      {L"S", Made::Static},
                      {L"U", Made::None},
                      {L"U/UB", Made::None},
                      {L"P/PM", Made::Meter}});
    }

    // Unregistered again, the names are what they were before.
    EXPECT_TRUE(app.Unregister(L"Meter"));
    EXPECT_TRUE(app.Unregister(L"BUTTON"));
    // The name was already removed by the call with "Meter", so a second removal, in any case,
    // reports false.
    EXPECT_FALSE(app.Unregister(L"meter"));
    {
        RecordingFrame frame;
        frame.SetControlFactory(&app);
        ASSERT_NE(frame.Create(nullptr, doc.FindElement(L"ROOT/W")), nullptr);
        // With both names removed, "meter" has no built-in type and makes nothing, while "BUTTON"
        // is the built-in button again.
        check(frame, {{L"M", Made::None}, {L"B", Made::Button}, {L"P/PM", Made::None}});
    }

    // Registered on the process's factory, a type reaches every frame and
    // dialog that was given no factory of its own.
    skinui::DefaultControlFactory().Register<MeterControl>(L"meter");
    {
        RecordingFrame frame;
        ASSERT_NE(frame.Create(nullptr, doc.FindElement(L"ROOT/W")), nullptr);
        check(frame, {{L"M", Made::Meter}, {L"B", Made::Button}, {L"P/PM", Made::Meter}});
    }
    // The registration is removed from the process-wide factory, so later tests and frames do not
    // inherit the type.
    EXPECT_TRUE(skinui::DefaultControlFactory().Unregister(L"meter"));
}

// Classes registered by element name, whatever the element's TYPE: a
// window that makes its children by name asks the factory for them, and a
// creator may look at the element or answer null to leave it to its TYPE.
TEST(ControlFactoryNames, FindsByNameIgnoringCaseWithFallbackAndReplacement) {
    CJOVSkinDocument doc;
    ASSERT_TRUE(
        doc.Parse(L"<ROOT><STRIP KIND=\"meter\"/><Strip KIND=\"other\"/>"
                  L"<GAUGE/><PLAIN/></ROOT>"));
    // base falls back to the built-in controls, and app falls back to base, so a lookup goes app,
    // then base, then the built-ins.
    CJOVControlFactory base(&skinui::BuiltinControls());
    base.RegisterName(L"GAUGE", [](const CJOVSkinElement&) {
        return std::unique_ptr<CJOVWnd>(std::make_unique<MeterControl>());
    });
    CJOVControlFactory app(&base);
    // The creator looks at the element's KIND and returns null for anything but "meter", leaving
    // the element to its TYPE.
    app.RegisterName(L"strip", [](const CJOVSkinElement& element) -> std::unique_ptr<CJOVWnd> {
        if (element.GetString(L"KIND") == L"meter") {
            return std::make_unique<MeterControl>();
        }
        return nullptr;
    });
    enum class Made { NoName, Null, Meter, AppButton };
    auto made = [&](const CJOVSkinElement* element) {
        // FindByName returns the creator for the name, or null when no factory in the chain has
        // one.
        const CJOVControlFactory::ElementCreator* creator = app.FindByName(element->GetName());
        if (!creator) return Made::NoName;
        std::unique_ptr<CJOVWnd> wnd = (*creator)(*element);
        if (!wnd) return Made::Null;
        if (dynamic_cast<AppButton*>(wnd.get())) return Made::AppButton;
        return dynamic_cast<MeterControl*>(wnd.get()) ? Made::Meter : Made::Null;
    };
    // The root's children in order.
    auto check = [&](std::initializer_list<Made> expected) {
        // The root's children are walked in document order and compared with the expected list one
        // by one.
        const CJOVSkinElement* element = doc.FindElement(L"ROOT")->GetFirstChild();
        int i = 0;
        for (Made m : expected) {
            ASSERT_NE(element, nullptr) << i;
            EXPECT_EQ(made(element), m) << i;
            element = element->GetNextSibling();
            ++i;
        }
    };
    check({Made::Meter,     // STRIP: the name ignores case
           Made::Null,      // Strip: the creator's own answer for its element
           Made::Meter,     // GAUGE: from the fallback
           Made::NoName});  // PLAIN: nothing registered
    // Names are not types: the type registry does not answer them.
    EXPECT_EQ(app.Find(L"GAUGE"), nullptr);
    // "button" is a type name, and type names are not looked up as element names.
    EXPECT_EQ(app.FindByName(L"button"), nullptr);
    // A later registration of a name replaces the earlier one.
    app.RegisterName(L"Gauge", [](const CJOVSkinElement&) {
        return std::unique_ptr<CJOVWnd>(std::make_unique<AppButton>());
    });
    check({Made::Meter, Made::Null, Made::AppButton, Made::NoName});
}

// A frame with a picture of its own (as the updater's splash): it lies over
// the skin's BGCOLOR and is part of the background children borrow.
class PictureFrame : public CJOVFrameWnd {
public:
    // Only the children are created, so the static S exists for the background request below.
    void OnCreate() override { CreateChildren(); }

protected:
    void PaintOverBackground(HDC dc, const RECT& client) override {
        // The green fill is painted after the red BGCOLOR, so a correct background shows green
        // where it overlaps.
        skinui::FillColor(dc, client, 0xFF00C000);
    }
};

TEST_F(GalleryTest, FramePictureLiesBetweenBackgroundAndChildren) {
    LoadFromResource();
    CJOVSkinDocument doc;
    ASSERT_TRUE(
        doc.Parse(L"<ROOT><W SIZE=\"120,80\" BGCOLOR=\"#FFFF0000\">"
                  L"<S TYPE=\"static\" SIZE=\"20,20\" POSITION=\"10,10,0,0\"/></W></ROOT>"));
    PictureFrame frame;
    ASSERT_NE(frame.Create(nullptr, doc.FindElement(L"ROOT/W")), nullptr);
    ::ShowWindow(frame.GetHWND(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(frame.GetHWND());
    CJOVWnd* child = frame.FindChild(L"S");
    ASSERT_NE(child, nullptr);
    // A screen DC serves only to make a compatible 20 × 20 buffer that the frame can paint into.
    const win::WindowDC screen(nullptr);
    skinui::PaintBuffer lent(screen.Get(), 20, 20);
    ASSERT_TRUE(lent.Valid());
    // The message asks the frame to paint the part of its background behind the child into the
    // lent DC, and it answers 1.
    EXPECT_EQ(::SendMessageW(frame.GetHWND(), WM_JOV_PARENT_BACKGROUND,
                             reinterpret_cast<WPARAM>(lent.Get()),
                             reinterpret_cast<LPARAM>(child->GetHWND())),
              1);
    // GetPixel returns a COLORREF in 0x00BBGGRR order, and RGB(0, 0xC0, 0) is the frame picture's
    // green, not the red BGCOLOR.
    EXPECT_EQ(::GetPixel(lent.Get(), 5, 5), RGB(0, 0xC0, 0));
}

// A button whose creation hook records what exists when it runs.
class HookedButton : public CJOVButton {
public:
    void OnCreate() override {
        hookRan = true;
        // hwnd_ is the base's window handle. It being a live window proves the hook runs after the
        // window was made.
        windowExisted = hwnd_ != nullptr && ::IsWindow(hwnd_);
        wchar_t text[32] = {};
        ::GetWindowTextW(hwnd_, text, 32);
        textAtHook = text;
    }
    bool hookRan = false;
    bool windowExisted = false;
    std::wstring textAtHook;
};

TEST_F(GalleryTest, ButtonCreationHookRunsAfterTheBaseCreation) {
    LoadFromResource();
    CJOVSkinDocument doc;
    ASSERT_TRUE(
        doc.Parse(L"<ROOT><W SIZE=\"200,100\"><B TYPE=\"button\" SIZE=\"60,20\" "
                  L"POSITION=\"10,10,0,0\" TITLE=\"确定\"/></W></ROOT>"));
    CJOVControlFactory app(&skinui::BuiltinControls());
    // Registered under "button", the hooked class replaces the built-in button for this factory
    // only.
    app.Register<HookedButton>(L"button");
    RecordingFrame frame;
    frame.SetControlFactory(&app);
    ASSERT_NE(frame.Create(nullptr, doc.FindElement(L"ROOT/W")), nullptr);
    auto* button = dynamic_cast<HookedButton*>(frame.FindChild(L"B"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->hookRan);
    EXPECT_TRUE(button->windowExisted);
    // The window text already holds the TITLE when the hook runs, so the hook sees the finished
    // system button.
    EXPECT_EQ(button->textAtHook, L"确定");  // the system button's creation has run
}

TEST_F(GalleryTest, PaneTakesTheFocusOnlyForMousePressesOnItsChildren) {
    LoadFromResource();
    CreateFrame();
    auto* pane = Find<CJOVPane>(L"PANE_SCROLL");
    ASSERT_NE(pane, nullptr);
    const HWND edit = frame_->FindChild(L"EDIT_ACCOUNT")->GetHWND();
    const HWND child = pane->FindChild(L"BTN_PANE")->GetHWND();
    const struct {
        UINT event;
        bool takesFocus;
    } cases[] = {
        {WM_CREATE, false},     {WM_DESTROY, false},    {WM_LBUTTONDOWN, true},
        {WM_RBUTTONDOWN, true}, {WM_MBUTTONDOWN, true}, {WM_XBUTTONDOWN, true},
        {WM_MOUSEMOVE, false},
    };
    for (const auto& c : cases) {
        ::SetFocus(edit);
        ASSERT_EQ(::GetFocus(), edit);
        // For WM_CREATE and WM_DESTROY, lParam of WM_PARENTNOTIFY is the child's handle. For mouse
        // presses it holds the press's coordinates.
        const LPARAM arg = (c.event == WM_CREATE || c.event == WM_DESTROY)
                               ? reinterpret_cast<LPARAM>(child)
                               : MAKELPARAM(5, 5);
        ::SendMessageW(pane->GetHWND(), WM_PARENTNOTIFY, MAKEWPARAM(c.event, 0), arg);
        // Focus is put back on the edit before each case, so only a press can move it to the pane.
        // Create, destroy and mouse moves leave it alone.
        EXPECT_EQ(::GetFocus() == pane->GetHWND(), c.takesFocus) << std::hex << c.event;
    }
}

TEST_F(GalleryTest, ControlsPlacedByCodeKeepTheirPlaceWhenThePaneLaysOut) {
    LoadFromResource();
    CreateFrame();
    auto* pane = Find<CJOVPane>(L"PANE_SCROLL");
    ASSERT_NE(pane, nullptr);
    CJOVWnd* moved = pane->FindChild(L"STATIC_ROW2");
    CJOVWnd* untouched = pane->FindChild(L"STATIC_ROW1");
    const RECT before = ClientRectOf(untouched->GetHWND(), pane->GetHWND());
    // Controls placed only by the skin layout start out not placed by code.
    EXPECT_FALSE(moved->IsPlacedByCode());
    EXPECT_FALSE(untouched->IsPlacedByCode());  // laid out by the pane only
    ::SetWindowPos(moved->GetHWND(), nullptr, 150, 90, 120, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    // A move through SetWindowPos marks the control as placed by code.
    EXPECT_TRUE(moved->IsPlacedByCode());
    // Showing and hiding is no placement.
    ::ShowWindow(untouched->GetHWND(), SW_HIDE);
    ::ShowWindow(untouched->GetHWND(), SW_SHOW);
    EXPECT_FALSE(untouched->IsPlacedByCode());
    // The pane lays out again (a size change): the moved control stays.
    RECT r{};
    ::GetClientRect(pane->GetHWND(), &r);
    ::SendMessageW(pane->GetHWND(), WM_SIZE, 0, MAKELPARAM(r.right, r.bottom));
    // A WM_SIZE with the current size makes the pane lay out again without changing its size. The
    // moved control keeps its 150, 90, 120 × 30 place.
    const RECT after = ClientRectOf(moved->GetHWND(), pane->GetHWND());
    EXPECT_EQ(std::vector<LONG>({after.left, after.top, after.right, after.bottom}),
              std::vector<LONG>({150, 90, 270, 120}));
    const RECT still = ClientRectOf(untouched->GetHWND(), pane->GetHWND());
    EXPECT_EQ(still.top, before.top);
    // Handed back, it follows the layout again.
    moved->SetPlacedByCode(false);
    ::SendMessageW(pane->GetHWND(), WM_SIZE, 0, MAKELPARAM(r.right, r.bottom));
    // Once handed back, the control returns to its skin position, with left 10.
    EXPECT_EQ(ClientRectOf(moved->GetHWND(), pane->GetHWND()).left, 10);
    EXPECT_FALSE(moved->IsPlacedByCode());
}

TEST_F(GalleryTest, ADispatchObserverThatThrowsLeavesTheWindowRunning) {
    LoadFromArchive();
    CreateFrame();
    // The lambda captures nothing, so it counts through a static, which is reset because it would
    // otherwise keep its value between runs.
    static int leaves = 0;
    leaves = 0;
    skinui::SetDispatchObserver(nullptr, [] {
        ++leaves;
        throw std::runtime_error("observer");
    });
    ::SendMessageW(frame_->GetHWND(), WM_NULL, 0, 0);
    // The observer is removed before the checks, so no later message runs the throwing lambda.
    skinui::SetDispatchObserver(nullptr, nullptr);
    EXPECT_GT(leaves, 0);
    EXPECT_TRUE(::IsWindow(frame_->GetHWND()));
}

}  // namespace

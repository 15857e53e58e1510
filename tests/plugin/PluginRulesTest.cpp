// The overlay's texts and arithmetic, the re-entry gate, the frame layout and
// the crash dump names.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FrameLayout.h"
#include "OverlayModel.h"
#include "ReentryGate.h"

namespace {

using namespace plugin;

// Each message type from 1 to 15 maps to a fixed text and overlay action; the rows for 0, 16 and
// -1 check that any type outside that range gives an empty text and OverlayAction::None.
TEST(Overlay, MessagesAndActions) {
    const struct {
        int type;
        const wchar_t* text;
        OverlayAction action;
    } cases[] = {
        {1, L"正在申请rada，请稍等...", OverlayAction::Start},
        {2, L"申请rada成功！", OverlayAction::Complete},
        {3, L"申请rada失败", OverlayAction::Fail},
        {4, L"正在终止rada，请稍等...", OverlayAction::Start},
        {5, L"终止rada成功！", OverlayAction::Complete},
        {6, L"终止rada失败", OverlayAction::Fail},
        {7, L"正在预约终止提速，请稍等...", OverlayAction::Start},
        {8, L"正在取消预约终止提速，请稍等...", OverlayAction::Start},
        {9, L"正在检测提速状态，请稍等...", OverlayAction::Start},
        {10, L"预约终止提速成功！", OverlayAction::Complete},
        {11, L"取消预约终止提速成功！", OverlayAction::Complete},
        {12, L"服务器正在维护，请稍等...", OverlayAction::ResetFail},
        {13, L"服务器繁忙，请稍后重试...", OverlayAction::ResetFail},
        {14, L"正在加载数据，请稍等...", OverlayAction::ResetAnimate},
        {15, L"加载数据失败", OverlayAction::ResetFail},
        {0, L"", OverlayAction::None},
        {16, L"", OverlayAction::None},
        {-1, L"", OverlayAction::None},
    };
    for (const auto& c : cases) {
        const OverlayMessage m = OverlayMessageFor(c.type);
        EXPECT_EQ(std::wstring(m.text), c.text) << c.type;
        EXPECT_EQ(m.action, c.action) << c.type;
    }
}

// NextProgressValue returns value+1 until the percentage reaches 98, then -1 to stop; {97,100}
// still advances to 98, while {49,50} stops because 49*100/50 is already 98. With a maximum of 0
// or -5 nothing is divided: the percent is the value itself (10) and the next tick is 11.
TEST(Overlay, ProgressTicksStopAt98PercentAndNeverDivideByZero) {
    const struct {
        int value, maximum, next, percent;
    } cases[] = {
        {0, 100, 1, 0},      {50, 100, 51, 50}, {97, 100, 98, 97}, {98, 100, -1, 98},
        {100, 100, -1, 100}, {10, 0, 11, 10},   {10, -5, 11, 10},  {49, 50, -1, 98},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextProgressValue(c.value, c.maximum), c.next) << c.value << "/" << c.maximum;
        EXPECT_EQ(ProgressPercent(c.value, c.maximum), c.percent);
    }
    EXPECT_EQ(kOverlayProgressMaximum, 100);
    // NextStep cycles 1, 2, 3 and wraps back to 1.
    EXPECT_EQ(NextStep(1), 2);
    EXPECT_EQ(NextStep(2), 3);
    EXPECT_EQ(NextStep(3), 1);
}

// Nested Enter calls are counted; Leave reports true only when the count returns to zero, and
// notifications deferred meanwhile come out first in, first out.
TEST(ReentryGate, NotificationsInsideAnOperationWaitForTheOutermost) {
    CReentryGate gate;
    EXPECT_FALSE(gate.Busy());
    gate.Enter();  // a click
    gate.Enter();  // its host call
    EXPECT_TRUE(gate.Busy());
    gate.Defer(L"a");
    gate.Defer(L"b");
    gate.RequestRelease();
    EXPECT_FALSE(gate.Leave());  // the host call returns: still inside the click
    std::wstring text;
    EXPECT_TRUE(gate.Leave());  // outermost
    // A release requested at depth 2 is still pending after the outermost Leave, for the caller to
    // act on.
    EXPECT_TRUE(gate.ReleasePending());
    ASSERT_TRUE(gate.TakeDeferred(text));
    EXPECT_EQ(text, L"a");
    ASSERT_TRUE(gate.TakeDeferred(text));
    EXPECT_EQ(text, L"b");
    EXPECT_FALSE(gate.TakeDeferred(text));
    EXPECT_FALSE(gate.Leave());  // unbalanced leave stays at 0
    EXPECT_FALSE(gate.Busy());
    gate.Defer(L"c");
    // Reset discards both the queued notification and any pending release.
    gate.Reset();
    EXPECT_FALSE(gate.ReleasePending());
    EXPECT_FALSE(gate.TakeDeferred(text));
}

// RunDeferred drains the queue with the gate busy for each entry; a throw from one entry is traced
// once and the next entry still runs, and release is not called unless requested.
TEST(ReentryGate, DeferredWorkThatThrowsStopsNeitherTheRestNorTheRelease) {
    CReentryGate gate;
    std::vector<std::wstring> done;
    std::vector<std::wstring> traces;
    int releases = 0;
    auto process = [&](const std::wstring& text) {
        EXPECT_TRUE(gate.Busy()) << "each notification runs as an operation";
        if (text == L"boom") {
            throw std::runtime_error("notification");
        }
        if (text == L"release") {
            gate.RequestRelease();  // "Release" arriving inside it
        }
        done.push_back(text);
    };
    auto release = [&] {
        ++releases;
        throw std::runtime_error("release");
    };
    auto trace = [&](const wchar_t* text) { traces.push_back(text); };

    gate.Defer(L"a");
    gate.Defer(L"boom");
    gate.Defer(L"b");
    gate.RunDeferred(process, release, trace);
    EXPECT_EQ(done, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(traces.size(), 1u);
    EXPECT_EQ(releases, 0);
    EXPECT_FALSE(gate.Busy());

    done.clear();
    traces.clear();
    // "release" requests a release while being processed, so the queued "dropped" is discarded
    // rather than run, release is called once and its throw traced; the gate ends idle with
    // nothing pending or queued.
    gate.Defer(L"release");
    gate.Defer(L"dropped");
    gate.RunDeferred(process, release, trace);
    EXPECT_EQ(done, std::vector<std::wstring>{L"release"});
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(traces.size(), 1u);  // the release threw
    EXPECT_FALSE(gate.Busy());
    EXPECT_FALSE(gate.ReleasePending());
    std::wstring text;
    EXPECT_FALSE(gate.TakeDeferred(text));
}

// At the design size, 958x446, the left column is 698 wide and the right 260. A larger parent
// centres the left top area by half the surplus, (1158-958)/2 = 100 and (546-446)/2 = 50, and pins
// the right column to the right edge at 1158-260 = 898.
TEST(FrameLayoutRules, TwoParentSizes) {
    const FrameLayout a = ComputeFrameLayout(958, 446);
    EXPECT_EQ(a.frame, (PlaceRect{0, 0, 958, 446}));
    EXPECT_EQ(a.left, (PlaceRect{0, 0, 698, 446}));
    EXPECT_EQ(a.leftTop, (PlaceRect{0, 0, 698, 340}));
    EXPECT_EQ(a.bottomAd, (PlaceRect{0, 340, 698, 106}));
    EXPECT_EQ(a.adOperator, (PlaceRect{628, 1, 50, 15}));
    EXPECT_EQ(a.right, (PlaceRect{698, 0, 260, 446}));
    EXPECT_EQ(a.rightKf, (PlaceRect{23, 410, 230, 30}));
    const FrameLayout b = ComputeFrameLayout(1158, 546);
    EXPECT_EQ(b.leftTop, (PlaceRect{100, 50, 698, 340}));
    EXPECT_EQ(b.right, (PlaceRect{898, 0, 260, 546}));
    // Smaller than the design: halves round toward zero.
    const FrameLayout c = ComputeFrameLayout(957, 445);
    EXPECT_EQ(c.leftTop.x, 0);
    EXPECT_EQ(c.leftTop.y, 0);
    // (955-958)/2 is -3/2, which integer division truncates to -1, whereas (957-958)/2 truncates
    // to 0.
    EXPECT_EQ(ComputeFrameLayout(955, 443).leftTop.x, -1);
}

TEST(CrashDumps, NamesWithoutLeadingZeros) {
    // No field is zero-padded; the second case uses the largest 32-bit unsigned value so the
    // number must appear in full, neither cut nor negative.
    EXPECT_EQ(CrashDumpName(2015, 2, 2, 6, 14, 13, 1234), L"Dump\\2015-2-2 6-14-13(1234).dmp");
    EXPECT_EQ(CrashDumpName(2026, 12, 31, 23, 59, 0, 4294967295UL),
              L"Dump\\2026-12-31 23-59-0(4294967295).dmp");
}

}  // namespace

/*
 * Turns overlay message types into a text and an action, and computes the progress bar's tick and
 * percentage and the three-step animation cycle. The caller shows the text from OverlayMessageFor,
 * acts on its action, and on each timer tick asks NextProgressValue for the next value until it
 * returns -1.
 */
#include "OverlayModel.h"

namespace plugin {

OverlayMessage OverlayMessageFor(int messageType) {
    switch (messageType) {
        case 1:
            return {L"正在申请rada，请稍等...", OverlayAction::Start};
        case 2:
            return {L"申请rada成功！", OverlayAction::Complete};
        case 3:
            return {L"申请rada失败", OverlayAction::Fail};
        case 4:
            return {L"正在终止rada，请稍等...", OverlayAction::Start};
        case 5:
            return {L"终止rada成功！", OverlayAction::Complete};
        case 6:
            return {L"终止rada失败", OverlayAction::Fail};
        case 7:
            return {L"正在预约终止提速，请稍等...", OverlayAction::Start};
        case 8:
            return {L"正在取消预约终止提速，请稍等...", OverlayAction::Start};
        case 9:
            return {L"正在检测提速状态，请稍等...", OverlayAction::Start};
        case 10:
            return {L"预约终止提速成功！", OverlayAction::Complete};
        case 11:
            return {L"取消预约终止提速成功！", OverlayAction::Complete};
        case 12:
            return {L"服务器正在维护，请稍等...", OverlayAction::ResetFail};
        case 13:
            return {L"服务器繁忙，请稍后重试...", OverlayAction::ResetFail};
        case 14:
            return {L"正在加载数据，请稍等...", OverlayAction::ResetAnimate};
        case 15:
            return {L"加载数据失败", OverlayAction::ResetFail};
        // Types outside 1-15, including 0 and negatives, give an empty text and None, so the
        // caller does nothing.
        default:
            return {L"", OverlayAction::None};
    }
}

int ProgressPercent(int value, int maximum) {
    if (maximum <= 0) {
        maximum = kOverlayProgressMaximum;
    }
    // The product is formed in long long so that a value near the int limit times 100 cannot
    // overflow; e.g. 37 of 100 gives 37, and 37 of 0 counts as 37 of 100.
    return static_cast<int>(static_cast<long long>(value) * 100 / maximum);
}

int NextProgressValue(int value, int maximum) {
    // At 97 of 100 the bar still moves to 98; at 98 the timer stops, so a tick never carries the
    // bar to 100 by itself.
    if (ProgressPercent(value, maximum) >= 98) {
        return -1;
    }
    return value + 1;
}

int NextStep(int step) {
    return step + 1 >= 4 ? 1 : step + 1;
}

}  // namespace plugin

/*
 * A progress bar that takes its range, starting value, animation flag and foreground image from
 * the skin, and leaves every value rule to a ProgressModel. SetPos asks the model for a new value,
 * then either invalidates at once or starts kAnimationTimer; each tick advances the model, draws
 * straight through a window DC and, when the animation ends at the minimum or maximum, sends
 * WM_NOTIFY with the model's code to the parent. Draw paints over the parent's background: the
 * background grid, the filled part, then the value text.
 */
#include "JOVProgressBar.h"

#include "JOVDraw.h"
#include "JOVSkinElement.h"
#include "JOVWndSkin.h"

#include "win/Holders.h"

#include <commctrl.h>

namespace {

// The value text: one line, centred vertically in the whole bar.
constexpr UINT kValueTextFormat = DT_SINGLELINE | DT_WORDBREAK | DT_VCENTER;
static_assert(kValueTextFormat == 0x34);

}  // namespace

DWORD CJOVProgressBar::GetStyle() {
    static_assert(WS_GROUP == 0x20000);
    // Adds WS_GROUP to whatever style the base returns.
    return CJOVWnd::GetStyle() | WS_GROUP;
}

void CJOVProgressBar::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (!element) {
        return;
    }
    background_.Read(*element);
    titleLook_.Read(*element, DT_LEFT);
    // The range is set before Reset, so the skin's VALUE is clamped to it; without attributes the
    // bar runs 0 to 100, starting at 0.
    model_.SetRange(element->GetInt(L"MINVALUE", 0), element->GetInt(L"MAXVALUE", 100));
    model_.SetAnimates(element->GetBool(L"ANIMATION", true));
    model_.Reset(element->GetInt(L"VALUE", 0));
    foreFile_ = element->GetString(L"FOREIMG");
    vertical_ = element->GetBool(L"VERTICAL", false);
    stretchFore_ = element->GetBool(L"STRECHFORE", false);
    stepValue_ = element->GetInt(L"STEP", 1);
    foreGrid_ = element->GetQuad(L"FOREGRID");
}

// When nothing changed, or there is no window yet, only the model is updated and no timer is
// touched.
int CJOVProgressBar::SetPos(int value, bool animate) {
    const auto result = model_.SetPos(value, animate);
    if (!result.changed || !hwnd_) {
        return result.value;
    }
    ::KillTimer(hwnd_, kAnimationTimer);
    if (result.animate) {
        ::SetTimer(hwnd_, kAnimationTimer, kAnimationInterval, nullptr);
    } else {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
    return result.value;
}

void CJOVProgressBar::OnAnimationTick() {
    const auto tick = model_.Tick();
    // The timer is killed before the final value is drawn, so no further tick follows the last
    // one.
    if (tick.finished) {
        ::KillTimer(hwnd_, kAnimationTimer);
    }
    {
        const win::WindowDC dc(hwnd_);
        Draw(dc.Get());
    }
    if (tick.notify) {
        // The header lives on the stack, which is enough because SendMessageW returns only after
        // the parent has handled it; idFrom is the control's id.
        NMHDR header{hwnd_, static_cast<UINT_PTR>(::GetDlgCtrlID(hwnd_)),
                     static_cast<UINT>(tick.notify)};
        ::SendMessageW(::GetParent(hwnd_), WM_NOTIFY, header.idFrom,
                       reinterpret_cast<LPARAM>(&header));
    }
}

void CJOVProgressBar::Draw(HDC target) {
    DrawOverParent(target, [this](HDC mem, const RECT& client) {
        const skinui::SkinQuad& grid = background_.grid;
        skinui::DrawImageGrid(mem, background_.image, 0, 1, client, grid);
        const int displayed = model_.Displayed();
        // The fill is computed inside the client area less the background grid's margins: a
        // 200-wide bar with 10-pixel side margins fills between x 10 and 190.
        if (displayed >= model_.Minimum()) {
            const skinui::SkinRect inner{grid.left, grid.top, client.right - grid.right,
                                         client.bottom - grid.bottom};
            const skinui::SkinRect fill = skinui::ProgressFill(inner, displayed, model_.Minimum(),
                                                               model_.Maximum(), vertical_);
            if (fill.Width() > 0 && fill.Height() > 0) {
                const RECT fillRect = skinui::ToRect(fill);
                if (!foreFile_.empty()) {
                    if (Gdiplus::Image* fore = skinui::SkinImage(foreFile_)) {
                        // Stretched, the foreground is scaled into the filled part; otherwise it
                        // is laid out for the whole inner rectangle and given fillRect too,
                        // revealing it up to the value. An image that fails to load draws no fill.
                        if (stretchFore_) {
                            skinui::DrawImageGrid(mem, fore, 0, 1, fillRect, foreGrid_);
                        } else {
                            skinui::DrawImageGrid(mem, fore, 0, 1, skinui::ToRect(inner), foreGrid_,
                                                  &fillRect);
                        }
                    }
                } else {
                    skinui::FillColor(mem, fillRect, 0xFF64C064);  // RGB(100, 192, 100)
                }
            }
        }
        // Drawn last, so the text stays on top of the fill.
        skinui::DrawSingleLine(mem, title_, client, titleLook_.Font(stateIndex_),
                               titleLook_.Color(stateIndex_), titleLook_.align | kValueTextFormat);
    });
}

LRESULT CJOVProgressBar::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            PaintWith([this](HDC dc) { Draw(dc); });
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case PBM_GETPOS:
            // The target is returned, not the value shown partway through an animation.
            return GetPos();
        case PBM_GETRANGE:
            // The structure is filled only for a caller on this thread; a
            // pointer sent from elsewhere may not point into this process.
            if (lParam && ::InSendMessageEx(nullptr) == ISMEX_NOSEND) {
                auto* range = reinterpret_cast<PBRANGE*>(lParam);
                range->iLow = GetMinimum();
                range->iHigh = GetMaximum();
            }
            // A nonzero wParam asks for the minimum, zero for the maximum.
            return wParam ? GetMinimum() : GetMaximum();
        case WM_SETTEXT: {
            // A null text is kept as empty; the base handler still runs before the repaint.
            title_ = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            const LRESULT result = CallBase(msg, wParam, lParam);
            ::InvalidateRect(hwnd_, nullptr, FALSE);
            return result;
        }
        case WM_TIMER:
            if (wParam == kAnimationTimer) {
                OnAnimationTick();
                return 0;
            }
            break;
        case WM_DESTROY:
            ::KillTimer(hwnd_, kAnimationTimer);
            break;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}

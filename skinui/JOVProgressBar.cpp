#include "JOVProgressBar.h"

#include "JOVDraw.h"
#include "JOVSkinElement.h"
#include "JOVWndSkin.h"

void CJOVProgressBar::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (!element) {
        return;
    }
    model_.SetRange(element->GetInt(L"MINVALUE", 0), element->GetInt(L"MAXVALUE", 100));
    model_.SetAnimates(element->GetBool(L"ANIMATION", true));
    model_.Reset(element->GetInt(L"VALUE", 0));
    foreFile_ = element->GetString(L"FOREIMG");
    vertical_ = element->GetBool(L"VERTICAL", false);
    stretchFore_ = element->GetBool(L"STRECHFORE", false);
    stepValue_ = element->GetInt(L"STEP", 1);
    foreGrid_ = element->GetQuad(L"FOREGRID");
}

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
    if (tick.finished) {
        ::KillTimer(hwnd_, kAnimationTimer);
    }
    const HDC dc = ::GetDC(hwnd_);
    Draw(dc);
    ::ReleaseDC(hwnd_, dc);
    if (tick.notify) {
        NMHDR header{hwnd_, static_cast<UINT_PTR>(::GetDlgCtrlID(hwnd_)),
                     static_cast<UINT>(tick.notify)};
        ::SendMessageW(::GetParent(hwnd_), WM_NOTIFY, header.idFrom,
                       reinterpret_cast<LPARAM>(&header));
    }
}

void CJOVProgressBar::Draw(HDC target) {
    DrawOverParent(target, [this](HDC mem, const RECT& client) {
        skinui::DrawImageGrid(mem, bgImage_, 0, 1, client, grid_);
        const int displayed = model_.Displayed();
        if (displayed >= model_.Minimum()) {
            const skinui::SkinRect inner{grid_.left, grid_.top, client.right - grid_.right,
                                         client.bottom - grid_.bottom};
            const skinui::SkinRect fill = skinui::ProgressFill(inner, displayed, model_.Minimum(),
                                                               model_.Maximum(), vertical_);
            if (fill.Width() > 0 && fill.Height() > 0) {
                const RECT fillRect = skinui::ToRect(fill);
                if (!foreFile_.empty()) {
                    if (Gdiplus::Image* fore = skinui::SkinImage(foreFile_)) {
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
        skinui::DrawSingleLine(mem, title_, client, StateFont(), StateColor(),
                               static_cast<UINT>(align_) | 0x34);
    });
}

LRESULT CJOVProgressBar::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            PaintWith([this](HDC dc) { Draw(dc); });
            return 0;
        case WM_ERASEBKGND:
            return 1;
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

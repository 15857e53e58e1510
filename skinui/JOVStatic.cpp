#include "JOVStatic.h"

#include "JOVDraw.h"
#include "JOVSkinElement.h"

void CJOVStatic::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (element) {
        showHtml_ = element->GetBool(L"ShowHtml", false);
    }
    extraStyle_ = 0x46000000;
}

bool CJOVStatic::Draw(HDC target) {
    return DrawOverParent(
        target,
        [this](HDC mem, const RECT& client) {
            skinui::DrawImageGrid(mem, bgImage_, 0, 1, client, grid_);
            DrawIcon(mem, client);
            if (title_.empty()) {
                return;
            }
            if (showHtml_) {
                const RECT box = skinui::ToRect(
                    skinui::LayoutRect(skinui::ToSkinRect(client), titleSize_, titlePosition_));
                skinui::DrawMarkup(mem, title_, box, titleFonts_[stateIndex_ & 7], StateColor(),
                                   static_cast<skinui::TextAlign>(align_), lineSpacing_,
                                   charSpacing_);
            } else {
                DrawTitle(mem, client, 0x40030);
            }
        },
        true);
}

LRESULT CJOVStatic::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCHITTEST:
            return hitTestable_ ? HTCLIENT : HTTRANSPARENT;
        case WM_SETTEXT: {
            title_ = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            const LRESULT result = CallBase(msg, wParam, lParam);
            if (hwnd_) {
                const HDC dc = ::GetDC(hwnd_);
                Draw(dc);
                ::ReleaseDC(hwnd_, dc);
            }
            return result;
        }
        case WM_PAINT:
            PaintWith([this](HDC dc) { Draw(dc); });
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_CREATE: {
            const LRESULT result = CallBase(msg, wParam, lParam);
            OnCreate();
            return result;
        }
        case WM_SIZE:
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            SetRoundRegion(width_, height_);
            return 0;
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
        case WM_DESTROY:
            return 0;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}

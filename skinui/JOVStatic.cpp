/*
 * Implements a skinned static label that draws over a background borrowed from its parent.
 * ParseAttributes reads the background, icon, title look, corner rounding and ShowHtml flag from a
 * skin element, and Draw paints them in that order. HandleMessage answers painting, text changes,
 * sizing and hit-testing itself, and passes every other message to CJOVWnd. WM_SETTEXT stores the
 * text in title_, which Draw reads, and redraws at once. WM_SIZE records the new size and rebuilds
 * the rounded region from round_.
 */
#include "JOVStatic.h"

#include "JOVDraw.h"
#include "JOVLayouts.h"
#include "JOVSkinElement.h"
#include "win/Holders.h"

namespace {

// One line cut at a word with an ellipsis, from the top of the title box.
constexpr UINT kStaticTitleFormat = DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_WORDBREAK;
static_assert(kStaticTitleFormat == 0x40030);

}  // namespace

void CJOVStatic::ParseAttributes(const CJOVSkinElement* element) {
    // The base reads name, size, position, title and visibility, and returns early on null itself,
    // so the check below only guards this class's own reads.
    CJOVWnd::ParseAttributes(element);
    if (!element) {
        return;
    }
    background_.Read(*element);
    icon_.Read(*element);
    titleLook_.Read(*element, DT_LEFT);
    round_ = element->GetPair(L"ROUND");
    showHtml_ = element->GetBool(L"ShowHtml", false);
}

bool CJOVStatic::Draw(HDC target) {
    // The final true makes Draw return false without drawing when the parent lends no background,
    // so the label is not drawn over an unfilled buffer.
    return DrawOverParent(
        target,
        [this](HDC mem, const RECT& client) {
            skinui::DrawImageGrid(mem, background_.image, 0, 1, client, background_.grid);
            icon_.Draw(mem, client);
            if (title_.empty()) {
                return;
            }
            // Markup takes the title look's font, colour, alignment and spacing for the current
            // state; plain text uses the single-line word-ellipsis format.
            if (showHtml_) {
                skinui::DrawMarkup(mem, title_, titleLook_.Box(client),
                                   titleLook_.FontIndex(stateIndex_), titleLook_.Color(stateIndex_),
                                   static_cast<skinui::TextAlign>(titleLook_.align),
                                   titleLook_.lineSpacing, titleLook_.charSpacing);
            } else {
                titleLook_.Draw(mem, client, title_, stateIndex_, kStaticTitleFormat);
            }
        },
        true);
}

LRESULT CJOVStatic::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCHITTEST:
            // HTTRANSPARENT passes mouse input to the window beneath unless SetHitTestable(true)
            // was called.
            return hitTestable_ ? HTCLIENT : HTTRANSPARENT;
        case WM_WINDOWPOSCHANGED:
            skinui::MoveToolTipArea(this);
            break;
        case WM_SETTEXT: {
            // A null lParam clears the title. The text is stored before the base call so the
            // immediate redraw below already shows it.
            title_ = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            const LRESULT result = CallBase(msg, wParam, lParam);
            if (hwnd_) {
                const win::WindowDC dc(hwnd_);
                Draw(dc.Get());
            }
            return result;
        }
        case WM_PAINT:
            PaintWith([this](HDC dc) { Draw(dc); });
            return 0;
        case WM_ERASEBKGND:
            // Claiming the erase leaves all painting to Draw, which fills the whole client area.
            return 1;
        case WM_CREATE: {
            // OnCreate runs after the base procedure has handled WM_CREATE, so subclasses see a
            // fully created window.
            const LRESULT result = CallBase(msg, wParam, lParam);
            OnCreate();
            return result;
        }
        case WM_SIZE:
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            SetRoundRegion(width_, height_, round_);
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

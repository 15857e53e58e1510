#include "MainWnd.h"

#include <windowsx.h>

#include "app/HostHandshake.h"
#include "app/Log.h"
#include "modules/Authentication.h"
#include "modules/LanScan.h"
#include "modules/Messages.h"
#include "modules/ModUserAuthMode.h"
#include "modules/NetworkConnection.h"
#include "modules/TesterModules.h"
#include "win/Holders.h"
#include "win/SkinNameProp.h"

namespace {

constexpr wchar_t kClassName[] = L"NorvixTesterMainWnd";
constexpr UINT kWindowInitMessage = WM_APP + 1;
constexpr COLORREF kHeaderColor = RGB(0x1F, 0x6F, 0xC5);
constexpr COLORREF kHeaderHotColor = RGB(0xE8, 0x4B, 0x3C);
constexpr COLORREF kBodyColor = RGB(0xF5, 0xF8, 0xFC);
constexpr COLORREF kBodyTextColor = RGB(0x33, 0x33, 0x33);

HFONT MakeFont(int height, bool bold) {
    return ::CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         CLEARTYPE_QUALITY, DEFAULT_PITCH, L"微软雅黑");
}

}  // namespace

HWND CMainWnd::Create(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_DROPSHADOW;
    wc.lpfnWndProc = &CMainWnd::WndProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    ::RegisterClassExW(&wc);

    pageText_ = L"正在连接客户端，请稍候……";
    constexpr DWORD kStyle =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    return ::CreateWindowExW(0, kClassName, kTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT, kWidth,
                             kHeight, nullptr, nullptr, instance, this);
}

void CMainWnd::CenterWindow() {
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT rc{};
    ::GetWindowRect(hwnd_, &rc);
    int w = rc.right - rc.left;
    int h = rc.bottom - rc.top;
    int x = work.left + ((work.right - work.left) - w) / 2;
    int y = work.top + ((work.bottom - work.top) - h) / 2;
    ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainWnd::SetIcon(HINSTANCE instance, int resourceId) {
    auto load = [&](int cx, int cy) {
        return static_cast<HICON>(
            ::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, cx, cy, 0));
    };
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG,
                   reinterpret_cast<LPARAM>(
                       load(::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON))));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(
                       load(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON))));
}

LRESULT CALLBACK CMainWnd::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    CMainWnd* self = nullptr;
    if (msg == WM_NCCREATE) {
        self = static_cast<CMainWnd*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CMainWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) {
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }
    LRESULT result = self->HandleMessage(msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

RECT CMainWnd::CloseButtonRect() const {
    RECT rc{};
    ::GetClientRect(hwnd_, &rc);
    return RECT{rc.right - 40, 0, rc.right, 30};
}

LRESULT CMainWnd::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == tester::SpeedStatusMessage()) {
        BeginTest();
        return 0;
    }
    if (msg == tester::EventResponserDispathMsg()) {
        DispatchModuleEvent(this, wp, lp);
        return 0;
    }
    if (msg == tester::FoundLanDeviceMsg()) {
        if (auto* scan = modules_.FindModuleAs<CLanScan>(MODULE_LAN_SCAN)) {
            LogDebugTo(L"UI.Environment", L"发现局域网设备：%d", scan->GetDeviceCount());
        }
        return 0;
    }
    if (msg == tester::NetworkProgramUpdateMsg()) {
        if (auto* programs = modules_.FindModuleAs<CNetworkConnection>(MODULE_NETWORK_CONNECTION)) {
            LogDebugTo(L"UI.Environment", L"网络程序列表：%d", programs->GetProgramCount());
        }
        return 0;
    }
    switch (msg) {
        case WM_CREATE: {
            win::SetSkinNameProp(hwnd_, L"MainWnd");
            HRGN rgn = ::CreateRoundRectRgn(0, 0, kWidth + 1, kHeight + 1, 5, 5);
            ::SetWindowRgn(hwnd_, rgn, FALSE);  // the window owns the region now
            // Runs once the window is fully created, as the skin's init hook will.
            ::PostMessageW(hwnd_, kWindowInitMessage, 0, 0);
            return 0;
        }
        case kWindowInitMessage:
            OnWindowInit();
            return 0;
        case WM_NCCALCSIZE:
            // The header is drawn by the window itself; the client area is
            // the whole window.
            if (wp) {
                return 0;
            }
            break;
        case WM_NCACTIVATE:
            return TRUE;
        case WM_NCHITTEST: {
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ::ScreenToClient(hwnd_, &pt);
            RECT close = CloseButtonRect();
            if (::PtInRect(&close, pt)) {
                return HTCLIENT;
            }
            return pt.y < kCaptionHeight ? HTCAPTION : HTCLIENT;
        }
        case WM_MOUSEMOVE: {
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            RECT close = CloseButtonRect();
            bool hot = ::PtInRect(&close, pt) != FALSE;
            if (hot != closeHot_) {
                closeHot_ = hot;
                ::InvalidateRect(hwnd_, &close, FALSE);
                TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd_, 0};
                ::TrackMouseEvent(&tme);
            }
            return 0;
        }
        case WM_MOUSELEAVE:
            if (closeHot_) {
                closeHot_ = false;
                RECT close = CloseButtonRect();
                ::InvalidateRect(hwnd_, &close, FALSE);
            }
            return 0;
        case WM_LBUTTONUP: {
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            RECT close = CloseButtonRect();
            if (::PtInRect(&close, pt)) {
                ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
            }
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(hwnd_, &ps);
            RECT rc{};
            ::GetClientRect(hwnd_, &rc);
            win::MemoryDC mem(dc);
            win::GdiObject<HBITMAP> bmp(::CreateCompatibleBitmap(dc, rc.right, rc.bottom));
            {
                win::ScopedSelect sel(mem.Get(), bmp.Get());
                Paint(mem.Get());
                ::BitBlt(dc, 0, 0, rc.right, rc.bottom, mem.Get(), 0, 0, SRCCOPY);
            }
            ::EndPaint(hwnd_, &ps);
            return 0;
        }
        case WM_DESTROY:
            win::RemoveSkinNameProp(hwnd_);
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(hwnd_, msg, wp, lp);
}

void CMainWnd::OnWindowInit() {
    modules_.SetModuleFactory(&CreateTesterModule);
    modules_.SetEventResponser(this);
    modules_.SetCreateOnDemand(true);
    modules_.ClearModules();
    StartEnvironmentModules();
    if (tester::HostAllowsStart(hwnd_)) {
        BeginTest();
    }
}

void CMainWnd::StartEnvironmentModules() {
    // They run for the whole life of the window; the manager's destruction
    // waits for their threads.
    modules_.StartModule(MODULE_SPEED_BACKGROUND);
    if (auto* scan = modules_.GetModuleAs<CLanScan>(MODULE_LAN_SCAN)) {
        scan->SetNotifyWindow(hwnd_);
    }
    modules_.StartModule(MODULE_LAN_SCAN);
    if (auto* programs = modules_.GetModuleAs<CNetworkConnection>(MODULE_NETWORK_CONNECTION)) {
        programs->SetNotifyWindow(hwnd_);
    }
    modules_.StartModule(MODULE_NETWORK_CONNECTION);
}

void CMainWnd::BeginTest() {
    LogInfoTo(L"UI.MainWnd", L"请求IP反查认证");
    SetPageText(L"正在识别您的宽带帐号，请稍候……");
    modules_.StartModule(MODULE_USER_AUTH_MODE);
}

void CMainWnd::SetPageText(const std::wstring& text) {
    pageText_ = text;
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void CMainWnd::OnModuleEvent(IModule* module, LPARAM) {
    int code = module->GetResultCode();
    int id = module->GetModuleId();
    if (code == RESULT_NONE || code == RESULT_OTHER) {
        if (id == MODULE_USER_AUTH_MODE || id == MODULE_AUTHENTICATION) {
            LogInfoTo(L"UI.MainWnd", L"IP反查认证:网络错误或服务器异常");
        }
        SetPageText(L"网络错误或服务器异常，请稍后重试。");
        return;
    }
    if (id == MODULE_USER_AUTH_MODE) {
        auto* mode = static_cast<CModUserAuthMode*>(module);
        if (mode->IsAccountRequired()) {
            LogInfoTo(L"UI.MainWnd", L"IP反查认证:需输入宽带帐号");
            SetPageText(L"请输入您的宽带帐号：");
        }
    } else if (id == MODULE_AUTHENTICATION) {
        if (code == RESULT_OK) {
            ShowUserInfo();
        } else {
            LogInfoTo(L"UI.MainWnd", L"IP反查认证:非合法用户");
            SetPageText(L"您的线路不属于本网用户。");
        }
    }
}

void CMainWnd::ShowUserInfo() {
    LogInfoTo(L"UI.MainWnd", L"IP反查认证:通过");
    auto* auth = modules_.GetModuleAs<CAuthentication>(MODULE_AUTHENTICATION);
    if (!auth) {
        return;
    }
    // The bandwidth shown in M: low 32 bits as a signed number, divided by
    // 1024 twice.
    int bandwidth = static_cast<int>(static_cast<std::uint32_t>(auth->GetDownRate())) / 1024 / 1024;
    wchar_t text[512];
    _snwprintf(text, 511, L"帐号: %s    带宽: %dM    地址: %s", auth->GetAccount().c_str(),
               bandwidth, auth->GetClientIp().c_str());
    text[511] = L'\0';
    SetPageText(text);
}

void CMainWnd::Paint(HDC dc) const {
    RECT rc{};
    ::GetClientRect(hwnd_, &rc);
    win::GdiObject<HBRUSH> body(::CreateSolidBrush(kBodyColor));
    ::FillRect(dc, &rc, body.Get());
    RECT header{0, 0, rc.right, kCaptionHeight};
    win::GdiObject<HBRUSH> headerBrush(::CreateSolidBrush(kHeaderColor));
    ::FillRect(dc, &header, headerBrush.Get());

    ::SetBkMode(dc, TRANSPARENT);
    win::GdiObject<HFONT> titleFont(MakeFont(22, true));
    win::GdiObject<HFONT> bodyFont(MakeFont(16, false));
    {
        win::ScopedSelect sel(dc, titleFont.Get());
        ::SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
        RECT title{24, 30, rc.right - 60, kCaptionHeight - 20};
        ::DrawTextW(dc, kTitle, -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    RECT close = CloseButtonRect();
    if (closeHot_) {
        win::GdiObject<HBRUSH> hot(::CreateSolidBrush(kHeaderHotColor));
        ::FillRect(dc, &close, hot.Get());
    }
    {
        win::GdiObject<HPEN> pen(::CreatePen(PS_SOLID, 2, RGB(0xFF, 0xFF, 0xFF)));
        win::ScopedSelect sel(dc, pen.Get());
        int cx = (close.left + close.right) / 2;
        int cy = (close.top + close.bottom) / 2;
        ::MoveToEx(dc, cx - 5, cy - 5, nullptr);
        ::LineTo(dc, cx + 6, cy + 6);
        ::MoveToEx(dc, cx + 5, cy - 5, nullptr);
        ::LineTo(dc, cx - 6, cy + 6);
    }
    {
        win::ScopedSelect sel(dc, bodyFont.Get());
        ::SetTextColor(dc, kBodyTextColor);
        RECT text{0, kCaptionHeight, rc.right, rc.bottom};
        ::DrawTextW(dc, pageText_.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

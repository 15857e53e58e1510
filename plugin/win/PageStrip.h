// The alternative strip at the bottom of the left column: pictures from the
// CNZZ provider and the configured web pages, one shown at a time, with a
// page button per entry and the operator button that collapses the strip.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "AdPanes.h"
#include "BaseThread.h"
#include "JOVHttp.h"
#include "PluginPane.h"

class CPane_ScrollAD_SHHZ_ShowAD;

class CPane_ScrollAD_SHHZ : public CPluginPane, protected CStripCollapse {
public:
    using CPluginPane::CPluginPane;

    void OnCreate() override;
    bool OnClick(HWND child) override;
    CPane_ScrollAD_SHHZ_ShowAD* GetShowPane() const { return showPane_; }

private:
    CPane_ScrollAD_SHHZ_ShowAD* showPane_ = nullptr;
};

// The entries change every 5 seconds; hovering a page button shows its
// entry and holds the rotation.
class CPane_ScrollAD_SHHZ_ShowAD : public CPluginPane, public CJOVHttp, public BaseThread {
public:
    static constexpr UINT kLayoutMessage = 1524;
    static constexpr UINT_PTR kRotateTimer = 1;
    static constexpr UINT kRotateMs = 5000;

    explicit CPane_ScrollAD_SHHZ_ShowAD(const plugin::PaneContext& context);
    ~CPane_ScrollAD_SHHZ_ShowAD() override;

    void OnCreate() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnTimer(UINT_PTR id) override;
    HWND GetOwnerWindow() override { return hwnd_; }
    void OnRequestComplete(int status, CJOVHttpRequest* request) override;
    DWORD Run() override;

    // Places the page buttons at the right end of the strip's parent.
    void LayoutButtons();
    int GetCurrent() const { return current_; }
    int GetViewCount() const { return static_cast<int>(views_.size()); }

private:
    void BuildEntries(const std::wstring* cnzzReply);
    void ShowEntry();

    std::wstring adId_;
    std::wstring extraHeaders_;
    std::vector<CJOVWnd*> views_;
    std::vector<CJOVWnd*> buttons_;
    int current_ = 0;
    bool built_ = false;
};

// After the frame has placed the strip `strip` (either kind, or null): the
// alternative strip places its page buttons again.
void FollowStripLayout(CJOVWnd* strip);

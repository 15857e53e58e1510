// The panel's picture content and advertising: the service tiles, the
// picture strip at the bottom of the left column in both forms (the
// rotator fed by an advertisement provider, and the alternative strip of
// pictures and web pages with page buttons), and the analytics beacon.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseThread.h"
#include "ContentFeed.h"
#include "ContentPanes.h"
#include "net/JOVHttp.h"
#include "MainFrame.h"

class CJOVNetImg;
class CJOVButton;

// Answers a picture's click notification (WM_NOTIFY from a CJOVNetImg) by
// handing its link to the host; true when the message was one.
// `giveControl` first gives the pane the function control and hides the
// system box.
bool HandlePictureClick(CPluginPane* pane, LPARAM lParam, bool giveControl);

// Creates a picture control from an element and appends it to `parent`.
CJOVNetImg* CreatePicture(CJOVWnd* parent, const CJOVSkinElement* element);

class CPane_Right_NorvixService : public CPluginPane {
public:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnClick(HWND child) override;
    void SetItems(const std::vector<plugin::ContentItem>& items);
};

// Shared by both strips: the operator button collapses the strip to a
// 20-pixel band and expands it again.
class CStripCollapse {
protected:
    void Toggle(CJOVWnd* strip);
    CJOVWnd* operatorButton_ = nullptr;
    bool expanded_ = true;
};

// The strip with the picture rotator, fed by the configured provider.
class CPane_ScrollAD : public CPluginPane, public CJOVHttp, public BaseThread, protected CStripCollapse {
public:
    CPane_ScrollAD();
    ~CPane_ScrollAD() override;

    void OnCreate() override;
    CJOVWnd* CreateControl(const CJOVSkinElement* element) override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnClick(HWND child) override;
    HWND GetOwnerWindow() override { return hwnd_; }
    void OnRequestComplete(int status, CJOVHttpRequest* request) override;
    DWORD Run() override;

    CJOVNetImg* GetRotator() const { return rotator_; }
    bool IsExpanded() const { return expanded_; }

private:
    void OnCnzzReply(const std::wstring& text);
    void OnPlReply(const std::wstring& text);

    CJOVNetImg* rotator_ = nullptr;
    std::wstring adId_;
    std::wstring extraHeaders_;
};

class CPane_ScrollAD_SHHZ_ShowAD;

// The alternative strip: its show pane and the operator button.
class CPane_ScrollAD_SHHZ : public CPluginPane, protected CStripCollapse {
public:
    void OnCreate() override;
    CJOVWnd* CreateControl(const CJOVSkinElement* element) override;
    bool OnClick(HWND child) override;
    CPane_ScrollAD_SHHZ_ShowAD* GetShowPane() const { return showPane_; }

private:
    CPane_ScrollAD_SHHZ_ShowAD* showPane_ = nullptr;
};

// Pictures from the CNZZ provider and the configured web pages, one shown
// at a time, changing every 5 seconds; a page button per entry.
class CPane_ScrollAD_SHHZ_ShowAD : public CPluginPane, public CJOVHttp, public BaseThread {
public:
    static constexpr UINT kLayoutMessage = 1524;
    static constexpr UINT_PTR kRotateTimer = 1;
    static constexpr UINT kRotateMs = 5000;

    CPane_ScrollAD_SHHZ_ShowAD();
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

// The strip class for a "PANE_LEFT_BOOTOM" element (by its ADTYPE), the
// service pane, or null for other elements.
std::unique_ptr<CJOVWnd> CreateAdPane(const CJOVSkinElement* element);

// The invisible analytics beacon of the main frame, when configured.
void CreateBeacon(CMainFrame* frame);

// Hands the service tiles and the games to their panes.
void ShowPictureContent(const plugin::ContentLists& lists);

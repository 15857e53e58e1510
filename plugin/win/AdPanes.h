// The panel's picture content and advertising: the service tiles, the
// rotator strip at the bottom of the left column (fed by an advertisement
// provider) with the operator button that collapses a strip, and the
// analytics beacon. The alternative strip is in PageStrip.h.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "BaseThread.h"
#include "ContentFeed.h"
#include "FeedConfig.h"
#include "JOVHttp.h"
#include "PluginPane.h"

class CJOVNetImg;

class CPane_Right_NorvixService : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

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
class CPane_ScrollAD : public CPluginPane,
                       public CJOVHttp,
                       public BaseThread,
                       protected CStripCollapse {
public:
    explicit CPane_ScrollAD(const plugin::PaneContext& context);
    ~CPane_ScrollAD() override;

    void OnCreate() override;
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

// The invisible analytics beacon of the main frame, when configured.
void CreateBeacon(CJOVWnd* frame, const plugin::FeedConfig& feeds);

// Hands the service tiles to their pane below `root`.
void ShowPictureContent(CJOVWnd* root, const plugin::ContentLists& lists);

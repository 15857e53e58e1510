// The operator's content in the panel (activity links, text links, the
// boosted pane's movie links) and the text advertisement slots. Replies are
// read by plugin/core/ContentFeed; these classes only create, place and show
// controls from the panes' template elements, and hand clicked links to the
// host.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseThread.h"
#include "ContentFeed.h"
#include "JOVButton.h"
#include "JOVHttp.h"
#include "PluginPane.h"

// The panes that show content, the text-slot pane among them: a button
// whose element TYPE contains "button" and that carries a link hands the
// link to the host; anything else runs the control's FUNC_ID.
class CContentPane : public CPluginPane {
public:
    using CPluginPane::CPluginPane;

    bool OnClick(HWND child) override;

protected:
    // A control made from the template element at `path` (which starts with
    // this pane's element name), appended to this pane; null when the skin
    // has no such element.
    CJOVWnd* CreateFromTemplate(std::wstring_view path);
};

class CPane_Right_JCHD : public CContentPane {
public:
    using CContentPane::CContentPane;

    void SetItems(const std::vector<plugin::ContentItem>& items);
};

class CPane_Right_AdText : public CContentPane {
public:
    using CContentPane::CContentPane;

    void SetItems(const std::vector<plugin::ContentItem>& items);
};

class CPane_Fast_Fasted_ZXArea : public CContentPane {
public:
    using CContentPane::CContentPane;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SetItems(const std::vector<plugin::ContentItem>& movies,
                  const std::vector<plugin::ContentItem>& games);
};

// The three text advertisement slots of the left top area (the slots are
// made by CreateTextAdSlot).
class CPane_TxtAD : public CContentPane {
public:
    using CContentPane::CContentPane;
};

// A text slot: a button that fetches its own advertisement on its worker
// and shows it when the reply arrives (on the UI thread).
class CTextAdSlot : public CJOVButton, public CJOVHttp, public BaseThread {
public:
    explicit CTextAdSlot(const plugin::PaneContext& context);
    ~CTextAdSlot() override;

    void OnCreate() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    HWND GetOwnerWindow() override { return hwnd_; }
    void OnRequestComplete(int status, CJOVHttpRequest* request) override;

protected:
    virtual void OnReply(const std::wstring& text) = 0;
    // Shows the slot with `caption`, `link` and the advertisement width.
    void ShowAd(const std::wstring& caption, const std::wstring& link);
    const plugin::FeedConfig& Feeds() const { return context_.config.feeds; }

    const plugin::PaneContext& context_;
    std::wstring adId_;
};

// A slot of the CNZZ provider.
class CBaiDuTextAd : public CTextAdSlot {
public:
    using CTextAdSlot::CTextAdSlot;
    DWORD Run() override;

protected:
    void OnReply(const std::wstring& text) override;
};

// A slot of the PL provider.
class CJOVTextAd : public CTextAdSlot {
public:
    using CTextAdSlot::CTextAdSlot;
    DWORD Run() override;

protected:
    void OnReply(const std::wstring& text) override;

private:
    // The slot's one "new" icon, a child of the slot's pane; null until needed.
    CJOVWnd* newIcon_ = nullptr;
};

// The text slot of the configured provider for an AD_ITEM element; null
// when no provider is configured (the element is then a plain button).
std::unique_ptr<CJOVWnd> CreateTextAdSlot(const plugin::PaneContext& context);

// Hands the lists to the panes below `root` that show them (the right
// column's activity and text-link panes and the boosted pane's content
// area).
void ShowContent(CJOVWnd* root, const plugin::ContentLists& lists);

// The two custom items of the website pages, built from "WebsiteItem.xml"
// and "WebsiteTestSpeedItem.xml" through the window's control factory.
#pragma once

#include <cstdint>
#include <string>

#include "JOVLayouts.h"

// One site of the website list; a site the user added shows its delete
// button while the pointer is over the item, and carries itself as that
// button's tag.
class CWebsiteItem : public CJOVContainer {
public:
    void OnCreate() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void SetUrl(const std::wstring& url);
    std::wstring GetUrl() const;
    // 1 for a site of the operator's list (no delete button), 0 for the user's.
    void SetDefault(int flag);
    int IsDefault() const { return default_; }

private:
    void UpdateDeleteTag();
    void OnPointerLeft();

    CJOVWnd* urlLabel_ = nullptr;
    CJOVWnd* deleteButton_ = nullptr;
    int default_ = 1;
    bool tracking_ = false;
};

// One row of the website timing page: state icon, URL, bar, time and level.
class CWebsiteTestSpeedItem : public CJOVContainer {
public:
    static constexpr int kWaiting = 0;
    static constexpr int kTiming = 1;
    static constexpr int kFinished = 2;

    void OnCreate() override;

    void SetUrl(const std::wstring& url);
    void SetStateIcon(int state);
    void SetTime(int ms);
    void SetProgress(int value);
    void SetEffect(const std::wstring& text);
    void SetLevelColor(std::uint32_t rgb);
    void ResetItem();

private:
    CJOVColorProgress* progressSpeed_ = nullptr;
    CJOVLabel* lblIcon_ = nullptr;
    CJOVWnd* lblUrlText_ = nullptr;
    CJOVWnd* lblTime_ = nullptr;
    CJOVLabel* lblEffect_ = nullptr;
};

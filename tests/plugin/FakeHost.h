// A host that answers from a table by function name and records every
// request, and a view that records what the state machine shows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "FastStateManager.h"
#include "HostProtocol.h"

namespace plugin::test {

// Call records the raw request and the function name that NotificationName takes from it, then
// answers from replies. A name with no reply gets an empty string, which the tests use to stand
// for a failed or empty host answer.
class FakeHost : public IHostCaller {
public:
    std::wstring Call(const std::wstring& request) override {
        requests.push_back(request);
        const std::wstring name = NotificationName(request);
        names.push_back(name);
        auto it = replies.find(name);
        return it == replies.end() ? std::wstring() : it->second;
    }
    // The recorded function names other than the state queries.
    std::vector<std::wstring> Actions() const {
        std::vector<std::wstring> out;
        for (const auto& n : names) {
            // JOV_GetUID, JOV_GetLan and JOV_GetNetType are asked on most paths, so they are left
            // out to let tests compare only the actions.
            if (n != L"JOV_GetUID" && n != L"JOV_GetLan" && n != L"JOV_GetNetType") {
                out.push_back(n);
            }
        }
        return out;
    }
    std::map<std::wstring, std::wstring> replies;
    std::vector<std::wstring> requests;
    std::vector<std::wstring> names;
};

// Each view call is recorded as one short string in events, in call order. Trace goes to traces
// instead, so tracing never disturbs the event comparisons.
class FakeView : public IFastView {
public:
    bool HasFrame() const override { return frame; }
    void ShowPanelState(int state, bool showScheduling) override {
        // "+yuyue" marks showScheduling, for example "state 3+yuyue".
        events.push_back(L"state " + std::to_wstring(state) + (showScheduling ? L"+yuyue" : L""));
    }
    void OverlayShowMessage(int type, int next) override {
        events.push_back(L"overlay " + std::to_wstring(type) + L" " + std::to_wstring(next));
    }
    void OverlayReset() override { events.push_back(L"overlay reset"); }
    void RefreshProducts(const UserStatus& user) override {
        events.push_back(L"products " + std::to_wstring(user.selectedProduct));
    }
    void RefreshFastedTexts(const UserStatus&) override { events.push_back(L"fasted texts"); }
    void ShowAccountView(AccountView view, const UserStatus&) override {
        events.push_back(view == AccountView::NotLoggedIn ? L"account none"
                         : view == AccountView::Bound     ? L"account bound"
                                                          : L"account unbound");
    }
    void ShowMessageBox(const std::wstring& text) override { events.push_back(L"box " + text); }
    void OpenPasswordDialog() override { events.push_back(L"password dialog"); }
    void OpenBindPopup() override { events.push_back(L"bind popup"); }
    void ExecuteFunction(const std::wstring& name) override { events.push_back(L"exec " + name); }
    void StartAccountCheck(const std::wstring& url) override { events.push_back(L"check " + url); }
    void Trace(const std::wstring& text) override { traces.push_back(text); }

    // true by default; the tests set it to false to stand for a view with no frame.
    bool frame = true;
    std::vector<std::wstring> events;
    std::vector<std::wstring> traces;
};

}  // namespace plugin::test

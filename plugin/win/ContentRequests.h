// The panel's requests to the operator's services that no pane owns: the
// content (activity links, text links, movies, games, service tiles),
// requested once on a worker, and the account check the state manager asks
// for. Replies arrive through the frame's window and are read on the UI
// thread. The owner joins the worker and drops the requests before the
// frame's window goes.
#pragma once

#include <windows.h>

#include <string>

#include "BaseThread.h"
#include "JOVHttp.h"
#include "PaneContext.h"

class CMainFrame;

class CContentRequests : public CJOVHttp, public BaseThread {
public:
    static constexpr int kAccountCheckId = 100;
    static constexpr int kContentXmlId = 1;
    static constexpr int kContentJsonId = 2;

    // Routes the frame's HTTP messages here until destroyed.
    CContentRequests(CMainFrame& frame, const plugin::PaneContext& context);
    ~CContentRequests() override;

    // CJOVHttp
    HWND GetOwnerWindow() override;
    void OnRequestComplete(int status, CJOVHttpRequest* request) override;
    // BaseThread
    DWORD Run() override;

    void StartAccountCheck(const std::wstring& url);

private:
    // Under Wine, NORVIX_PLUGIN_TEST_WORKER makes the worker fault, throw or
    // wait; true when it did.
    bool RunWorkerTestSeam();

    CMainFrame& frame_;
    const plugin::PaneContext& context_;
};

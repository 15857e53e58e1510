// Carries out one uidriver command against a window of another process.
#pragma once

#include "Json.h"
#include "Options.h"
#include "Screenshot.h"
#include "WindowLookup.h"

#include <windows.h>

#include <string>

namespace uidriver {

class Driver {
public:
    explicit Driver(const Options& options);

    // Prints the command's output, or one line on stderr, and returns the
    // process exit code.
    int Run();

private:
    void Execute();

    void Find();
    void State();
    void List();
    void Click();
    void Type();
    void Text();
    void WaitText();
    void WaitGone();
    void Screenshot();
    JsonObject ScreenshotJson(HWND hwnd, const ScreenshotInfo& info) const;
    void ShowAndPrint(int showCommand);
    void Activate();
    void Key();
    void Progress();
    void Checked();
    void Hover();
    void Drag();
    void Tooltip();
    // The screen point a pointer command acts at: the --at point of the
    // window's client area, else the selected child's centre.
    POINT PointerPoint(HWND top, HWND& target);

    // Wait for the top-level window, or throw Failure.
    HWND RequireWindow();
    // The selected descendant (waiting for it), or the window itself when
    // the command was given no child selector.
    HWND RequireTarget(HWND top);
    // The child a click or hover goes to and the point in it: the window at
    // --at, or the middle of the selected child.
    HitTarget RequireHitTarget(HWND top);

    LRESULT Ask(HWND target, UINT msg, WPARAM wParam, const wchar_t* what) const;

    // Time granted to a window to answer a sent message.
    DWORD AnswerTimeoutMs() const;
    std::wstring WindowDescription() const;

    const Options& options_;
    Deadline deadline_;
};

}  // namespace uidriver

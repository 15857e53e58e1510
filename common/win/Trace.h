// Says why something failed: the component, the call and the system's
// error with its text, as one line to the debugger's output and to the
// program's own log when it has set a sink. For the failures that are
// otherwise silent (a fall-through, a registration that did not happen).
#pragma once

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <string>

namespace win {

using TraceSink = void (*)(const wchar_t* line);

inline std::atomic<TraceSink>& TraceSinkSlot() {
    static std::atomic<TraceSink> sink{nullptr};
    return sink;
}

// A program with a log routes the lines to it (null: debugger output only).
inline void SetTraceSink(TraceSink sink) { TraceSinkSlot().store(sink); }

// "update: MoveFileExW failed: error 5 (Access is denied.)"
inline std::wstring FailureLine(const wchar_t* component, const wchar_t* call, DWORD error) {
    std::wstring line = component ? component : L"?";
    line += L": ";
    line += call ? call : L"?";
    line += L" failed: error " + std::to_wstring(error);
    wchar_t text[256] = {};
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, error, 0, text, 256, nullptr);
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) {
        text[--n] = L'\0';
    }
    if (n > 0) {
        line += L" (";
        line += text;
        line += L")";
    }
    return line;
}

// One line to the debugger's output and to the sink, when one is set.
inline void EmitTraceLine(const std::wstring& line) {
    ::OutputDebugStringW((line + L"\n").c_str());
    if (TraceSink sink = TraceSinkSlot().load()) {
        sink(line.c_str());
    }
}

// Traces one failure; the error defaults to the calling thread's last error,
// which the trace leaves as it found it.
inline void TraceFailure(const wchar_t* component, const wchar_t* call,
                         DWORD error = ::GetLastError()) {
    EmitTraceLine(FailureLine(component, call, error));
    ::SetLastError(error);
}

// Traces why a step gave up when no system call failed ("update: the
// version reply is not well-formed"), the same way.
inline void TraceReason(const wchar_t* component, const std::wstring& reason) {
    EmitTraceLine(std::wstring(component ? component : L"?") + L": " + reason);
}

}  // namespace win

#include "Console.h"

#include "Json.h"

#include <windows.h>

#include <string>

namespace uidriver {

namespace {

std::wstring FromUtf8(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                          length);
    return text;
}

void WriteTo(DWORD which, std::string_view utf8) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        const std::wstring text = FromUtf8(utf8);
        DWORD written = 0;
        ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    while (!utf8.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) ||
            written == 0) {
            return;
        }
        utf8.remove_prefix(written);
    }
}

}  // namespace

void WriteStdout(std::string_view utf8) {
    WriteTo(STD_OUTPUT_HANDLE, utf8);
}

void WriteStderr(std::string_view utf8) {
    WriteTo(STD_ERROR_HANDLE, utf8);
}

void PrintLine(std::string_view utf8) {
    WriteStdout(std::string(utf8) + "\n");
}

void PrintLine(std::wstring_view text) {
    PrintLine(ToUtf8(text));
}

void PrintErrorLine(std::wstring_view text) {
    WriteStderr(ToUtf8(text) + "\n");
}

}  // namespace uidriver

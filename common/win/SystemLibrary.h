// A system DLL loaded at run time from the system directory only: never
// from the program's folder or the current directory, where a planted DLL
// of the same name would otherwise be loaded. Each library gets one table
// of its entry points, typed with decltype from the SDK's declarations:
//
//   struct IpHelperApi {
//       decltype(&::GetIfTable) GetIfTable = nullptr;
//   };
//   win::SystemLibrary lib(L"iphlpapi.dll");
//   IpHelperApi api;
//   lib.Bind(api.GetIfTable, "GetIfTable");
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace win {

// The full path of a file in the system directory ("" when unknown).
inline std::wstring SystemDirectoryPath(const wchar_t* fileName) {
    wchar_t dir[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return {};
    }
    std::wstring path(dir, n);
    if (path.back() != L'\\') {
        path += L'\\';
    }
    return path + fileName;
}

class SystemLibrary {
public:
    SystemLibrary() = default;
    explicit SystemLibrary(const wchar_t* fileName) { Load(fileName); }
    SystemLibrary(SystemLibrary&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    SystemLibrary& operator=(SystemLibrary&& o) noexcept {
        if (this != &o) {
            Free();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;
    ~SystemLibrary() { Free(); }

    bool Load(const wchar_t* fileName) {
        Free();
        const std::wstring path = SystemDirectoryPath(fileName);
        if (!path.empty()) {
            h_ = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
        return h_ != nullptr;
    }

    HMODULE Get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

    // Sets fn to the entry point (null when missing); true when found.
    template <typename Fn>
    bool Bind(Fn& fn, const char* name) const {
        fn = h_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(h_, name)))
                : nullptr;
        return fn != nullptr;
    }

private:
    void Free() {
        if (h_) {
            ::FreeLibrary(h_);
            h_ = nullptr;
        }
    }

    HMODULE h_ = nullptr;
};

}  // namespace win

// Binds table.Name to the library's entry point of the same name.
#define NORVIX_BIND_PROC(library, table, name) (library).Bind((table).name, #name)

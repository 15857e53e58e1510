// The skin engine tags every window it creates with its element name so that
// tools in another process (uidriver, tests) can find controls by name. The
// name lives in a window property holding a global atom: a property holds
// only a handle-sized number, and both properties and global atoms can be
// read from any process on the desktop, unlike window memory.
#pragma once

#ifndef _WIN32
#error "SkinNameProp.h is Windows-only"
#endif

#include <windows.h>

#include <string>

namespace win {

inline constexpr wchar_t kSkinNameProp[] = L"NorvixSkinName";

// Global atoms are reference counted and outlive the process that added them:
// a named window gives its name back in WM_NCDESTROY.
inline void RemoveSkinNameProp(HWND wnd) {
    const auto atom =
        static_cast<ATOM>(reinterpret_cast<UINT_PTR>(::RemovePropW(wnd, kSkinNameProp)));
    if (atom) {
        ::GlobalDeleteAtom(atom);
    }
}

// An empty name leaves the window unnamed.
inline void SetSkinNameProp(HWND wnd, const wchar_t* name) {
    RemoveSkinNameProp(wnd);  // renaming must not leak the previous atom
    if (!name || !*name) {
        return;
    }
    const ATOM atom = ::GlobalAddAtomW(name);
    if (atom &&
        !::SetPropW(wnd, kSkinNameProp, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(atom)))) {
        ::GlobalDeleteAtom(atom);
    }
}

// Empty when the window has no skin name.
inline std::wstring GetSkinNameProp(HWND wnd) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(::GetPropW(wnd, kSkinNameProp)));
    if (!atom) {
        return {};
    }
    wchar_t name[256] = {};  // atom names have at most 255 characters
    const UINT length = ::GlobalGetAtomNameW(atom, name, 256);
    return std::wstring(name, length);
}

}  // namespace win

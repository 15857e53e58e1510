// Every skinned window carries its skin element name in a window property so
// that test tools in another process can find controls by name. The value is
// a global atom because a property holds only a handle-sized number.
#pragma once

#include <windows.h>

#include <string>

namespace win {

inline constexpr wchar_t kSkinNameProp[] = L"NorvixSkinName";

inline void SetSkinNameProp(HWND wnd, const wchar_t* name) {
    if (!name || !*name) {
        return;
    }
    ATOM atom = ::GlobalAddAtomW(name);
    if (atom) {
        ::SetPropW(wnd, kSkinNameProp, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(atom)));
    }
}

// Called when the window is destroyed, so the atom's reference is dropped.
inline void RemoveSkinNameProp(HWND wnd) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(::RemovePropW(wnd, kSkinNameProp)));
    if (atom) {
        ::GlobalDeleteAtom(atom);
    }
}

inline std::wstring GetSkinNameProp(HWND wnd) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(::GetPropW(wnd, kSkinNameProp)));
    if (!atom) {
        return {};
    }
    wchar_t buf[256] = {};
    UINT n = ::GlobalGetAtomNameW(atom, buf, 256);
    return std::wstring(buf, n);
}

}  // namespace win

// The boundary between the host client (Tarvo.exe) and the speed-up plug-in
// (JOVFast.dll). A host includes this header; so does the plug-in.
//
// Loading: the host loads JOVFast.dll, looks up the two exports by their plain
// names and calls them on its user-interface thread:
//
//   Dll_Init(parent, host, reserved)   once; parent is the host window that
//                                      becomes the parent of the plug-in's panel,
//                                      host the object below, reserved unused.
//   Dll_DoFunction(text)               a notification, an XML document whose
//                                      /root/function names it ("Release" last).
//                                      Returns 0 after "Release", -1 otherwise.
//
// Calls back: the plug-in calls exactly one operation of the host object,
// CallHost, the sixth entry (slot 5) of its table of virtual operations. The
// first five entries and any after it are never called; they keep the slot
// where the host's own interface has it.
//
// Strings across the boundary: the request is a null-terminated UTF-16 string
// that stays owned by the plug-in. The reply is a BSTR allocated by the host
// with SysAllocString (or SysAllocStringLen); the plug-in takes ownership and
// frees it with SysFreeString. A null reply counts as an empty text. Both sides
// use the system's OLE string allocator (oleaut32), so host and plug-in never
// free each other's heap memory.
//
// Calling convention: the exports and CallHost use the Windows API convention
// (__stdcall), so a host built by another compiler can meet the plug-in.
#pragma once

#include <windows.h>
#include <oleauto.h>

struct IHostLink {
    // Slots 0-4: belong to the host; the plug-in never calls them.
    virtual void __stdcall HostReserved0() = 0;
    virtual void __stdcall HostReserved1() = 0;
    virtual void __stdcall HostReserved2() = 0;
    virtual void __stdcall HostReserved3() = 0;
    virtual void __stdcall HostReserved4() = 0;
    // Slot 5: one request, one reply, synchronously on the calling thread.
    virtual BSTR __stdcall CallHost(const wchar_t* request) = 0;

protected:
    ~IHostLink() = default;  // the host owns and deletes its object
};

// The two exports of JOVFast.dll, as a host looks them up with GetProcAddress.
using DllInitProc = void(__stdcall*)(HWND parent, IHostLink* host, DWORD reserved);
using DllDoFunctionProc = int(__stdcall*)(const wchar_t* text);

inline constexpr char kDllInitExport[] = "Dll_Init";
inline constexpr char kDllDoFunctionExport[] = "Dll_DoFunction";

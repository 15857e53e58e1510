// One tiny owner per Win32 resource kind. Each closes exactly what it holds.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <utility>

namespace win {

// Kernel handle closed with CloseHandle; both null and INVALID_HANDLE_VALUE
// mean "nothing held" because different APIs fail with different values.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) {
            Reset(std::exchange(o.h_, nullptr));
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Reset(); }

    HANDLE Get() const { return h_; }
    bool Valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE h = nullptr) {
        if (Valid()) {
            ::CloseHandle(h_);
        }
        h_ = h;
    }
    HANDLE Release() { return std::exchange(h_, nullptr); }

private:
    HANDLE h_ = nullptr;
};

// A library loaded with LoadLibrary and freed with FreeLibrary.
class Library {
public:
    Library() = default;
    explicit Library(const wchar_t* name) : h_(::LoadLibraryW(name)) {}
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() {
        if (h_) {
            ::FreeLibrary(h_);
        }
    }
    HMODULE Get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    template <typename Fn>
    Fn Proc(const char* name) const {
        return h_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(h_, name)))
                  : nullptr;
    }

private:
    HMODULE h_ = nullptr;
};

// A GDI object deleted with DeleteObject.
template <typename T>
class GdiObject {
public:
    explicit GdiObject(T obj = nullptr) : obj_(obj) {}
    GdiObject(GdiObject&& o) noexcept : obj_(std::exchange(o.obj_, nullptr)) {}
    GdiObject& operator=(GdiObject&& o) noexcept {
        if (this != &o) {
            Reset(std::exchange(o.obj_, nullptr));
        }
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    ~GdiObject() { Reset(); }
    T Get() const { return obj_; }
    void Reset(T obj = nullptr) {
        if (obj_) {
            ::DeleteObject(obj_);
        }
        obj_ = obj;
    }
    // For calls that take the object over on success (SetWindowRgn).
    T Release() { return std::exchange(obj_, nullptr); }

private:
    T obj_;
};

// SelectObject for the lifetime of the scope; a null object selects nothing.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? ::SelectObject(dc, obj) : nullptr) {}
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;
    ~ScopedSelect() {
        if (old_) {
            ::SelectObject(dc_, old_);
        }
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// The whole state of a DC (SaveDC) restored at the end of the scope.
class SavedDC {
public:
    explicit SavedDC(HDC dc) : dc_(dc), saved_(::SaveDC(dc)) {}
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;
    ~SavedDC() {
        if (saved_) {
            ::RestoreDC(dc_, saved_);
        }
    }

private:
    HDC dc_;
    int saved_;
};

// BeginPaint and EndPaint around a WM_PAINT answer.
class PaintDC {
public:
    explicit PaintDC(HWND wnd) : wnd_(wnd), dc_(::BeginPaint(wnd, &ps_)) {}
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    ~PaintDC() { ::EndPaint(wnd_, &ps_); }
    HDC Get() const { return dc_; }

private:
    HWND wnd_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// A window DC obtained with GetDC/GetWindowDC and given back with ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND wnd, bool whole = false)
        : wnd_(wnd), dc_(whole ? ::GetWindowDC(wnd) : ::GetDC(wnd)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() {
        if (dc_) {
            ::ReleaseDC(wnd_, dc_);
        }
    }
    HDC Get() const { return dc_; }

private:
    HWND wnd_;
    HDC dc_;
};

// A memory DC created with CreateCompatibleDC and deleted with DeleteDC.
class MemoryDC {
public:
    explicit MemoryDC(HDC like) : dc_(::CreateCompatibleDC(like)) {}
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    ~MemoryDC() {
        if (dc_) {
            ::DeleteDC(dc_);
        }
    }
    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

// COM for the calling thread, apartment-threaded.
class ScopedCom {
public:
    ScopedCom() : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ScopedCom(const ScopedCom&) = delete;
    ScopedCom& operator=(const ScopedCom&) = delete;
    ~ScopedCom() {
        if (ok_) {
            ::CoUninitialize();
        }
    }

private:
    bool ok_;
};

// A COM interface pointer released when the holder goes.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p_) {
            p_->Release();
        }
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    // For out-parameters of calls that hand over a new reference.
    T** Put() {
        if (p_) {
            p_->Release();
            p_ = nullptr;
        }
        return &p_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

private:
    T* p_ = nullptr;
};

}  // namespace win

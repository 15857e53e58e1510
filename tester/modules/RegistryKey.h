// Owner of one open registry key.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "modules/SystemProbeRules.h"

namespace Utils {

class CRegistryKey {
public:
    // root: a predefined key or any open key the keys of this holder live
    // under; it is never closed by the holder.
    explicit CRegistryKey(HKEY root = HKEY_LOCAL_MACHINE) : m_root(root) {}
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;
    virtual ~CRegistryKey();

    // Opens root\subKey; any key held before is closed first.
    bool Open(const std::wstring& subKey, REGSAM access = KEY_READ);
    // Creates or opens root\subKey (options: REG_OPTION_*).
    bool Create(const std::wstring& subKey, REGSAM access = KEY_ALL_ACCESS,
                DWORD options = REG_OPTION_NON_VOLATILE);
    // Creates or opens "SYSTEM\CurrentControlSet\Services\Tcpip\Performance"
    // under the root, volatile, with full access.
    bool CreatePerformanceKey();
    void Close();

    HKEY Get() const { return m_key; }
    HKEY Root() const { return m_root; }
    bool IsOpen() const { return m_key != nullptr; }

    // The whole value as stored, whatever its length.
    std::optional<probes::RegistryValue> QueryValue(const std::wstring& name) const;
    std::optional<std::wstring> QueryString(const std::wstring& name) const;
    std::optional<DWORD> QueryDword(const std::wstring& name) const;
    bool SetString(const std::wstring& name, const std::wstring& value);
    bool SetDword(const std::wstring& name, DWORD value);
    bool DeleteValue(const std::wstring& name);

    // A reader of this key's values for the probe rules.
    probes::RegistryValueReader Reader() const;

private:
    HKEY m_key = nullptr;
    HKEY m_root;
};

}  // namespace Utils

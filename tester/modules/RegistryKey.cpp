/*
 * Holds one Win32 registry key handle opened under a fixed root that is never closed here. Open or
 * Create replaces the held handle, the Query methods read through it, the Set and Delete methods
 * write through it, and the destructor closes it. Every reader and writer fails, with nullopt or
 * false, while no key is open. QueryValue is the only raw reader; QueryString, QueryDword and
 * Reader all build on it.
 */
#include "modules/RegistryKey.h"

#include <vector>

namespace Utils {

CRegistryKey::~CRegistryKey() {
    Close();
}

void CRegistryKey::Close() {
    if (m_key) {
        ::RegCloseKey(m_key);
        // Resetting to null lets Close run twice safely, so the destructor after an explicit Close
        // does not close the handle again.
        m_key = nullptr;
    }
}

bool CRegistryKey::Open(const std::wstring& subKey, REGSAM access) {
    // The old handle is closed even when the open then fails, so a failed Open leaves the holder
    // closed.
    Close();
    HKEY key = nullptr;
    if (::RegOpenKeyExW(m_root, subKey.c_str(), 0, access, &key) != ERROR_SUCCESS) {
        return false;
    }
    m_key = key;
    return true;
}

bool CRegistryKey::Create(const std::wstring& subKey, REGSAM access, DWORD options) {
    Close();
    HKEY key = nullptr;
    if (::RegCreateKeyExW(m_root, subKey.c_str(), 0, nullptr, options, access, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    m_key = key;
    return true;
}

bool CRegistryKey::CreatePerformanceKey() {
    // A volatile key exists only until the system restarts.
    return Create(L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Performance", KEY_ALL_ACCESS,
                  REG_OPTION_VOLATILE);
}

std::optional<probes::RegistryValue> CRegistryKey::QueryValue(const std::wstring& name) const {
    if (!m_key) {
        return std::nullopt;
    }
    probes::RegistryValue value;
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes no buffer and only learns the type and the size in bytes.
    if (::RegQueryValueExW(m_key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The value may grow between the two calls; ask again with the new size.
    for (int attempt = 0; attempt < 4; ++attempt) {
        value.data.resize(size);
        DWORD got = size;
        LONG rc = ::RegQueryValueExW(m_key, name.c_str(), nullptr, &type,
                                     value.data.empty() ? nullptr : value.data.data(), &got);
        if (rc == ERROR_SUCCESS) {
            // got can be smaller than the buffer, so trimming keeps only the bytes actually
            // written.
            value.data.resize(got);
            value.type = type;
            return value;
        }
        // Any error other than a too-small buffer ends the read; on ERROR_MORE_DATA got holds the
        // size now needed, and the next round uses it.
        if (rc != ERROR_MORE_DATA) {
            return std::nullopt;
        }
        size = got;
    }
    // After four rounds that each found the value grown, the read gives up.
    return std::nullopt;
}

std::optional<std::wstring> CRegistryKey::QueryString(const std::wstring& name) const {
    std::optional<probes::RegistryValue> value = QueryValue(name);
    if (!value) {
        return std::nullopt;
    }
    // The bound passed is the stored byte count of the value.
    return probes::BoundedRegistryString(*value, value->data.size());
}

std::optional<DWORD> CRegistryKey::QueryDword(const std::wstring& name) const {
    std::optional<probes::RegistryValue> value = QueryValue(name);
    if (!value) {
        return std::nullopt;
    }
    return probes::RegistryDword(*value);
}

bool CRegistryKey::SetString(const std::wstring& name, const std::wstring& value) {
    // The size includes the terminating null: L"ab" is stored as (2 + 1) * 2 = 6 bytes.
    return m_key && ::RegSetValueExW(m_key, name.c_str(), 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(value.c_str()),
                                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
                        ERROR_SUCCESS;
}

bool CRegistryKey::SetDword(const std::wstring& name, DWORD value) {
    return m_key &&
           ::RegSetValueExW(m_key, name.c_str(), 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&value), sizeof(value)) == ERROR_SUCCESS;
}

bool CRegistryKey::DeleteValue(const std::wstring& name) {
    return m_key && ::RegDeleteValueW(m_key, name.c_str()) == ERROR_SUCCESS;
}

probes::RegistryValueReader CRegistryKey::Reader() const {
    // The lambda captures this, so the reader must not outlive this holder.
    return [this](const std::wstring& name) { return QueryValue(name); };
}

}  // namespace Utils

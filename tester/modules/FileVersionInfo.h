// The version resource of one program file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace Utils {

class CFileVersionInfo {
public:
    CFileVersionInfo() { Reset(); }
    virtual ~CFileVersionInfo() = default;
    virtual void Reset();

    // Reads the file's version resource; false when it has none or it cannot
    // be read. Strings come from the translation that suits the user's
    // language best.
    bool Load(const std::wstring& path);

    const VS_FIXEDFILEINFO& FixedInfo() const { return m_fixed; }
    const std::wstring& GetCompanyName() const { return m_companyName; }
    const std::wstring& GetFileDescription() const { return m_fileDescription; }
    const std::wstring& GetFileVersion() const { return m_fileVersion; }
    const std::wstring& GetInternalName() const { return m_internalName; }
    const std::wstring& GetLegalCopyright() const { return m_legalCopyright; }
    const std::wstring& GetOriginalFileName() const { return m_originalFileName; }
    const std::wstring& GetProductName() const { return m_productName; }
    const std::wstring& GetProductVersion() const { return m_productVersion; }
    const std::wstring& GetComments() const { return m_comments; }
    const std::wstring& GetLegalTrademarks() const { return m_legalTrademarks; }
    const std::wstring& GetPrivateBuild() const { return m_privateBuild; }
    const std::wstring& GetSpecialBuild() const { return m_specialBuild; }

    // The user's default language; the tests replace it.
    void SetUserLanguage(std::uint16_t language) { m_userLanguage = language; }

private:
    VS_FIXEDFILEINFO m_fixed;
    std::wstring m_companyName;
    std::wstring m_fileDescription;
    std::wstring m_fileVersion;
    std::wstring m_internalName;
    std::wstring m_legalCopyright;
    std::wstring m_originalFileName;
    std::wstring m_productName;
    std::wstring m_productVersion;
    std::wstring m_comments;
    std::wstring m_legalTrademarks;
    std::wstring m_privateBuild;
    std::wstring m_specialBuild;
    std::uint16_t m_userLanguage = 0;
};

}  // namespace Utils

/*
 * Reads a program file's version resource into a fixed-info block and twelve standard strings,
 * taking the strings from the translation that best suits the user's language. Load resets first
 * and then fills in what it finds, so any field the file lacks stays empty or zeroed.
 */
#include "modules/FileVersionInfo.h"

#include <cstring>
#include <vector>

#include "modules/SystemProbeRules.h"

namespace Utils {

void CFileVersionInfo::Reset() {
    std::memset(&m_fixed, 0, sizeof(m_fixed));
    for (std::wstring* s :
         {&m_companyName, &m_fileDescription, &m_fileVersion, &m_internalName, &m_legalCopyright,
          &m_originalFileName, &m_productName, &m_productVersion, &m_comments, &m_legalTrademarks,
          &m_privateBuild, &m_specialBuild}) {
        s->clear();
    }
}

bool CFileVersionInfo::Load(const std::wstring& path) {
    // Clearing before each load means a failed or partial load never leaves values from a
    // previously loaded file.
    Reset();
    DWORD handle = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
    // A size of 0 means the file has no version resource or cannot be read.
    if (size == 0) {
        return false;
    }
    std::vector<unsigned char> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        return false;
    }
    void* data = nullptr;
    UINT bytes = 0;
    // The fixed block is taken only when its size matches exactly; otherwise it stays zeroed.
    if (::VerQueryValueW(block.data(), L"\\", &data, &bytes) && data &&
        bytes == sizeof(VS_FIXEDFILEINFO)) {
        std::memcpy(&m_fixed, data, sizeof(m_fixed));
    }

    std::vector<probes::Translation> table;
    if (::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &data, &bytes) && data) {
        table = probes::ParseTranslations(static_cast<const unsigned char*>(data), bytes);
    }
    // A language set through SetUserLanguage takes precedence; 0 means the system's user default
    // is used.
    const std::uint16_t user = m_userLanguage ? m_userLanguage : ::GetUserDefaultLangID();
    std::optional<std::size_t> chosen = probes::ChooseTranslation(table, user);
    if (!chosen) {
        // Finding no usable translation still counts as success, with only the fixed block filled.
        return true;
    }
    const probes::Translation& translation = table[*chosen];
    const std::pair<const wchar_t*, std::wstring*> names[] = {
        {L"CompanyName", &m_companyName},
        {L"FileDescription", &m_fileDescription},
        {L"FileVersion", &m_fileVersion},
        {L"InternalName", &m_internalName},
        {L"LegalCopyright", &m_legalCopyright},
        {L"OriginalFileName", &m_originalFileName},
        {L"ProductName", &m_productName},
        {L"ProductVersion", &m_productVersion},
        {L"Comments", &m_comments},
        {L"LegalTrademarks", &m_legalTrademarks},
        {L"PrivateBuild", &m_privateBuild},
        {L"SpecialBuild", &m_specialBuild},
    };
    for (const auto& [name, field] : names) {
        std::wstring query = probes::StringFileInfoPath(translation, name);
        // A string that the chosen translation lacks leaves its field empty.
        if (::VerQueryValueW(block.data(), query.c_str(), &data, &bytes) && data) {
            // The length counts characters and may include the null; read no
            // further than it says.
            const wchar_t* text = static_cast<const wchar_t*>(data);
            *field = std::wstring(text, ::wcsnlen(text, bytes));
        }
    }
    return true;
}

}  // namespace Utils

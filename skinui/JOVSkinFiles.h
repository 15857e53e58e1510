// Where a skin's text, images and GIF data come from: the five skin sources
// and their path and archive-entry rules. Portable: the Windows skin manager
// supplies the program directory and the bytes of the "SKINZIP" resource.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "JOVZipReader.h"

enum JOVSkinSource {
    SKIN_SOURCE_DIRECTORY = 0,          // program directory + "\" + skinDir + "\" + name
    SKIN_SOURCE_ARCHIVE_FILE = 1,       // ZIP archive file program directory + archiveFile
    SKIN_SOURCE_RESOURCE = 2,           // ZIP archive in the "SKINZIP" resource resourceId
    SKIN_SOURCE_PROGRAM_DIRECTORY = 3,  // program directory + name
    SKIN_SOURCE_ABSOLUTE = 4,           // name as a file path
};

struct JOVSkinConfig {
    std::wstring skinDir;   // "Skin_Fast", "updateskin"
    std::wstring skinFile;  // "newui.xml"
    int source = SKIN_SOURCE_DIRECTORY;
    std::wstring archiveFile;  // source 1: "Skin_Fast.dll"
    int resourceId = 0;        // source 2: 133
    // Source 2: the resource type holding the archive. An empty skinDir
    // means the skin's files lie at the archive's root.
    std::wstring resourceType = L"SKINZIP";
};

class CJOVSkinFiles {
public:
    // Fills `bytes` with the "SKINZIP" resource; false when there is none.
    using ResourceLoader = std::function<bool(int resourceId, std::vector<unsigned char>& bytes)>;

    // `programDirectory` ends with a separator (the directory of the process's
    // executable, for the plug-in that is the host's).
    void Configure(const JOVSkinConfig& config, std::wstring programDirectory,
                   ResourceLoader loader);
    const JOVSkinConfig& GetConfig() const { return config_; }
    const std::wstring& GetProgramDirectory() const { return programDirectory_; }

    // The skin text, decoded from UTF-8. Sources 1 and 2: the archive entry
    // skinDir/skinFile (first match ignoring case, "//" read as "/"). Sources
    // 0, 3 and 4 read skinFile by the file rules of GetFile. Empty when it is
    // missing.
    std::wstring ReadSkinText();

    // The bytes of an image or GIF file named by the skin, by the source's
    // rules. Source 1 opens and indexes the archive on first use and keeps it
    // open; source 2 keeps the resource's archive open likewise.
    bool GetFile(const std::wstring& name, std::vector<unsigned char>& bytes);

    // Closes the archive and frees its bytes.
    void Close();

    // Path rules, exposed for tests.
    std::wstring ImageKey(const std::wstring& name) const;        // "\" + skinDir + "\" + name
    // Sources 1 and 2: the entry name of a skin file, "/" separated.
    std::wstring EntryName(const std::wstring& name) const;
    std::wstring FilePath(const std::wstring& name) const;        // sources 0, 3, 4
    static std::wstring IndexKey(const std::wstring& entryName);  // "\" + lower-cased, "/" -> "\"
    // Index of the first entry whose name, "//" read as "/", equals `wanted`
    // ignoring case; -1 when none.
    static int FindEntryIgnoringCase(const CJOVZipReader& zip, const std::wstring& wanted);

private:
    bool OpenArchive();
    static bool ReadWholeFile(const std::wstring& path, std::vector<unsigned char>& bytes);

    JOVSkinConfig config_;
    std::wstring programDirectory_;
    ResourceLoader loader_;
    CJOVZipReader archive_;
    bool archiveTried_ = false;
    std::map<std::wstring, int> index_;  // source 1: IndexKey -> entry
};

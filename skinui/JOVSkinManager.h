// The process's skin: its document, font table, image cache, message filters
// and the files behind them (JOVSkinFiles.h). One manager per process,
// created before the first window and destroyed after the last; windows reach
// it through CJOVSkinManager::Get(). Everything runs on the UI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "JOVSkinDocument.h"
#include "JOVSkinFiles.h"
#include "JOVTranslateAccelerator.h"
#include "win/GdiplusSession.h"
#include "win/Holders.h"

class CJOVSkinManager {
public:
    // `instance` holds the "SKINZIP" resource (source 2). The program
    // directory is the directory of the process's executable.
    explicit CJOVSkinManager(HINSTANCE instance);
    ~CJOVSkinManager();
    CJOVSkinManager(const CJOVSkinManager&) = delete;
    CJOVSkinManager& operator=(const CJOVSkinManager&) = delete;

    // The process's manager: the first one constructed, until it is destroyed.
    static CJOVSkinManager* Get();

    // Replaces the directory the file sources read from (ends with "\");
    // tools and tests use it, the programs keep their executable's directory.
    void SetProgramDirectory(const std::wstring& directory);
    const std::wstring& GetProgramDirectory() const { return programDirectory_; }

    // Reads and parses the skin text; with a root, builds the font table.
    // Returns whether the document has a root. The plug-in loads
    // {"Skin_Fast", "newui.xml", SKIN_SOURCE_ARCHIVE_FILE, "Skin_Fast.dll"},
    // the updater {"updateskin", "newui.xml", SKIN_SOURCE_RESOURCE, "", 133}.
    bool LoadSkin(const JOVSkinConfig& config);

    const CJOVSkinDocument& GetDocument() const { return document_; }
    // Element by document path ("ROOT/MAIN"); null without a root.
    const CJOVSkinElement* FindElement(const std::wstring& path) const;

    // The image of that name (exact, case-sensitive cache key), decoded once
    // and owned by the manager until Release. Still images are converted to a
    // 32-bit ARGB bitmap; animated images (two or more frames) stay as
    // loaded. Null when the file is missing or does not decode; a failure is
    // not cached.
    Gdiplus::Image* GetImage(const std::wstring& name);

    // What GetImage has done since the last Release: calls, and decodes
    // attempted. A name that decodes is decoded once and then served from the
    // cache; a file that fails is tried again on every call.
    struct ImageStats {
        std::uint64_t calls = 0;
        std::uint64_t decodes = 0;
        std::uint64_t cached = 0;  // distinct names held decoded now
    };
    ImageStats GetImageStats() const {
        ImageStats stats = imageStats_;
        stats.cached = images_.size();
        return stats;
    }

    // The raw bytes of a skin file (GIF controls decode their own copy).
    bool ReadSkinFile(const std::wstring& name, std::vector<unsigned char>& bytes);

    // The font at a table index. An index the table does not have gives the
    // first font; null only when the skin defines no font.
    HFONT GetFont(int index) const;
    int GetFontCount() const { return static_cast<int>(fonts_.size()); }

    // Message filters, consulted in the order they were added.
    void AddFilter(IJOVTranslateAccelerator* filter);
    void RemoveFilter(IJOVTranslateAccelerator* filter);
    // Offers the message to each filter; true when one consumed it. A filter
    // may add or remove filters while it runs.
    bool PreTranslateMessage(MSG* msg);

    // Frees the cached images, the archive and its bytes, the fonts, the
    // filter list and the document.
    void Release();

    const JOVSkinConfig& GetConfig() const { return files_.GetConfig(); }

private:
    struct CachedImage;
    std::unique_ptr<CachedImage> Decode(const std::vector<unsigned char>& bytes) const;
    void BuildFonts();

    win::GdiplusSession gdiplus_;
    HINSTANCE instance_;
    std::wstring programDirectory_;
    CJOVSkinFiles files_;
    CJOVSkinDocument document_;
    std::vector<win::GdiObject<HFONT>> fonts_;
    std::vector<IJOVTranslateAccelerator*> filters_;
    std::map<std::wstring, std::unique_ptr<CachedImage>> images_;
    ImageStats imageStats_;
};

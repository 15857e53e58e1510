/*
 * Holds the process's skin state. LoadSkin clears the previous document, fonts and images, points
 * the file layer at a Windows resource loader, parses the skin text and builds GDI fonts from it.
 * Images are decoded through GDI+ on first request and cached by name. Still images are copied to
 * ARGB bitmaps, while animated ones keep their stream. Filters are raw pointers kept in a list,
 * and Release frees everything else the manager holds.
 */
#include "JOVSkinManager.h"

#include <algorithm>

#include "JOVDraw.h"
#include "JOVSkinFonts.h"

namespace {

// Set by the first manager constructed and cleared only by that same manager's destructor. A later
// manager never becomes the global one.
CJOVSkinManager* g_manager = nullptr;

std::wstring ExecutableDirectory() {
    // The buffer has room for an extended-length path, and the returned length trims it.
    std::wstring path(32768, L'\0');
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    // Keeps everything through the last "\" or "/", so "C:\app\x.exe" gives "C:\app\". With no
    // separator, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

}  // namespace

// An animated image keeps reading frames from its stream, so the stream
// lives as long as the image.
struct CJOVSkinManager::CachedImage {
    skinui::StreamPtr stream;
    std::unique_ptr<Gdiplus::Image> image;
};

CJOVSkinManager::CJOVSkinManager(HINSTANCE instance)
    : instance_(instance), programDirectory_(ExecutableDirectory()) {
    if (!g_manager) {
        g_manager = this;
    }
}

CJOVSkinManager::~CJOVSkinManager() {
    Release();
    if (g_manager == this) {
        g_manager = nullptr;
    }
}

CJOVSkinManager* CJOVSkinManager::Get() {
    return g_manager;
}

void CJOVSkinManager::SetProgramDirectory(const std::wstring& directory) {
    programDirectory_ = directory;
}

bool CJOVSkinManager::LoadSkin(const JOVSkinConfig& config) {
    // Filters are kept across loads. Everything else from the previous skin is gone even when this
    // load fails.
    images_.clear();
    fonts_.clear();
    document_.Clear();
    // The lambda captures copies of the instance and the resource type, so it still works inside
    // files_ after LoadSkin returns.
    const HINSTANCE instance = instance_;
    const std::wstring type = config.resourceType;
    files_.Configure(config, programDirectory_,
                     [instance, type](int id, std::vector<unsigned char>& bytes) {
                         HRSRC info =
                             ::FindResourceW(instance, MAKEINTRESOURCEW(id), type.c_str());
                         HGLOBAL loaded = info ? ::LoadResource(instance, info) : nullptr;
                         const void* data = loaded ? ::LockResource(loaded) : nullptr;
                         if (!data) {
                             return false;
                         }
                         const auto* begin = static_cast<const unsigned char*>(data);
                         // Copies the locked resource memory into bytes, which OpenArchive then
                         // moves into the archive reader.
                         bytes.assign(begin, begin + ::SizeofResource(instance, info));
                         return true;
                     });
    // Without a root no fonts are built, so GetFont returns null until a later load succeeds.
    if (!document_.Parse(files_.ReadSkinText())) {
        return false;
    }
    BuildFonts();
    return true;
}

const CJOVSkinElement* CJOVSkinManager::FindElement(const std::wstring& path) const {
    return document_.FindElement(path);
}

bool CJOVSkinManager::ReadSkinFile(const std::wstring& name, std::vector<unsigned char>& bytes) {
    return files_.GetFile(name, bytes);
}

Gdiplus::Image* CJOVSkinManager::GetImage(const std::wstring& name) {
    ++imageStats_.calls;
    // A hit returns the cached pointer without touching the file layer. The key is the name
    // exactly as passed, so "A.png" and "a.png" are cached apart.
    if (const auto hit = images_.find(name); hit != images_.end()) {
        return hit->second->image.get();
    }
    // Without a running GDI+ session nothing decodes, and such a call counts in calls but not in
    // decodes.
    if (!gdiplus_.Started()) {
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    // An empty file is treated as missing and never reaches the decoder.
    if (!files_.GetFile(name, bytes) || bytes.empty()) {
        return nullptr;
    }
    ++imageStats_.decodes;
    std::unique_ptr<CachedImage> cached = Decode(bytes);
    if (!cached) {
        return nullptr;
    }
    Gdiplus::Image* image = cached->image.get();
    // Only successful decodes are stored, so a failing name repeats GetFile and Decode on every
    // call.
    images_.emplace(name, std::move(cached));
    return image;
}

std::unique_ptr<CJOVSkinManager::CachedImage> CJOVSkinManager::Decode(
    const std::vector<unsigned char>& bytes) const {
    auto cached = std::make_unique<CachedImage>();
    cached->stream = skinui::StreamOver(bytes);
    if (!cached->stream) {
        return nullptr;
    }
    cached->image = std::make_unique<Gdiplus::Image>(cached->stream.get());
    Gdiplus::Image& image = *cached->image;
    const UINT width = image.GetWidth();
    const UINT height = image.GetHeight();
    // Zero-sized images are rejected even when GDI+ reports Ok.
    if (image.GetLastStatus() != Gdiplus::Ok || width == 0 || height == 0) {
        return nullptr;
    }
    UINT frames = 1;
    // Only the first frame dimension is counted. No dimensions, or a failed list, counts as one
    // frame.
    if (const UINT dimensions = image.GetFrameDimensionsCount(); dimensions > 0) {
        std::vector<GUID> ids(dimensions);
        if (image.GetFrameDimensionsList(ids.data(), dimensions) == Gdiplus::Ok) {
            frames = image.GetFrameCount(&ids[0]);
        }
    }
    if (frames >= 2) {
        return cached;
    }
    // Still images become plain ARGB bitmaps, so every draw is a simple blit.
    std::unique_ptr<Gdiplus::Bitmap> bitmap = skinui::CopyToArgb(image);
    if (!bitmap) {
        return nullptr;
    }
    // The converted entry carries no stream. The original image and its stream are freed when
    // cached goes out of scope on return.
    auto converted = std::make_unique<CachedImage>();
    converted->image = std::move(bitmap);
    return converted;
}

void CJOVSkinManager::BuildFonts() {
    fonts_.clear();
    for (const JOVSkinFontInfo& fontInfo : ReadSkinFonts(document_)) {
        LOGFONTW font{};
        font.lfHeight = fontInfo.height;
        font.lfWeight = fontInfo.weight;
        font.lfItalic = fontInfo.italic ? TRUE : FALSE;
        font.lfUnderline = fontInfo.underline ? TRUE : FALSE;
        // Every font gets the GB2312 character set and proof quality, whatever the skin says.
        font.lfCharSet = GB2312_CHARSET;
        font.lfOutPrecision = OUT_DEFAULT_PRECIS;
        font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        font.lfQuality = PROOF_QUALITY;
        font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
        // Writes at most LF_FACESIZE - 1 characters and no terminator. The zero-initialized
        // LOGFONTW supplies the terminator, and longer names are cut.
        fontInfo.face.copy(font.lfFaceName, LF_FACESIZE - 1);
        // A failed creation still takes a slot, so indices keep matching FONT order, and GetFont
        // may then return null for that slot.
        fonts_.emplace_back(::CreateFontIndirectW(&font));
    }
}

HFONT CJOVSkinManager::GetFont(int index) const {
    const int slot = ResolveSkinFontIndex(index, fonts_.size());
    return slot < 0 ? nullptr : fonts_[static_cast<std::size_t>(slot)].Get();
}

void CJOVSkinManager::AddFilter(IJOVTranslateAccelerator* filter) {
    // Null and duplicate filters are ignored, so a filter is consulted at most once per message.
    if (filter && std::find(filters_.begin(), filters_.end(), filter) == filters_.end()) {
        filters_.push_back(filter);
    }
}

void CJOVSkinManager::RemoveFilter(IJOVTranslateAccelerator* filter) {
    // Removes every occurrence, and does nothing for a filter that is not in the list.
    filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

bool CJOVSkinManager::PreTranslateMessage(MSG* msg) {
    // Iterates over a copy, so a filter that changes the list does not upset the loop. Each one is
    // rechecked against the live list, so a filter removed during the pass is skipped. Filters
    // added during the pass wait for the next message.
    const std::vector<IJOVTranslateAccelerator*> snapshot = filters_;
    for (IJOVTranslateAccelerator* filter : snapshot) {
        const bool stillThere =
            std::find(filters_.begin(), filters_.end(), filter) != filters_.end();
        if (stillThere && filter->PreTranslateMessage(msg)) {
            return true;
        }
    }
    return false;
}

void CJOVSkinManager::Release() {
    images_.clear();
    files_.Close();
    fonts_.clear();
    // The filters are only dropped from the list, never deleted. The statistics restart at zero.
    filters_.clear();
    document_.Clear();
    imageStats_ = {};
}

/*
 * Tests for CJOVSkinManager, which is built on the process module, registers itself as the
 * instance returned by Get and, through LoadSkin, exposes parsed elements, a font table, GDI+
 * images cached by name and raw skin file bytes. Release drops the elements and fonts. Fixture
 * images and archives come from the test executable's RCDATA resources, or from zips built at run
 * time and written to a temp folder that is given through SetProgramDirectory before LoadSkin. The
 * last test covers the message filter chain: filters are offered a message in the order they were
 * added until one returns nonzero, and removal while the chain runs is allowed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "JOVSkinManager.h"
#include "TempDir.h"
#include "ZipBuilder.h"

namespace {

using skinui::test::BuildZip;
using skinui::test::TempDir;

// Copies a resource of the test executable into a vector, giving an empty vector when no data
// pointer comes back.
std::vector<unsigned char> Resource(int id) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
    const auto* data =
        static_cast<const unsigned char*>(::LockResource(::LoadResource(module, info)));
    return data ? std::vector<unsigned char>(data, data + ::SizeofResource(module, info))
                : std::vector<unsigned char>();
}

std::string Str(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The truncate flag lets a later write fully replace an earlier file, which the retry test relies
// on.
void WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Takes the first frame dimension and counts the frames in it, so an animated GIF can be shown to
// keep both of its frames.
UINT FrameCount(Gdiplus::Image* image) {
    GUID id{};
    image->GetFrameDimensionsList(&id, 1);
    return image->GetFrameCount(&id);
}

// The pixels make_fixtures.py draws into alpha.png, as ARGB.
void ExpectAlphaPixels(Gdiplus::Image* image) {
    ASSERT_NE(image, nullptr);
    // This format check shows that still images are converted to 32-bit ARGB rather than left in
    // their stored format.
    EXPECT_EQ(image->GetPixelFormat(), PixelFormat32bppARGB);
    EXPECT_EQ(image->GetWidth(), 4u);
    EXPECT_EQ(image->GetHeight(), 2u);
    auto* bitmap = static_cast<Gdiplus::Bitmap*>(image);
    Gdiplus::Color c;
    ASSERT_EQ(bitmap->GetPixel(0, 0, &c), Gdiplus::Ok);
    EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
    ASSERT_EQ(bitmap->GetPixel(1, 0, &c), Gdiplus::Ok);
    EXPECT_EQ(c.GetA(), 128);
    // The green channel of the half-transparent pixel is allowed a small tolerance, while the
    // other checks are exact.
    EXPECT_NEAR(c.GetG(), 255, 2);
    ASSERT_EQ(bitmap->GetPixel(2, 0, &c), Gdiplus::Ok);
    EXPECT_EQ(c.GetA(), 0);
    ASSERT_EQ(bitmap->GetPixel(0, 1, &c), Gdiplus::Ok);
    EXPECT_EQ(c.GetValue(), 0xFF0A141Eu);
    ASSERT_EQ(bitmap->GetPixel(1, 1, &c), Gdiplus::Ok);
    EXPECT_EQ(c.GetA(), 64);
}

TEST(SkinManager, ResourceSkinLikeTheUpdater) {
    CJOVSkinManager manager(::GetModuleHandleW(nullptr));
    // Constructing a manager is enough to make it the instance returned by Get.
    EXPECT_EQ(CJOVSkinManager::Get(), &manager);
    ASSERT_TRUE(manager.LoadSkin({L"updateskin", L"newui.xml", SKIN_SOURCE_RESOURCE, L"", 133}));
    const CJOVSkinElement* main = manager.FindElement(L"ROOT/MAIN");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetString(L"TITLE"), L"软件更新");
    EXPECT_NE(manager.FindElement(L"ROOT/MAIN/BUTTON_CLOSE"), nullptr);

    // Entries are found ignoring case; still images become ARGB bitmaps.
    Gdiplus::Image* bg = manager.GetImage(L"mainbg.png");
    ExpectAlphaPixels(bg);
    EXPECT_EQ(manager.GetImage(L"mainbg.png"), bg) << "decoded once, then cached";
    // The lookup ignores case, but the image cache is keyed by the exact requested name, so this
    // decodes a second image.
    Gdiplus::Image* other = manager.GetImage(L"MainBg.png");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, bg) << "cache names are case-sensitive";

    // Animated images stay as loaded.
    Gdiplus::Image* anim = manager.GetImage(L"anim.gif");
    ASSERT_NE(anim, nullptr);
    // Two frames remain, so animated images are not flattened into a single ARGB bitmap.
    EXPECT_EQ(FrameCount(anim), 2u);
    EXPECT_EQ(manager.GetImage(L"anim.gif"), anim);

    // A name that does not decode and a name with no entry both give null.
    EXPECT_EQ(manager.GetImage(L"broken.png"), nullptr);
    EXPECT_EQ(manager.GetImage(L"missing.png"), nullptr);

    // GIF controls read the raw bytes.
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(manager.ReadSkinFile(L"anim.gif", bytes));
    // The bytes equal the resource exactly, so ReadSkinFile returns the stored file undecoded.
    EXPECT_EQ(bytes, Resource(202));

    // Fonts: two in the table; an index beyond it gives the first.
    ASSERT_EQ(manager.GetFontCount(), 2);
    ASSERT_NE(manager.GetFont(0), nullptr);
    EXPECT_NE(manager.GetFont(1), manager.GetFont(0));
    // Any index outside 0..count-1, large or negative, falls back to font 0.
    EXPECT_EQ(manager.GetFont(7), manager.GetFont(0));
    EXPECT_EQ(manager.GetFont(-1), manager.GetFont(0));
    LOGFONTW font{};
    // GetObjectW returns the number of bytes it filled, and a full LOGFONTW shows the handle is a
    // font.
    ASSERT_EQ(::GetObjectW(manager.GetFont(1), sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_EQ(font.lfHeight, -14);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfCharSet, GB2312_CHARSET);
    EXPECT_STREQ(font.lfFaceName, L"微软雅黑");

    manager.Release();
    // After Release the elements and fonts are gone, so lookups give null.
    EXPECT_EQ(manager.FindElement(L"ROOT/MAIN"), nullptr);
    EXPECT_EQ(manager.GetFont(0), nullptr);
}

TEST(SkinManager, MissingResourceGivesNoSkin) {
    CJOVSkinManager manager(::GetModuleHandleW(nullptr));
    // No resource answers for 134, so LoadSkin fails and every query below comes back empty.
    EXPECT_FALSE(manager.LoadSkin({L"updateskin", L"newui.xml", SKIN_SOURCE_RESOURCE, L"", 134}));
    EXPECT_EQ(manager.FindElement(L"ROOT"), nullptr);
    EXPECT_EQ(manager.GetFontCount(), 0);
    EXPECT_EQ(manager.GetFont(0), nullptr);
    EXPECT_EQ(manager.GetImage(L"mainbg.png"), nullptr);
}

TEST(SkinManager, ArchiveFileSkinLikeThePlugin) {
    TempDir dir;
    const std::string alpha = Str(Resource(201));
    WriteFile(dir.Path() / "Skin_Fast.dll",
              BuildZip({{"Skin_Fast/newui.xml",
                         "<ROOT><FONTS><FONT NAME=\"Arial\" SIZE=\"9\"/></FONTS><PANE/></ROOT>"},
                        {"Skin_Fast/BG.PNG", alpha},
                        {"Skin_Fast/bad.png", Str(Resource(203))}}));
    CJOVSkinManager manager(::GetModuleHandleW(nullptr));
    // The archive is written to the temp folder, so the program directory is set before LoadSkin
    // to make it look there.
    manager.SetProgramDirectory(dir.WideWithSeparator());
    ASSERT_TRUE(manager.LoadSkin(
        {L"Skin_Fast", L"newui.xml", SKIN_SOURCE_ARCHIVE_FILE, L"Skin_Fast.dll", 0}));
    EXPECT_NE(manager.FindElement(L"ROOT/PANE"), nullptr);
    EXPECT_EQ(manager.GetFontCount(), 1);
    Gdiplus::Image* bg = manager.GetImage(L"bg.png");
    ExpectAlphaPixels(bg);
    EXPECT_EQ(manager.GetImage(L"bg.png"), bg);
    // bad.png holds bytes that do not decode, so it gives null even though the entry exists.
    EXPECT_EQ(manager.GetImage(L"bad.png"), nullptr);
}

TEST(SkinManager, NotAnArchiveGivesNoSkin) {
    TempDir dir;
    // The file holds bytes that are not a zip, which makes LoadSkin return false.
    WriteFile(dir.Path() / "Skin_Fast.dll", Resource(203));
    CJOVSkinManager manager(::GetModuleHandleW(nullptr));
    manager.SetProgramDirectory(dir.WideWithSeparator());
    EXPECT_FALSE(manager.LoadSkin(
        {L"Skin_Fast", L"newui.xml", SKIN_SOURCE_ARCHIVE_FILE, L"Skin_Fast.dll", 0}));
    EXPECT_EQ(manager.GetImage(L"bg.png"), nullptr);
}

TEST(SkinManager, DirectorySkinDecodesOnceAndRetriesFailures) {
    TempDir dir;
    const std::filesystem::path skin = dir.Path() / "Skin";
    WriteFile(skin / "newui.xml", std::vector<unsigned char>({'<', 'R', 'O', 'O', 'T', '/', '>'}));
    WriteFile(skin / "a.png", Resource(201));
    WriteFile(skin / "later.png", Resource(203));
    CJOVSkinManager manager(::GetModuleHandleW(nullptr));
    manager.SetProgramDirectory(dir.WideWithSeparator());
    ASSERT_TRUE(manager.LoadSkin({L"Skin", L"newui.xml", SKIN_SOURCE_DIRECTORY, L"", 0}));

    Gdiplus::Image* a = manager.GetImage(L"a.png");
    ExpectAlphaPixels(a);
    // Deleting the file after the first decode shows that the second request is answered from the
    // cache.
    std::filesystem::remove(skin / "a.png");
    EXPECT_EQ(manager.GetImage(L"a.png"), a) << "served from the cache, the file is not read again";

    // A failure is not cached: once the file decodes, the next request gets it.
    EXPECT_EQ(manager.GetImage(L"later.png"), nullptr);
    // Replacing the bytes with a decodable image succeeds on the next request, because the earlier
    // failure was not stored.
    WriteFile(skin / "later.png", Resource(201));
    ExpectAlphaPixels(manager.GetImage(L"later.png"));
}

// Records its id in a log shared by all filters, runs the optional onCall hook, then returns the
// result it was built with, where nonzero means the message was consumed.
class RecordingFilter : public IJOVTranslateAccelerator {
public:
    RecordingFilter(LRESULT result, std::vector<int>& calls, int id)
        : result_(result), calls_(calls), id_(id) {}
    LRESULT PreTranslateMessage(MSG*) override {
        calls_.push_back(id_);
        if (onCall) onCall();
        return result_;
    }
    std::function<void()> onCall;

private:
    LRESULT result_;
    std::vector<int>& calls_;
    int id_;
};

TEST(SkinManager, FiltersAreOfferedInOrderUntilOneConsumes) {
    CJOVSkinManager manager(::GetModuleHandleW(nullptr));
    std::vector<int> calls;
    RecordingFilter pass(0, calls, 1), consume(1, calls, 2), never(1, calls, 3);
    manager.AddFilter(&pass);
    manager.AddFilter(&consume);
    manager.AddFilter(&never);
    MSG msg{};
    // The first filter passes and the second consumes, so the third is never asked.
    EXPECT_TRUE(manager.PreTranslateMessage(&msg));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    // A filter that removes the next one while it runs.
    calls.clear();
    // The first filter removes the second while the chain is running, and the chain goes on to the
    // third, which consumes.
    pass.onCall = [&] { manager.RemoveFilter(&consume); };
    EXPECT_TRUE(manager.PreTranslateMessage(&msg));
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));

    manager.RemoveFilter(&never);
    calls.clear();
    // Only the passing filter remains, so nothing consumes and PreTranslateMessage returns false.
    EXPECT_FALSE(manager.PreTranslateMessage(&msg));
    EXPECT_EQ(calls, (std::vector<int>{1}));
}

}  // namespace

/*
 * Tests for CJOVSkinFiles, which finds a skin's XML text and its other files from an archive on
 * disk, an archive supplied by a callback, a skin folder, the program folder or full paths. Each
 * test first calls Configure with a positional config, the program directory and an optional
 * resource callback, then reads through ReadSkinText and GetFile. Configure can be called again
 * with GetConfig to re-read a source whose files changed on disk. Archives are zip bytes built in
 * memory by BuildZip, and folder sources are files written under a TempDir.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "JOVSkinDocument.h"
#include "JOVSkinFiles.h"
#include "TempDir.h"
#include "ZipBuilder.h"

namespace {

using skinui::test::BuildZip;
using skinui::test::TempDir;

// Parent folders are created first so nested skin paths can be written into an empty temp folder,
// and binary mode keeps the bytes unchanged.
void WriteFile(const std::filesystem::path& path, const std::string& data) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << data;
}

// Turns the bytes into a string so EXPECT_EQ can compare them with a literal and print them
// readably.
std::string Text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The text starts with a UTF-8 byte order mark before the XML declaration, so the parse below also
// shows that the mark does not stop the text from being read.
const char kSkinText[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<ROOT><MAIN TITLE=\"\xE6\x9B\xB4\xE6\x96\xB0\"/></ROOT>";  // "更新"

TEST(SkinFiles, ArchiveFileSource) {
    TempDir dir;
    // BG.PNG and bg.png differ only by case and so lower-case to the same index key; the GetFile
    // check below shows which of the two is kept.
    const auto zip = BuildZip({
        {"Skin_Fast//NEWUI.XML", kSkinText},
        {"Skin_Fast/BG.PNG", "bg-bytes"},
        {"Skin_Fast/bg.png", "second-of-the-same-key"},
        {"Skin_Fast/sub/icon.png", "icon"},
    });
    // An archive-file source is looked up in the directory passed to Configure, so the archive is
    // written there under the name the config gives.
    ASSERT_TRUE(skinui::test::WriteFileBytes((dir.Path() / "Skin_Fast.dll").string(), zip));
    CJOVSkinFiles files;
    // The config fields are positional: skin folder, text file name, source kind, archive file
    // name and resource id, with 0 where the source needs no id.
    files.Configure({L"Skin_Fast", L"newui.xml", SKIN_SOURCE_ARCHIVE_FILE, L"Skin_Fast.dll", 0},
                    dir.WideWithSeparator(), nullptr);
    // The text entry is matched ignoring case, with "//" read as "/".
    CJOVSkinDocument doc;
    ASSERT_TRUE(doc.Parse(files.ReadSkinText()));
    EXPECT_EQ(doc.FindElement(L"ROOT/MAIN")->GetString(L"TITLE"), L"更新");
    std::vector<unsigned char> bytes;
    // Images through the lower-cased index; the first entry of a key wins.
    ASSERT_TRUE(files.GetFile(L"bg.png", bytes));
    EXPECT_EQ(Text(bytes), "bg-bytes");
    // A backslash and mixed case in the request still reach sub/icon.png, because IndexKey turns
    // slashes into backslashes and lower-cases ASCII letters.
    ASSERT_TRUE(files.GetFile(L"SUB\\Icon.png", bytes));
    EXPECT_EQ(Text(bytes), "icon");
    ASSERT_TRUE(files.GetFile(L"sub/icon.png", bytes)) << "the index reads / as \\";
    // The vector still held "icon" before this call, so the empty check below shows that a failed
    // lookup clears it.
    EXPECT_FALSE(files.GetFile(L"missing.png", bytes));
    EXPECT_TRUE(bytes.empty());
}

// One object is reconfigured three times (no file, bytes that are not a zip, a zip without the
// text entry), and each state gives empty text.
TEST(SkinFiles, MissingOrBrokenArchiveGivesNoText) {
    TempDir dir;
    CJOVSkinFiles files;
    files.Configure({L"Skin_Fast", L"newui.xml", SKIN_SOURCE_ARCHIVE_FILE, L"Skin_Fast.dll", 0},
                    dir.WideWithSeparator(), nullptr);
    EXPECT_EQ(files.ReadSkinText(), L"");
    WriteFile(dir.Path() / "Skin_Fast.dll", "MZ this is not a zip");
    files.Configure(files.GetConfig(), dir.WideWithSeparator(), nullptr);
    EXPECT_EQ(files.ReadSkinText(), L"");
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(files.GetFile(L"bg.png", bytes));
    // An archive without the text entry.
    ASSERT_TRUE(skinui::test::WriteFileBytes((dir.Path() / "Skin_Fast.dll").string(),
                                             BuildZip({{"other/newui.xml", "<ROOT/>"}})));
    // The only entry is under other/, not Skin_Fast/, so no text entry matches.
    files.Configure(files.GetConfig(), dir.WideWithSeparator(), nullptr);
    EXPECT_EQ(files.ReadSkinText(), L"");
}

// The callback receives the configured id and fills the bytes with a zip; the folder "updateskin"
// matches the entry prefix UpdateSkin only because case is ignored.
TEST(SkinFiles, ResourceSource) {
    const auto zip = BuildZip({
        {"UpdateSkin/NewUI.xml", "<ROOT><MAIN/></ROOT>"},
        {"updateskin/MAINBG.png", "main-bg"},
    });
    int asked = 0;
    CJOVSkinFiles files;
    files.Configure({L"updateskin", L"newui.xml", SKIN_SOURCE_RESOURCE, L"", 133}, L"",
                    [&](int id, std::vector<unsigned char>& bytes) {
                        ++asked;
                        if (id != 133) return false;
                        bytes = zip;
                        return true;
                    });
    EXPECT_EQ(files.ReadSkinText(), L"<ROOT><MAIN/></ROOT>");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(files.GetFile(L"mainbg.png", bytes));
    EXPECT_EQ(Text(bytes), "main-bg");
    // Both the text read and the image read are served by this single callback call.
    EXPECT_EQ(asked, 1) << "the resource's archive stays open";

    // A callback that returns false leaves both the text and every file lookup empty.
    CJOVSkinFiles none;
    none.Configure({L"updateskin", L"newui.xml", SKIN_SOURCE_RESOURCE, L"", 134}, L"",
                   [](int, std::vector<unsigned char>&) { return false; });
    EXPECT_EQ(none.ReadSkinText(), L"");
    EXPECT_FALSE(none.GetFile(L"mainbg.png", bytes));
}

TEST(SkinFiles, DirectoryProgramDirectoryAndAbsoluteSources) {
    TempDir dir;
    WriteFile(dir.Path() / "Skin_Fast" / "newui.xml", "<ROOT/>");
    WriteFile(dir.Path() / "Skin_Fast" / "a.png", "in-skin-dir");
    WriteFile(dir.Path() / "a.png", "in-program-dir");
    std::vector<unsigned char> bytes;

    CJOVSkinFiles files;
    files.Configure({L"Skin_Fast", L"newui.xml", SKIN_SOURCE_DIRECTORY, L"", 0},
                    dir.WideWithSeparator(), nullptr);
    // FilePath appends a backslash, the skin folder and the file name to the directory string
    // exactly as it was passed in.
    EXPECT_EQ(files.FilePath(L"a.png"), dir.WideWithSeparator() + L"\\Skin_Fast\\a.png");
    EXPECT_EQ(files.ReadSkinText(), L"<ROOT/>");
    ASSERT_TRUE(files.GetFile(L"a.png", bytes));
    EXPECT_EQ(Text(bytes), "in-skin-dir");

    // For this source the text name already includes the skin folder, and other files are resolved
    // against the program folder itself, so a.png gives the top-level copy.
    files.Configure({L"Skin_Fast", L"Skin_Fast\\newui.xml", SKIN_SOURCE_PROGRAM_DIRECTORY, L"", 0},
                    dir.WideWithSeparator(), nullptr);
    EXPECT_EQ(files.ReadSkinText(), L"<ROOT/>");
    ASSERT_TRUE(files.GetFile(L"a.png", bytes));
    EXPECT_EQ(Text(bytes), "in-program-dir");

    const std::wstring absolute = (dir.Path() / "Skin_Fast" / "a.png").wstring();
    // Both the text path and the file path are full paths, so the reads succeed even though the
    // directory argument names no real folder.
    files.Configure({L"Skin_Fast", (dir.Path() / "Skin_Fast" / "newui.xml").wstring(),
                     SKIN_SOURCE_ABSOLUTE, L"", 0},
                    L"unused", nullptr);
    EXPECT_EQ(files.ReadSkinText(), L"<ROOT/>");
    ASSERT_TRUE(files.GetFile(absolute, bytes));
    EXPECT_EQ(Text(bytes), "in-skin-dir");
    EXPECT_FALSE(files.GetFile(absolute + L".missing", bytes));
}

// Keys are computed without touching the disk: there is no program directory and no archive.
TEST(SkinFiles, KeysFollowTheArchiveRules) {
    CJOVSkinFiles files;
    files.Configure({L"Skin_Fast", L"newui.xml", SKIN_SOURCE_ARCHIVE_FILE, L"Skin_Fast.dll", 0},
                    L"", nullptr);
    // ImageKey adds a leading backslash and the skin folder and keeps the file name's case.
    EXPECT_EQ(files.ImageKey(L"bg.png"), L"\\Skin_Fast\\bg.png");
    EXPECT_EQ(CJOVSkinFiles::IndexKey(L"Skin_Fast/BG.PNG"), L"\\skin_fast\\bg.png");
    // Only ASCII letters are lowered: the non-ASCII folder name and Ä stay as they are, while PNG
    // becomes png.
    EXPECT_EQ(CJOVSkinFiles::IndexKey(L"中文/Ä.PNG"), L"\\中文\\Ä.png");
}

}  // namespace

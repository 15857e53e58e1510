/*
 * Checks the ZIP entry name rules through tables of raw names and expected results. It then drives
 * CJOVZipReader over archives made by BuildZip, some of them patched by the builder's helpers to
 * be broken, encrypted or corrupt. Listing, extraction to memory and extraction into a temporary
 * base directory are each checked for their result codes, for the files they leave, and for
 * nothing being written outside the base.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "JOVZipReader.h"
#include "TempDir.h"
#include "ZipBuilder.h"
#include "ZipEntryName.h"

namespace skinui {
namespace {

using test::BuildZip;
using test::ZipInput;

TEST(ZipEntryName, HostileNamesAreMadeSafe) {
    // Each pair is a raw name and its expected safe name: drives, leading separators and ".."
    // steps with either separator go away, while dots inside a name such as "a..b" stay.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a/b.png", L"a/b.png"},
        {L"../../x.dll", L"x.dll"},
        {L"..\\..\\x.dll", L"x.dll"},
        {L"../x.dll", L"x.dll"},
        {L"C:\\Windows\\x.dll", L"Windows\\x.dll"},
        {L"C:/x.dll", L"x.dll"},
        {L"/etc/passwd", L"etc/passwd"},
        {L"\\\\server\\share\\x", L"server\\share\\x"},
        {L"a/../../b", L"b"},
        {L"a/b/..\\c", L"c"},
        {L"a\\../b", L"b"},
        {L"C:../x", L"x"},
        {L"/C:/../../x", L"x"},
        {L"a..b/c..", L"a..b/c.."},
        {L"", L""},
    };
    for (const auto& [raw, safe] : cases) {
        EXPECT_EQ(SanitizeZipEntryName(raw), safe) << raw;
    }
}

TEST(ZipEntryName, NamesAreCutTo259Characters) {
    // The leading slash is dropped, then the 300 characters are cut, leaving exactly 259 of them.
    const std::wstring longName = L"/" + std::wstring(300, L'n');
    EXPECT_EQ(SanitizeZipEntryName(longName), std::wstring(259, L'n'));
}

TEST(ZipEntryName, TargetSegments) {
    struct Case {
        const wchar_t* name;
        bool ok;
        std::vector<std::wstring> segments;
        bool directory;
    };
    // ok is the expected return; segments and directory are checked only when it holds. A trailing
    // separator marks a directory and empty or "." segments are skipped, while "..", "...", ". .",
    // a colon or a device name refuses the whole name.
    const Case cases[] = {
        {L"a/b.png", true, {L"a", L"b.png"}, false},
        {L"a\\b\\", true, {L"a", L"b"}, true},
        {L"a//./b", true, {L"a", L"b"}, false},
        {L"a/..", false, {}, false},
        {L"a/.../b", false, {}, false},
        {L"a/. ./b", false, {}, false},
        {L"a/b:stream", false, {}, false},
        {L"bin/NUL.txt", false, {}, false},
        {L"con/a.dll", false, {}, false},
        {L"", true, {}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> segments;
        bool directory = false;
        EXPECT_EQ(ZipTargetSegments(c.name, segments, directory), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(segments, c.segments) << c.name;
            EXPECT_EQ(directory, c.directory) << c.name;
        }
    }
}

TEST(ZipEntryName, DeviceNames) {
    // Device names match in any case and with an extension or trailing spaces and dots. COM and
    // LPT take a digit 0 to 9 or superscript one to three, but not superscript four or two digits.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"CON", true},        {L"con", true},           {L"Prn", true},
        {L"aux", true},        {L"NUL", true},           {L"NUL.txt", true},
        {L"nul.tar.gz", true}, {L"NUL ", true},          {L"NUL .txt", true},
        {L"NUL.", true},       {L"COM1", true},          {L"com9.dll", true},
        {L"COM0", true},       {L"LPT1", true},          {L"lpt5.log", true},
        {L"COM\u00B9", true},  {L"LPT\u00B3.txt", true}, {L"CONIN$", true},
        {L"conout$.x", true},  {L"NULL", false},         {L"CON1", false},
        {L"COM10", false},     {L"COM", false},          {L"LPT\u2074", false},
        {L"xNUL", false},      {L"a.NUL", false},        {L"console.dll", false},
        {L"", false},
    };
    for (const auto& [segment, device] : cases) {
        EXPECT_EQ(IsReservedDeviceName(segment), device) << segment;
        // For every case here, a segment is safe exactly when it is neither a device name nor
        // empty.
        EXPECT_EQ(IsSafePathSegment(segment), !device && *segment != L'\0') << segment;
    }
}

TEST(ZipEntryName, SafePathSegments) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"a.dll", true}, {L"..a", true},   {L".", false},   {L"..", false}, {L". .", false},
        {L"a:b", false},  {L"a\\b", false}, {L"a/b", false}, {L"", false},   {L"aux.h", false},
    };
    for (const auto& [segment, safe] : cases) {
        EXPECT_EQ(IsSafePathSegment(segment), safe) << segment;
    }
}

// "中文.txt" in code page 936.
const std::string kGbkName = "\xD6\xD0\xCE\xC4.txt";

// The directory entry carries attribute 0x10; the GBK name has no UTF-8 flag while the second
// Chinese name has one; "../evil.txt" must list under its sanitized name.
TEST(ZipReader, ListsEntriesWithDecodedNames) {
    CJOVZipReader zip;
    ASSERT_TRUE(zip.OpenMemory(BuildZip({
        {"dir/", "", false, 0x10},
        {"dir/a.txt", "hello", false, 0x21},
        {kGbkName, "gbk"},
        {"\xE4\xB8\xAD.txt", "utf8", true},  // "中.txt", flagged UTF-8
        {"../evil.txt", "x"},
    })));
    ASSERT_EQ(zip.GetCount(), 5);
    JOVZipEntryInfo info;
    ASSERT_TRUE(zip.GetEntryInfo(0, info));
    EXPECT_EQ(info.name, L"dir/");
    EXPECT_TRUE(info.isDirectory);
    ASSERT_TRUE(zip.GetEntryInfo(1, info));
    EXPECT_EQ(info.name, L"dir/a.txt");
    EXPECT_FALSE(info.isDirectory);
    EXPECT_EQ(info.uncompressedSize, 5u);
    EXPECT_EQ(info.attributes, 0x21u);
    // The default dosDateTime from ZipInput comes back both raw and split into calendar fields.
    EXPECT_EQ(info.dosDateTime, 0x52A86C20u);
    EXPECT_EQ(info.year, 2021);
    EXPECT_EQ(info.month, 5);
    EXPECT_EQ(info.day, 8);
    EXPECT_EQ(info.hour, 13);
    EXPECT_EQ(info.minute, 33);
    ASSERT_TRUE(zip.GetEntryInfo(2, info));
    EXPECT_EQ(info.name, L"中文.txt");
    ASSERT_TRUE(zip.GetEntryInfo(3, info));
    EXPECT_EQ(info.name, L"中.txt");
    ASSERT_TRUE(zip.GetEntryInfo(4, info));
    EXPECT_EQ(info.name, L"evil.txt");
    // Indexes past either end fail rather than wrap.
    EXPECT_FALSE(zip.GetEntryInfo(5, info));
    EXPECT_FALSE(zip.GetEntryInfo(-1, info));

    std::vector<unsigned char> data;
    ASSERT_EQ(zip.ExtractToMemory(1, data), JOVZipResult::kOk);
    EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
    EXPECT_EQ(zip.ExtractToMemory(9, data), JOVZipResult::kBadIndex);
}

TEST(ZipReader, SaysWhenAHeaderStoppedTheListing) {
    CJOVZipReader zip;
    ASSERT_TRUE(zip.OpenMemory(BuildZip({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}})));
    EXPECT_EQ(zip.GetCount(), 3);
    EXPECT_TRUE(zip.ListsEveryEntry());

    // Breaking central header k should leave only the k entries before it listed. If the open
    // fails outright, that case passes without checks.
    for (int broken : {0, 1, 2}) {
        auto bytes = BuildZip({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
        test::BreakCentralHeader(bytes, broken);
        if (zip.OpenMemory(bytes)) {
            EXPECT_EQ(zip.GetCount(), broken) << broken;
            EXPECT_FALSE(zip.ListsEveryEntry()) << broken;
        }
    }
    zip.Close();
    // Closing also clears the complete-listing answer.
    EXPECT_FALSE(zip.ListsEveryEntry());
}

TEST(ZipReader, OpensFilesByWidePath) {
    test::TempDir dir;
    // The file is written through a UTF-8 std::filesystem path but must be opened through the wide
    // string.
    const std::filesystem::path path = dir.Path() / std::filesystem::path(u8"皮肤.zip");
    const std::wstring widePath = dir.WideWithSeparator() + L"皮肤.zip";
    const auto bytes = BuildZip({{"newui.xml", "<ROOT/>"}});
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    CJOVZipReader zip;
    ASSERT_TRUE(zip.OpenFile(widePath));
    std::vector<unsigned char> data;
    ASSERT_EQ(zip.ExtractToMemory(0, data), JOVZipResult::kOk);
    EXPECT_EQ(std::string(data.begin(), data.end()), "<ROOT/>");
    // A failed open also leaves the previously opened archive closed.
    EXPECT_FALSE(zip.OpenFile((dir.Path() / L"missing.zip").wstring()));
    EXPECT_FALSE(zip.IsOpen());
}

TEST(ZipReader, RejectsDataThatIsNotAZipArchive) {
    // Empty input, plain text and 4096 zero bytes must all fail to open; GetCount then answers 0
    // and extraction answers kNotOpen.
    const std::vector<std::vector<unsigned char>> inputs = {
        {},
        {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'},
        std::vector<unsigned char>(4096, 0),
    };
    for (const auto& input : inputs) {
        CJOVZipReader zip;
        EXPECT_FALSE(zip.OpenMemory(input));
        EXPECT_EQ(zip.GetCount(), 0);
        std::vector<unsigned char> data;
        EXPECT_EQ(zip.ExtractToMemory(0, data), JOVZipResult::kNotOpen);
    }
    // A truncated archive (the end of central directory cut off).
    auto truncated = BuildZip({{"a.txt", "abc"}});
    // Halving the archive cuts off the end-of-central-directory record at its tail.
    truncated.resize(truncated.size() / 2);
    CJOVZipReader zip;
    EXPECT_FALSE(zip.OpenMemory(truncated));
}

TEST(ZipReader, ACorruptEntryFailsAndTheOthersStillRead) {
    const std::string payload(2000, 'p');
    // The bad entry is stored, so its payload sits verbatim in the archive for CorruptData to
    // find.
    auto bytes = BuildZip({{"good.txt", "fine"}, {"bad.bin", payload, false, 0, true}});
    test::CorruptData(bytes, payload);
    CJOVZipReader zip;
    ASSERT_TRUE(zip.OpenMemory(bytes));
    std::vector<unsigned char> data;
    // The corrupt entry yields kCorrupt with the output buffer left empty, while the other entry
    // still extracts.
    EXPECT_EQ(zip.ExtractToMemory(1, data), JOVZipResult::kCorrupt);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(zip.ExtractToMemory(0, data), JOVZipResult::kOk);
}

TEST(ZipReader, EncryptedEntriesAreRefused) {
    auto bytes = BuildZip({{"secret.txt", "classified"}});
    // Only the flag bit changes; the entry data is untouched.
    test::MarkEncrypted(bytes);
    CJOVZipReader zip;
    ASSERT_TRUE(zip.OpenMemory(bytes));
    std::vector<unsigned char> data;
    EXPECT_EQ(zip.ExtractToMemory(0, data), JOVZipResult::kEncrypted);
    test::TempDir dir;
    ASSERT_TRUE(zip.SetBaseDirectory(dir.Wide()));
    EXPECT_EQ(zip.ExtractToDirectory(0), JOVZipResult::kEncrypted);
    // A refused entry leaves no file in the base directory.
    EXPECT_TRUE(test::ListFiles(dir.Path()).empty());
}

TEST(ZipReader, ExtractionStaysInsideTheBaseDirectory) {
    test::TempDir dir;
    const std::filesystem::path base = dir.Path() / "base";
    CJOVZipReader zip;
    ASSERT_TRUE(zip.OpenMemory(BuildZip({
        {"../../outside1.txt", "1"},
        {"..\\outside2.txt", "2"},
        {"C:\\outside3.txt", "3"},
        {"/outside4.txt", "4"},
        {"sub/../../outside5.txt", "5"},
        {"bin/a.dll", "a"},
        {"empty/", "", false, 0x10},
        {kGbkName, "gbk"},
        {"sub/..", "dots"},
    })));
    // Extraction before SetBaseDirectory is refused.
    EXPECT_EQ(zip.ExtractToDirectory(0), JOVZipResult::kNoBaseDirectory);
    ASSERT_TRUE(zip.SetBaseDirectory(base.wstring()));
    // Entries 0 to 7 extract; "sub/.." has no target segments left, so it gets kUnsafeName.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(zip.ExtractToDirectory(i), JOVZipResult::kOk) << i;
    }
    EXPECT_EQ(zip.ExtractToDirectory(8), JOVZipResult::kUnsafeName);
    // Every hostile name lands directly under base, and the GBK name is written under its decoded
    // name, listed here in UTF-8; the empty directory appears only through the check below.
    EXPECT_EQ(test::ListFiles(dir.Path()),
              (std::vector<std::string>{"base/bin/a.dll", "base/outside1.txt", "base/outside2.txt",
                                        "base/outside3.txt", "base/outside4.txt",
                                        "base/outside5.txt", "base/\xE4\xB8\xAD\xE6\x96\x87.txt"}));
    EXPECT_TRUE(std::filesystem::is_directory(base / "empty"));
}

TEST(ZipReader, ExtractionWritesTimeAndRemovesAFileThatFailsHalfWay) {
    test::TempDir dir;
    const std::string payload(5000, 'q');
    // 5000 stored bytes give the failing entry enough data to start writing before the corruption
    // shows.
    auto bytes = BuildZip({{"dated.txt", "d"}, {"dir/broken.bin", payload, false, 0, true}});
    test::CorruptData(bytes, payload);
    CJOVZipReader zip;
    ASSERT_TRUE(zip.OpenMemory(bytes));
    ASSERT_TRUE(zip.SetBaseDirectory(dir.Wide()));
    std::wstring written;
    // The optional output receives the full path of the written file.
    ASSERT_EQ(zip.ExtractToDirectory(0, &written), JOVZipResult::kOk);
    EXPECT_EQ(std::filesystem::path(written), dir.Path() / "dated.txt");
    const auto time = std::filesystem::last_write_time(dir.Path() / "dated.txt");
    const auto age = std::filesystem::file_time_type::clock::now() - time;
    // Written from the entry (May 2021), not the moment of extraction.
    EXPECT_GT(age, std::chrono::hours(24 * 300));
    EXPECT_EQ(zip.ExtractToDirectory(1), JOVZipResult::kCorrupt);
    // The half-written file is removed when its entry fails.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "dir" / "broken.bin"));
}

}  // namespace
}  // namespace skinui

/*
 * Table tests for the text helpers: reading and comparing version numbers, building the version
 * request URL, expanding [APP_PATH], formatting download progress, keeping a package path inside
 * the installation directory, deciding whether a config value can be stored, and recognising ntdll
 * from a module path. Each case is one call checked against a fixed result, with no files
 * involved.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "UpdaterText.h"

namespace {

using namespace updater;

struct VersionCase {
    const wchar_t* text;
    std::int32_t value;
};

// VersionToInt skips leading whitespace, takes an optional sign, then ASCII digits up to the first
// other character. It saturates at the 32-bit limits and gives 0 when no digit follows, including
// when a space sits between the sign and the digits.
TEST(UpdaterText, VersionTextsReadAsLeadingSigned32BitNumbers) {
    const VersionCase cases[] = {
        {L"2014000001", 2014000001},
        {L"  2014000002", 2014000002},
        {L"\t\r\n 7", 7},
        {L"+15", 15},
        {L"-3", -3},
        {L"12abc", 12},
        {L"abc", 0},
        {L"", 0},
        {L"-", 0},
        {L" - 5", 0},
        {L"2147483647", 2147483647},
        {L"2147483648", 2147483647},
        {L"99999999999999999999", 2147483647},
        {L"-2147483648", INT32_MIN},
        {L"-99999999999999999999", INT32_MIN},
        {L"２０１４", 0},  // full-width digits are not digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionToInt(c.text), c.value) << std::wstring(c.text).size();
    }
}

struct NewerCase {
    const wchar_t* local;
    const wchar_t* server;
    bool newer;
};

// The server version counts as newer only when its VersionToInt value is strictly greater. For
// example, "-1" against "" compares -1 with 0 and gives true.
TEST(UpdaterText, OnlyAGreaterServerVersionIsNewer) {
    const NewerCase cases[] = {
        {L"2014000001", L"2014000001", false},
        {L"2014000001", L"2014000002", true},
        {L"2014000002", L"2014000001", false},
        {L"2014000001", L"ABCDEFG", false},  // letters read as 0
        {L"2014000001", L"", false},         // no VER in the reply
        {L"-1", L"", true},                  // a negative local version updates to 0
        {L"abc", L"1", true},
        {L"2014000001", L"99999999999", true},  // saturates above every real version
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNewerVersion(c.local, c.server), c.newer) << c.local << " " << c.server;
    }
}

// Only the exact upper-case [APPVER] is replaced, everywhere it appears. [LAN], [CID] and [appver]
// are left for others to fill in.
TEST(UpdaterText, RequestUrlReplacesEveryAppVerAndNothingElse) {
    EXPECT_EQ(BuildVersionRequestUrl(kDefaultServerUrl, L"2014000001"),
              L"http://update.norvix.example/client2.0/update/newversion.aspx?mv=2014000001"
              L"&lan=[LAN]&cid=[CID]");
    EXPECT_EQ(BuildVersionRequestUrl(L"http://h/x?a=[APPVER]&b=[APPVER]&c=[appver]", L"7"),
              L"http://h/x?a=7&b=7&c=[appver]");
    // The version text is used as read, and a replacement is not rescanned.
    EXPECT_EQ(BuildVersionRequestUrl(L"u?mv=[APPVER]", L"[APPVER] 1"), L"u?mv=[APPVER] 1");
    EXPECT_EQ(BuildVersionRequestUrl(L"u?mv=[APPVER][APPVER]", L""), L"u?mv=");
    EXPECT_EQ(BuildVersionRequestUrl(L"", L"1"), L"");
}

// Each [APP_PATH] becomes the directory verbatim. The directory ends in a backslash, so no
// separator is added. A path without the token is returned unchanged, and an empty search text in
// ReplaceAll changes nothing.
TEST(UpdaterText, AppPathBecomesTheInstallationDirectory) {
    const std::wstring dir = L"C:\\Program Files\\Tarvo\\";
    EXPECT_EQ(ExpandAppPath(L"[APP_PATH]update.zip", dir), dir + L"update.zip");
    EXPECT_EQ(ExpandAppPath(L"[APP_PATH]pkg\\new\\u.zip", dir), dir + L"pkg\\new\\u.zip");
    EXPECT_EQ(ExpandAppPath(L"[APP_PATH][APP_PATH]", dir), dir + dir);
    EXPECT_EQ(ExpandAppPath(L"D:\\u.zip", dir), L"D:\\u.zip");
    EXPECT_EQ(ReplaceAll(L"abc", L"", L"x"), L"abc");
}

struct ProgressCase {
    std::int64_t received;
    std::int64_t total;
    const wchar_t* text;
};

// With nothing received, or with a total of zero or less, only the bare text is shown. The
// received count moves to the next unit at the unit's size, but the total only above it. So 1024
// received shows 1.00KB while a total of 1024 shows 1024.00B, and the same holds at 1048576 for
// MB.
TEST(UpdaterText, ProgressTextsWithUnitsAndTheirSwitchingPoints) {
    const ProgressCase cases[] = {
        {0, 1000, L"正在下载... ..."},
        {500, 0, L"正在下载... ..."},  // no Content-Length
        {500, -1, L"正在下载... ..."},
        {1536, 3145728, L"正在下载 1.50KB / 3.00MB 0.05%"},
        {1048576, 1048576, L"正在下载 1.00MB / 1024.00KB 100.00%"},
        {1048577, 1048577, L"正在下载 1.00MB / 1.00MB 100.00%"},
        {1023, 1024, L"正在下载 1023.00B / 1024.00B 99.90%"},
        {1024, 1025, L"正在下载 1.00KB / 1.00KB 99.90%"},
        {1, 3, L"正在下载 1.00B / 3.00B 33.33%"},
        // Received MB drop the last KB fraction before dividing.
        {1049599, 2097152, L"正在下载 1.00MB / 2.00MB 50.05%"},
        {5 * 1048576 + 524288, 10 * 1048576, L"正在下载 5.50MB / 10.00MB 55.00%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDownloadProgress(c.received, c.total), c.text)
            << c.received << " of " << c.total;
    }
}

struct PathCase {
    const wchar_t* path;
    bool allowed;
};

// The directory prefix is matched without regard to case, and either slash separates parts. The
// cases reject '.', '..', '...', '. .' and empty parts, a colon, a first folder named UPDATETEMP
// in any case, and device names even with an extension or a trailing space. They also reject the
// directory itself, other drives, relative paths and an unexpanded [APP_PATH]. UPDATETEMPX and
// console.zip pass because only whole names match.
TEST(UpdaterText, PackagePathMustStayInsideTheInstallation) {
    const std::wstring dir = L"C:\\Tarvo\\";
    const PathCase cases[] = {
        {L"C:\\Tarvo\\update.zip", true},
        {L"c:\\tarvo\\pkg\\new\\update.zip", true},
        {L"C:\\Tarvo\\pkg/update.zip", true},
        {L"C:\\Tarvo\\", false},
        {L"C:\\Tarvo\\..\\Windows\\x.zip", false},
        {L"C:\\Tarvo\\a\\..\\..\\x.zip", false},
        {L"C:\\Tarvo\\.\\x.zip", false},
        {L"C:\\Tarvo\\a\\\\x.zip", false},
        {L"C:\\Tarvo\\x.zip:stream", false},
        {L"C:\\Tarvo\\UPDATETEMP\\x.zip", false},
        {L"C:\\Tarvo\\updatetemp/x.zip", false},
        {L"C:\\Tarvo\\UPDATETEMPX\\x.zip", true},
        {L"C:\\TarvoX\\x.zip", false},
        {L"D:\\update.zip", false},
        {L"update.zip", false},
        {L"", false},
        {L"[APP_PATH]update.zip", false},
        {L"C:\\Tarvo\\. .\\x.zip", false},
        {L"C:\\Tarvo\\...\\x.zip", false},
        {L"C:\\Tarvo\\NUL", false},
        {L"C:\\Tarvo\\nul.zip", false},
        {L"C:\\Tarvo\\COM1\\update.zip", false},
        {L"C:\\Tarvo\\LPT\u00B9.zip", false},
        {L"C:\\Tarvo\\con .zip", false},
        {L"C:\\Tarvo\\console.zip", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPackagePathAllowed(c.path, dir), c.allowed) << std::wstring(c.path).size();
    }
    // An empty directory, or one without its trailing backslash, rejects even a path that would
    // otherwise pass.
    EXPECT_FALSE(IsPackagePathAllowed(L"C:\\Tarvo\\x.zip", L""));
    EXPECT_FALSE(IsPackagePathAllowed(L"C:\\Tarvo\\x.zip", L"C:\\Tarvo"));
}

// A storable value has at most 259 characters and none of the tested control or line-breaking
// characters: CR, LF, tab, NUL, DEL, U+0085 or U+2028. Empty values and non-ASCII letters are
// accepted.
TEST(UpdaterText, OnlySingleLineValuesThatCanBeReadBackAreStored) {
    const std::pair<std::wstring, bool> cases[] = {
        {L"http://h/n.aspx?mv=[APPVER]&lan=[LAN]", true},
        {L"", true},
        {std::wstring(259, L'u'), true},
        {std::wstring(260, L'u'), false},
        {L"http://h/n\r\n[CLIENT_SPEEDTEST]\r\nSPEEDTEST_URL=http://evil/", false},
        {L"http://h/n\nSPEEDTEST_URL=x", false},
        {L"http://h/n\rx", false},
        {L"http://h/\tn", false},
        {std::wstring(L"http://h/n") + L'\0' + L"x", false},
        {L"http://h/n\x7F", false},
        {L"http://h/n\x85x", false},
        {L"http://h/n\u2028x", false},
        {L"http://h/升级?mv=[APPVER]", true},
    };
    for (const auto& [value, storable] : cases) {
        EXPECT_EQ(IsStorableConfigValue(value), storable) << value.size();
    }
}

// Only the file name after the last backslash or slash counts. Its extension is dropped and it is
// compared with ntdll in any case, so a folder named ntdll or a file named ntdll2 does not match.
TEST(UpdaterText, NtdllIsRecognisedByFileNameWithoutExtension) {
    EXPECT_TRUE(IsNtdllModule(L"C:\\windows\\system32\\ntdll.dll"));
    EXPECT_TRUE(IsNtdllModule(L"C:\\WINDOWS\\SYSTEM32\\NTDLL.DLL"));
    EXPECT_TRUE(IsNtdllModule(L"ntdll"));
    EXPECT_TRUE(IsNtdllModule(L"/usr/lib/wine/NtDll.so"));
    EXPECT_FALSE(IsNtdllModule(L"C:\\windows\\system32\\kernel32.dll"));
    EXPECT_FALSE(IsNtdllModule(L"C:\\ntdll\\kernel32.dll"));
    EXPECT_FALSE(IsNtdllModule(L"C:\\x\\ntdll2.dll"));
    EXPECT_FALSE(IsNtdllModule(L""));
}

}  // namespace

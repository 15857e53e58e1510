// The system probes against what Wine reports. Values depend on the machine,
// so the assertions check plausibility, not exact numbers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "modules/FileVersionInfo.h"
#include "modules/RegistryKey.h"
#include "modules/SystemProbes.h"
#include "win/Holders.h"

namespace {

// The size check comes first, so the subtraction in compare cannot wrap below zero.
bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The test executable's own path, taken from the system record. The version tests read the version
// resource of this file.
std::wstring OwnPath() {
    return GetSystemRecord().exePath;
}

}  // namespace

TEST(SystemProbes, OsBitnessAndDescription) {
    EXPECT_EQ(GetOsBitness(), 64);
    std::wstring os = GetOsDescription();
    std::wprintf(L"os: %ls\n", os.c_str());
    EXPECT_FALSE(os.empty());
    // Each wide character is narrowed into a std::string so gtest can print the description on
    // failure.
    EXPECT_TRUE(EndsWith(os, L" 64bit")) << std::string(os.begin(), os.end());
}

TEST(SystemProbes, Processor) {
    std::wstring cpu = GetCpuName();
    std::wprintf(L"cpu: %ls, %d MHz\n", cpu.c_str(), GetCpuMhz());
    ASSERT_FALSE(cpu.empty());
    EXPECT_NE(cpu.front(), L' ');
    EXPECT_NE(cpu.back(), L' ');
    // The processor name's leading and trailing spaces must already be trimmed, and the speed must
    // not be negative.
    EXPECT_GE(GetCpuMhz(), 0);
}

TEST(SystemProbes, Memory) {
    std::uint64_t used = 0;
    std::uint64_t total = 0;
    // The return value is the memory load percentage, so it must lie in 0..100. The used amount
    // must never exceed the total.
    int load = GetPhysicalMemory(used, total);
    EXPECT_GT(total, 0u);
    EXPECT_GT(probes::MemoryMegabytes(total), 0);
    EXPECT_LE(used, total);
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
    EXPECT_GE(GetMemoryLoad(), 0);
    EXPECT_LE(GetMemoryLoad(), 100);
}

TEST(SystemProbes, ConnectionTypeIsLanUnderWine) {
    // Wine reports LAN and RAS installed (0x12); the lowest flag is LAN.
    DWORD type = 0x40;
    // The starting type 0x40 differs from the expected 0x02, so a pass shows the probe actually
    // wrote the type.
    ASSERT_TRUE(GetConnectionType(type));
    EXPECT_EQ(type, 0x02u);
}

TEST(SystemProbes, PrimaryAdapterIsConsistent) {
    AdapterDescription adapter;
    GetPrimaryAdapter(adapter);
    std::wprintf(L"adapter: '%ls' '%ls' ip=%ls mac=%ls dns=%ls,%ls wireless=%d\n",
                 adapter.friendlyName.c_str(), adapter.description.c_str(),
                 adapter.ipAddress.c_str(), adapter.macAddress.c_str(), adapter.dns1.c_str(),
                 adapter.dns2.c_str(), adapter.wireless);
    // An empty description means no adapter was chosen, so DNS and the wireless flag must also be
    // empty. When one was chosen it had DNS, and its MAC is empty or 17 characters: six two-digit
    // bytes and five colons.
    if (adapter.description.empty()) {
        EXPECT_TRUE(adapter.dns1.empty());
        EXPECT_EQ(adapter.wireless, 0);
    } else {
        EXPECT_FALSE(adapter.dns1.empty());
        EXPECT_TRUE(adapter.macAddress.empty() || adapter.macAddress.size() == 17);
    }
}

// The inner block creates the firewall policy object and releases it before the scope leaves COM.
// Later, CoInitializeEx returning S_OK rather than S_FALSE shows the thread was uninitialised
// again. The flag starts at -1, so it must have been set.
TEST(SystemProbes, FirewallPolicyObjectCreatesAndComIsUndone) {
    {
        win::ScopedCom com;
        IUnknown* policy = nullptr;
        const CLSID clsid = {
            0xE2B3C97F, 0x6AE1, 0x41AC, {0x81, 0x7A, 0xF6, 0xF9, 0x21, 0x66, 0xD7, 0xDD}};
        ASSERT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&policy)),
                  S_OK);
        policy->Release();
    }
    int flag = -1;
    IsFirewallEnabled(flag);
    EXPECT_TRUE(flag == 0 || flag == 1);
    // The probe left this thread's COM as it found it: uninitialised.
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr)) {
        ::CoUninitialize();
    }
}

// On a thread already in the multithreaded apartment, S_FALSE from the second CoInitializeEx shows
// the probe kept that apartment. The two CoUninitialize calls balance the two successful
// initialisations.
TEST(SystemProbes, FirewallOnMultithreadedApartmentThread) {
    std::thread([] {
        ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        int flag = -1;
        IsFirewallEnabled(flag);
        EXPECT_TRUE(flag == 0 || flag == 1);
        // Still in the multithreaded apartment.
        EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        ::CoUninitialize();
        ::CoUninitialize();
    }).join();
}

// SetUserLanguage is called before Load, so the description comes from the translation chosen for
// that language. The other fields hold for every case. The fixed version words read as 3.1 (MS)
// and 4.15 (LS).
TEST(FileVersionInfo, LanguagePreference) {
    struct Case {
        std::uint16_t user;
        const wchar_t* description;
    };
    const Case cases[] = {
        {0x0409, L"Probe fixture (English)"},  // exact
        {0x0809, L"Probe fixture (English)"},  // same primary language
        {0x0804, L"Probe fixture (Chinese)"},  // exact, listed first
        {0x0404, L"Probe fixture (Chinese)"},  // same primary language
        {0x0411, L"Probe fixture (English)"},  // no match: English before the first entry
    };
    for (const Case& c : cases) {
        Utils::CFileVersionInfo info;
        info.SetUserLanguage(c.user);
        ASSERT_TRUE(info.Load(OwnPath()));
        EXPECT_EQ(info.GetFileDescription(), c.description) << c.user;
        EXPECT_EQ(info.GetCompanyName(), L"Norvix");
        EXPECT_EQ(info.GetOriginalFileName(), L"tester_probes_win_tests.exe");
        EXPECT_EQ(info.GetComments(), L"");
        EXPECT_EQ(info.FixedInfo().dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(info.FixedInfo().dwFileVersionMS, 0x00030001u);
        EXPECT_EQ(info.FixedInfo().dwFileVersionLS, 0x0004000Fu);
    }
}

// Loading the executable first means the failed load must clear what it left. A file that does not
// exist fails too. The temporary file is deleted at the end.
TEST(FileVersionInfo, FileWithoutVersionResource) {
    wchar_t dir[MAX_PATH + 1] = {};
    ASSERT_GT(::GetTempPathW(MAX_PATH + 1, dir), 0u);
    std::wstring path = std::wstring(dir) + L"norvix-probe-plain.txt";
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, "plain", 5, &written, nullptr);
    ::CloseHandle(file);

    Utils::CFileVersionInfo info;
    ASSERT_TRUE(info.Load(OwnPath()));
    EXPECT_FALSE(info.Load(path));  // a failed load leaves nothing of the previous file
    EXPECT_EQ(info.GetFileDescription(), L"");
    EXPECT_EQ(info.GetCompanyName(), L"");
    EXPECT_EQ(info.FixedInfo().dwSignature, 0u);
    EXPECT_FALSE(info.Load(std::wstring(dir) + L"norvix-probe-missing.exe"));
    ::DeleteFileW(path.c_str());
}

// The current process's description must match what its own file reports. An id that no process is
// expected to have yields an empty string.
TEST(SystemProbes, ProcessDescription) {
    Utils::CFileVersionInfo info;
    ASSERT_TRUE(info.Load(OwnPath()));
    std::wstring description = GetProcessDescription(::GetCurrentProcessId());
    EXPECT_EQ(description, info.GetFileDescription());
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(GetProcessDescription(0xFFFFFFF0u), L"");
}

// Two calls return the same object, so the record is built once. isWow64 is expected only in a
// 32-bit build on this 64-bit system. exePath must start with exeDirectory, which has no trailing
// backslash.
TEST(SystemProbes, SystemRecord) {
    const SystemRecord& record = GetSystemRecord();
    EXPECT_EQ(&record, &GetSystemRecord());
    EXPECT_GE(record.majorVersion, 5u);
    EXPECT_TRUE(record.is64BitOs);
    // A 32-bit program on a 64-bit system runs under WOW64.
    EXPECT_EQ(record.isWow64, sizeof(void*) == 4);
    EXPECT_EQ(record.module, ::GetModuleHandleW(nullptr));
    ASSERT_FALSE(record.exeDirectory.empty());
    EXPECT_EQ(record.exePath.compare(0, record.exeDirectory.size(), record.exeDirectory), 0);
    EXPECT_NE(record.exeDirectory.back(), L'\\');
    EXPECT_TRUE(EndsWith(record.exePath, L"tester_probes_win_tests.exe"));
    EXPECT_FALSE(record.programFilesDirectory.empty());
    EXPECT_FALSE(record.systemDirectory.empty());
    EXPECT_FALSE(record.windowsDirectory.empty());
    EXPECT_FALSE(record.commonAppDataDirectory.empty());
    EXPECT_FALSE(record.appDataDirectory.empty());
}

// SetUp ignores the result because the key may not exist yet. TearDown requires the delete to
// succeed and the key to be gone afterwards, so every test in this fixture must create the key.
class RegistryKeyTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kTestKey = L"Software\\NorvixTest";
    void SetUp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
    void TearDown() override {
        EXPECT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey), ERROR_SUCCESS);
        HKEY gone = nullptr;
        EXPECT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &gone), ERROR_SUCCESS);
    }
};

// Open fails before Create makes the key. The first object closes at the end of its block, and the
// key is then reopened with default access. That access rejects DeleteValue, so it is reopened
// with KEY_ALL_ACCESS. The typed queries return nullopt when a value has another type.
TEST_F(RegistryKeyTest, RoundTripsValues) {
    {
        Utils::CRegistryKey key(HKEY_CURRENT_USER);
        EXPECT_FALSE(key.Open(kTestKey));
        EXPECT_FALSE(key.IsOpen());
        ASSERT_TRUE(key.Create(kTestKey));
        EXPECT_TRUE(key.SetString(L"Text", L"宽带测速 speed"));
        EXPECT_TRUE(key.SetDword(L"Number", 0xDEADBEEF));
        EXPECT_TRUE(key.SetString(L"Empty", L""));
    }
    Utils::CRegistryKey key(HKEY_CURRENT_USER);
    ASSERT_TRUE(key.Open(kTestKey));
    EXPECT_EQ(key.QueryString(L"Text"), std::optional<std::wstring>(L"宽带测速 speed"));
    EXPECT_EQ(key.QueryDword(L"Number"), std::optional<DWORD>(0xDEADBEEF));
    EXPECT_EQ(key.QueryString(L"Empty"), std::optional<std::wstring>(L""));
    EXPECT_EQ(key.QueryString(L"Number"), std::nullopt);  // not a string
    EXPECT_EQ(key.QueryDword(L"Text"), std::nullopt);
    EXPECT_EQ(key.QueryValue(L"Missing"), std::nullopt);
    EXPECT_FALSE(key.DeleteValue(L"Text"));  // opened for reading only
    ASSERT_TRUE(key.Open(kTestKey, KEY_ALL_ACCESS));
    EXPECT_TRUE(key.DeleteValue(L"Text"));
    EXPECT_EQ(key.QueryString(L"Text"), std::nullopt);
}

TEST_F(RegistryKeyTest, LongValueReadWholeAndCheckedByTheRule) {
    Utils::CRegistryKey key(HKEY_CURRENT_USER);
    ASSERT_TRUE(key.Create(kTestKey));
    ASSERT_TRUE(key.SetString(L"ProductName", std::wstring(60, L'W')));
    ASSERT_TRUE(key.SetString(L"CurrentVersion", L"6.1"));
    std::optional<probes::RegistryValue> value = key.QueryValue(L"ProductName");
    ASSERT_TRUE(value);
    // 60 wide characters plus the terminator are 61 units, which is 122 bytes, so the raw value
    // keeps its null.
    EXPECT_EQ(value->data.size(), 122u);
    EXPECT_EQ(key.QueryString(L"ProductName"), std::optional<std::wstring>(std::wstring(60, L'W')));
    // Too long for the description's buffer: the description is empty.
    EXPECT_EQ(probes::ComposeOsDescription(key.Reader(), 0, 64), L"");
    ASSERT_TRUE(key.SetString(L"ProductName", L"Windows 7"));
    // There is no CurrentBuild or CSDBuildNumber, so the version is just "6.1" and no Build part
    // follows the service pack.
    EXPECT_EQ(probes::ComposeOsDescription(key.Reader(), 1, 64),
              L"Windows 7 6.1 Service Pack 1 64bit");
}

// The key is rooted at the parent's open handle, so CreatePerformanceKey builds the Tcpip
// Performance path under the test key. The later Open through HKEY_CURRENT_USER confirms it. Close
// comes before that check.
TEST_F(RegistryKeyTest, PerformanceKeyUnderTheHoldersRoot) {
    Utils::CRegistryKey parent(HKEY_CURRENT_USER);
    ASSERT_TRUE(parent.Create(kTestKey));
    Utils::CRegistryKey performance(parent.Get());
    EXPECT_EQ(performance.Root(), parent.Get());
    ASSERT_TRUE(performance.CreatePerformanceKey());
    ASSERT_TRUE(performance.IsOpen());
    EXPECT_TRUE(performance.SetDword(L"Disable Performance Counters", 0));
    // Creating again while holding a key replaces the handle without leaking it.
    ASSERT_TRUE(performance.CreatePerformanceKey());
    EXPECT_EQ(performance.QueryDword(L"Disable Performance Counters"), std::optional<DWORD>(0));
    performance.Close();

    Utils::CRegistryKey check(HKEY_CURRENT_USER);
    EXPECT_TRUE(check.Open(std::wstring(kTestKey) +
                           L"\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Performance"));
}

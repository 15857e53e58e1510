/*
 * Gathers facts about the machine and its processes from Windows and reports them, passing raw
 * answers to the probes rules. Registry reads go through Utils::CRegistryKey and use the 64-bit
 * view on a 64-bit OS. Adapters come from GetAdaptersAddresses, the firewall state from COM, and
 * module paths and version resources from process handles. GetSystemRecord reads the OS version,
 * the architecture and common directories once. Its majorVersion then picks the branch in the
 * adapter and firewall probes.
 */
#include "modules/SystemProbes.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netfw.h>
#include <psapi.h>
#include <shlobj.h>
#include <wininet.h>

#include <cstring>
#include <vector>

#include "modules/FileVersionInfo.h"
#include "modules/RegistryKey.h"
#include "win/Holders.h"

namespace {

// KEY_WOW64_64KEY makes a 32-bit process read the native 64-bit view instead of the redirected
// one.
REGSAM ProbeRegistryAccess() {
    return GetOsBitness() == 64 ? (KEY_READ | KEY_WOW64_64KEY) : KEY_READ;
}

const wchar_t kCpuKey[] = L"Hardware\\Description\\System\\CentralProcessor\\0";

// The size field must be set before the call. The cast is valid because the EX structure begins
// with the base one.
bool ReadVersion(OSVERSIONINFOEXW& info) {
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    return ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)) != FALSE;
}

// GetNativeSystemInfo is looked up at run time. When it is absent, GetSystemInfo is used, and for
// a WOW64 process that reports the emulated architecture.
bool NativeArchitectureIs64Bit() {
    using NativeInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    SYSTEM_INFO info = {};
    auto native = reinterpret_cast<NativeInfoFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "GetNativeSystemInfo")));
    if (native) {
        native(&info);
    } else {
        ::GetSystemInfo(&info);
    }
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

// IPv4 addresses go through probes::FormatIPv4 and IPv6 through InetNtopW. A null address, any
// other family, or a conversion failure gives "".
std::wstring AddressText(const SOCKADDR* address) {
    if (!address) {
        return std::wstring();
    }
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        unsigned char bytes[4];
        std::memcpy(bytes, &in->sin_addr, 4);
        return probes::FormatIPv4(bytes);
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        wchar_t text[INET6_ADDRSTRLEN] = {};
        if (::InetNtopW(AF_INET6, &in6->sin6_addr, text, INET6_ADDRSTRLEN)) {
            return text;
        }
    }
    return std::wstring();
}

// Null name strings become empty, only the first unicast address is kept, and every DNS server is
// listed in order. A server that cannot be formatted still appears as "".
probes::AdapterEntry ToEntry(const IP_ADAPTER_ADDRESSES& a) {
    probes::AdapterEntry entry;
    entry.friendlyName = a.FriendlyName ? a.FriendlyName : L"";
    entry.description = a.Description ? a.Description : L"";
    entry.interfaceType = a.IfType;
    entry.operStatus = a.OperStatus;
    if (a.FirstUnicastAddress) {
        entry.firstUnicastAddress = AddressText(a.FirstUnicastAddress->Address.lpSockaddr);
    }
    for (const IP_ADAPTER_DNS_SERVER_ADDRESS* dns = a.FirstDnsServerAddress; dns; dns = dns->Next) {
        entry.dnsServers.push_back(AddressText(dns->Address.lpSockaddr));
    }
    ULONG length = a.PhysicalAddressLength;
    // The clamp keeps the copy inside the fixed PhysicalAddress array.
    if (length > MAX_ADAPTER_ADDRESS_LENGTH) {
        length = MAX_ADAPTER_ADDRESS_LENGTH;
    }
    entry.physicalAddress.assign(a.PhysicalAddress, a.PhysicalAddress + length);
    return entry;
}

// Interface and class ids of the firewall policy objects.
const CLSID kClsidFwPolicy2 = {
    0xE2B3C97F, 0x6AE1, 0x41AC, {0x81, 0x7A, 0xF6, 0xF9, 0x21, 0x66, 0xD7, 0xDD}};
const IID kIidFwPolicy2 = {
    0x98325047, 0xC671, 0x4174, {0x8D, 0x81, 0xDE, 0xFC, 0xD3, 0xF0, 0x31, 0x86}};
const CLSID kClsidFwMgr = {
    0x304CE942, 0x6E39, 0x40D8, {0x94, 0x3A, 0xB9, 0x13, 0xC4, 0x0C, 0x9C, 0xD4}};
const IID kIidFwMgr = {
    0xF7898AF5, 0xCAC4, 0x4632, {0xA2, 0xEC, 0xDA, 0x06, 0xE5, 0x11, 0x1A, 0xF2}};

std::optional<bool> ProfileEnabled(INetFwPolicy2* policy, NET_FW_PROFILE_TYPE2 profile) {
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (FAILED(policy->get_FirewallEnabled(profile, &enabled))) {
        return std::nullopt;
    }
    return enabled != VARIANT_FALSE;
}

// The flag is set even when a profile did not answer, but the result is true only when both did.
bool FirewallFromPolicy2(int& flag) {
    win::ComPtr<INetFwPolicy2> policy;
    if (FAILED(::CoCreateInstance(kClsidFwPolicy2, nullptr, CLSCTX_INPROC_SERVER, kIidFwPolicy2,
                                  policy.PutVoid()))) {
        return false;
    }
    std::optional<bool> privateOn = ProfileEnabled(policy.Get(), NET_FW_PROFILE2_PRIVATE);
    std::optional<bool> publicOn = ProfileEnabled(policy.Get(), NET_FW_PROFILE2_PUBLIC);
    flag = probes::FirewallFlag(privateOn, publicOn);
    return privateOn.has_value() && publicOn.has_value();
}

// Reads the enabled state of the current profile only, through the older firewall manager
// interface.
bool FirewallFromManager(int& flag) {
    win::ComPtr<INetFwMgr> manager;
    if (FAILED(::CoCreateInstance(kClsidFwMgr, nullptr, CLSCTX_INPROC_SERVER, kIidFwMgr,
                                  manager.PutVoid()))) {
        return false;
    }
    win::ComPtr<INetFwPolicy> policy;
    if (FAILED(manager->get_LocalPolicy(policy.Put())) || !policy.Get()) {
        return false;
    }
    win::ComPtr<INetFwProfile> profile;
    if (FAILED(policy->get_CurrentProfile(profile.Put())) || !profile.Get()) {
        return false;
    }
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (FAILED(profile->get_FirewallEnabled(&enabled))) {
        return false;
    }
    flag = enabled != VARIANT_FALSE ? 1 : 0;
    return true;
}

// A null process means this executable's own path. The buffer starts at 261 characters. When the
// result fills the buffer it doubles to 522, and so on.
std::wstring ModulePath(HANDLE process) {
    std::wstring path(MAX_PATH + 1, L'\0');
    for (;;) {
        DWORD n = process
                      ? ::GetModuleFileNameExW(process, nullptr, path.data(),
                                               static_cast<DWORD>(path.size()))
                      : ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return std::wstring();
        }
        // A full buffer may hold a cut path; ask again with more room.
        if (n < path.size() - 1 || path.size() >= 32768) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// A path with no separator gives "". "C:\dir\x.exe" gives "C:\dir".
std::wstring DirectoryOf(const std::wstring& path) {
    std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return std::wstring();
    }
    // "C:\x.exe" lies in "C:\", which keeps its backslash.
    if (slash == 2 && path[1] == L':') {
        return path.substr(0, 3);
    }
    return path.substr(0, slash);
}

template <typename Fn>
std::wstring SystemText(Fn fn) {
    wchar_t buffer[MAX_PATH + 1] = {};
    UINT n = fn(buffer, MAX_PATH + 1);
    // A result above MAX_PATH is the size the call needed, not a length, and is treated as
    // failure.
    return n > 0 && n <= MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

std::wstring SpecialFolder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    // On failure the result is an empty string rather than a partial buffer.
    return SUCCEEDED(::SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer)) ? buffer : L"";
}

// When GetVersionExW fails, the version fields stay as SystemRecord initializes them.
SystemRecord ReadSystemRecord() {
    SystemRecord record;
    record.module = ::GetModuleHandleW(nullptr);
    OSVERSIONINFOEXW version;
    if (ReadVersion(version)) {
        record.majorVersion = version.dwMajorVersion;
        record.minorVersion = version.dwMinorVersion;
        record.buildNumber = version.dwBuildNumber;
        record.platformId = version.dwPlatformId;
    }
    record.is64BitOs = NativeArchitectureIs64Bit();
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto isWow64 = reinterpret_cast<IsWow64Fn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "IsWow64Process")));
    BOOL wow64 = FALSE;
    // The flag is false when IsWow64Process is absent, when the call fails, or when it reports
    // FALSE.
    record.isWow64 = isWow64 && isWow64(::GetCurrentProcess(), &wow64) && wow64;
    record.exePath = ModulePath(nullptr);
    record.exeDirectory = DirectoryOf(record.exePath);
    Utils::CRegistryKey key(HKEY_LOCAL_MACHINE);
    if (key.Open(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion")) {
        record.programFilesDirectory = key.QueryString(L"ProgramFilesDir").value_or(L"");
    }
    // The environment variable is the fallback when the registry value is absent or empty.
    if (record.programFilesDirectory.empty()) {
        wchar_t buffer[MAX_PATH + 1] = {};
        DWORD n = ::GetEnvironmentVariableW(L"ProgramFiles", buffer, MAX_PATH + 1);
        if (n > 0 && n <= MAX_PATH) {
            record.programFilesDirectory.assign(buffer, n);
        }
    }
    record.systemDirectory = SystemText(::GetSystemDirectoryW);
    record.windowsDirectory = SystemText(::GetWindowsDirectoryW);
    record.commonAppDataDirectory = SpecialFolder(CSIDL_COMMON_APPDATA);
    record.appDataDirectory = SpecialFolder(CSIDL_APPDATA);
    return record;
}

}  // namespace

int GetOsBitness() {
    return NativeArchitectureIs64Bit() ? 64 : 32;
}

std::wstring GetOsDescription() {
    Utils::CRegistryKey key(HKEY_LOCAL_MACHINE);
    if (!key.Open(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", ProbeRegistryAccess())) {
        return std::wstring();
    }
    OSVERSIONINFOEXW version;
    // A failed version read counts as no service pack.
    int servicePack = ReadVersion(version) ? version.wServicePackMajor : 0;
    return probes::ComposeOsDescription(key.Reader(), servicePack, GetOsBitness());
}

std::wstring GetCpuName() {
    Utils::CRegistryKey key(HKEY_LOCAL_MACHINE);
    if (!key.Open(kCpuKey, ProbeRegistryAccess())) {
        ::OutputDebugStringW(L"打开失败");
        return std::wstring();
    }
    std::optional<probes::RegistryValue> value = key.QueryValue(L"ProcessorNameString");
    if (!value) {
        return std::wstring();
    }
    // The name is read through a 520-byte buffer, and padding blanks around it are removed. An
    // unreadable value gives "".
    return probes::TrimWhiteSpace(
        probes::BoundedRegistryString(*value, probes::kCpuNameBufferBytes).value_or(L""));
}

int GetCpuMhz() {
    Utils::CRegistryKey key(HKEY_LOCAL_MACHINE);
    if (!key.Open(kCpuKey, ProbeRegistryAccess())) {
        return 0;
    }
    // A missing or malformed ~MHz value gives 0.
    return static_cast<int>(key.QueryDword(L"~MHz").value_or(0));
}

int GetMemoryLoad() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    // dwLength must be set first, or the call fails and 0 is returned.
    return ::GlobalMemoryStatusEx(&status) ? static_cast<int>(status.dwMemoryLoad) : 0;
}

int GetPhysicalMemory(std::uint64_t& used, std::uint64_t& total) {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    if (!::GlobalMemoryStatusEx(&status)) {
        used = 0;
        total = 0;
        return 0;
    }
    total = status.ullTotalPhys;
    used = probes::UsedPhysicalMemory(status.ullTotalPhys, status.ullAvailPhys);
    return static_cast<int>(status.dwMemoryLoad);
}

bool GetConnectionType(DWORD& type) {
    DWORD flags = 0;
    if (!::InternetGetConnectedState(&flags, 0)) {
        type = 0;
        return false;
    }
    // The incoming value of type is returned unchanged when no known flag is set, so callers
    // should initialize it.
    type = probes::LowestConnectionFlag(flags, type);
    return true;
}

void GetPrimaryAdapter(AdapterDescription& description) {
    // The list can grow between asking for its size and reading it.
    ULONG size = 368;
    // The first size is only a guess. On overflow the call writes the needed size back into size,
    // and the next attempt allocates that much. The attempts stop after three.
    std::vector<unsigned char> buffer;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.assign(size, 0);
        // AF_INET limits the returned addresses to IPv4.
        rc = ::GetAdaptersAddresses(AF_INET, 0, nullptr,
                                    reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (rc != ERROR_SUCCESS) {
        return;
    }
    std::vector<probes::AdapterEntry> adapters;
    for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
        adapters.push_back(ToEntry(*a));
    }
    // The result is ignored, so description is left unchanged when no adapter qualifies.
    probes::SelectPrimaryAdapter(adapters, GetSystemRecord().majorVersion, description);
}

bool IsFirewallEnabled(int& flag) {
    flag = 0;
    // Both firewall queries create their COM objects while com is in scope.
    win::ScopedCom com;
    // Major version 6 and later use INetFwPolicy2, and earlier systems use INetFwMgr.
    return GetSystemRecord().majorVersion >= 6 ? FirewallFromPolicy2(flag)
                                               : FirewallFromManager(flag);
}

// The image path of another process. QueryFullProcessImageNameW works
// across architectures (a 32-bit program reading a 64-bit process, where the
// module list cannot be read) and with the limited access right that
// processes of other users grant; the module list is the fallback.
namespace {

std::wstring ProcessImagePath(DWORD processId) {
    // Limited query access is tried first, because processes of other users can grant it.
    win::Handle limited(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (limited.Valid()) {
        std::wstring path(MAX_PATH + 1, L'\0');
        for (;;) {
            DWORD n = static_cast<DWORD>(path.size());
            if (::QueryFullProcessImageNameW(limited.Get(), 0, path.data(), &n)) {
                path.resize(n);
                return path;
            }
            // The buffer grows only for ERROR_INSUFFICIENT_BUFFER and only up to 32768 characters.
            // Any other failure falls through to the module list.
            if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) {
                break;
            }
            path.resize(path.size() * 2);
        }
    }
    win::Handle process(
        ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    return process.Valid() ? ModulePath(process.Get()) : std::wstring();
}

}  // namespace

std::wstring GetProcessDescription(DWORD processId) {
    std::wstring path = ProcessImagePath(processId);
    if (path.empty()) {
        return std::wstring();
    }
    Utils::CFileVersionInfo info;
    // The result is empty when the image path or its version resource cannot be read.
    return info.Load(path) ? info.GetFileDescription() : std::wstring();
}

const SystemRecord& GetSystemRecord() {
    // The record is read on the first call only, and every later call returns the same object.
    static const SystemRecord record = ReadSystemRecord();
    return record;
}

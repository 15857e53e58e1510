// How the LAN scan finds the PC's own address and asks a neighbour for its
// hardware address and name. The product asks the system (gethostbyname,
// SendARP, gethostbyaddr); tests give the scan a prober that answers from a
// table and never touches the network.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ILanProber {
public:
    virtual ~ILanProber() = default;
    // The PC's IPv4 address as dotted text; nullopt when it cannot be found.
    virtual std::optional<std::wstring> LocalAddress() = 0;
    // The hardware address of target (host byte order) into mac; false when
    // the target did not answer. Called from up to 254 threads at once.
    virtual bool Probe(std::uint32_t target, unsigned char (&mac)[6]) = 0;
    // The target's host name, empty when the reverse lookup fails.
    virtual std::wstring ReverseName(std::uint32_t target) = 0;
};

// The system's answers: the first address of the host name, SendARP and
// gethostbyaddr. Needs WinSock started.
class CArpProber : public ILanProber {
public:
    std::optional<std::wstring> LocalAddress() override;
    bool Probe(std::uint32_t target, unsigned char (&mac)[6]) override;
    std::wstring ReverseName(std::uint32_t target) override;
};

// The environment variable that replaces the system's answers in tests. It
// takes effect only when the program runs under Wine, so it can never be on
// for a customer. Value "loopback": the PC's address is 127.0.0.1 (no scan).
// Any other value: the path of a script, UTF-8 lines
//   local 192.0.2.23
//   delay_ms 50                         (each probe's answer takes this long)
//   device 192.0.2.1 0A:1B:2C:3D:4E:5F router.lan   (name optional)
//   record C:\path\probed.txt           (every probed target is appended)
// An unreadable script counts as "loopback".
inline constexpr wchar_t kLanScriptVariable[] = L"NORVIX_TEST_LAN_SCRIPT";

// The scripted prober when the test switch is on, else CArpProber.
std::unique_ptr<ILanProber> CreateLanProber();

// A prober that answers from a script (see above); used by tests and the
// benchmark.
std::unique_ptr<ILanProber> CreateScriptedLanProber(const std::wstring& scriptOrLoopback);

// Module 15: LAN device scan. Asks every address of the PC's own /24
// network for its hardware address, all 254 at once, one thread each, and
// lists the devices that answer with their reverse-resolved names. Each
// device is announced, as a value, through the module manager's hand-off
// (CModuleManager::Announce) the moment it is added.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/EnvironmentRules.h"
#include "modules/LanProber.h"
#include "modules/Module.h"
#include "base/ReadWriteSpinLock.h"
#include "base/ThreadLock.h"
#include "base/WinThread.h"

class CLanScan;

// One probe: asks one target and, when it answers, adds it to the scan that
// started it. The probe runs in InitInstance, which returns 0, so Run never
// runs.
class CSendArpThread : public Utils::CWinThread {
public:
    CSendArpThread(std::uint32_t target, CLanScan& scan)
        : CWinThread(L"LAN probe"), target_(target), scan_(scan) {}
    // Waits for the probe to end, however long the system takes to answer.
    ~CSendArpThread() override;
    int InitInstance() override;

    std::uint32_t GetTarget() const { return target_; }

private:
    std::uint32_t target_;
    CLanScan& scan_;
};

class CLanScan : public IThreadModule {
public:
    using LanDevice = envrules::LanDevice;
    // Stack reserved per probe thread: 254 probes at once take 64 MiB of a
    // 32-bit process's 2 GiB instead of 508 MiB with the default 2 MiB. A
    // probe needs little: one address request and one reverse name look-up.
    static constexpr SIZE_T kProbeStackReserve = 256 * 1024;

    // The system prober, or the scripted one when the test switch is on.
    CLanScan();
    explicit CLanScan(std::unique_ptr<ILanProber> prober);
    // Waits for every probe thread, then releases WinSock.
    ~CLanScan() override;

    int GetModuleId() const override { return MODULE_LAN_SCAN; }
    // Starts the scan on the caller's thread (all probes started, none
    // waited for) and returns "". Ignored while a previous scan is running.
    std::wstring GetRequestUrl() override;

    // A copy of the devices found so far, in the order they answered.
    std::vector<LanDevice> GetDevices();
    int GetDeviceCount();
    const std::wstring& GetLocalAddress() const { return localAddress_; }

    // Probe threads started by the last scan.
    std::size_t GetProbeCount() const { return probes_.size(); }
    // True while any probe thread of the last scan is running.
    bool IsScanning() const;
    // Blocks until every probe has ended.
    void WaitForProbes();

private:
    friend class CSendArpThread;
    void ProbeTarget(std::uint32_t target);
    void AddDevice(LanDevice device);

    std::wstring localAddress_;
    std::vector<LanDevice> devices_;
    std::vector<std::unique_ptr<CSendArpThread>> probes_;
    ReadWriteSpinLock devicesLock_;
    Utils::ThreadLock writersLock_;
    std::unique_ptr<ILanProber> prober_;
    bool winsock_ = false;
};

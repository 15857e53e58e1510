/*
 * Runs the LAN scan. GetRequestUrl reads the local address, clears the device list and starts one
 * probe thread for each target that envrules supplies. Each thread calls ProbeTarget, which asks
 * the prober and, on an answer, adds the device. Readers take the reader/writer spin lock; writers
 * take it and then a critical-section lock, and each addition is announced to the module manager.
 */
#include "modules/LanScan.h"

#include <winsock2.h>

#include "modules/ModuleManager.h"

CSendArpThread::~CSendArpThread() {
    Join(INFINITE);
}

int CSendArpThread::InitInstance() {
    scan_.ProbeTarget(target_);
    return 0;
}

CLanScan::CLanScan() : CLanScan(nullptr) {}

CLanScan::CLanScan(std::unique_ptr<ILanProber> prober) {
    WSADATA data;
    winsock_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    prober_ = prober ? std::move(prober) : CreateLanProber();
}

CLanScan::~CLanScan() {
    // Each probe's destructor waits for its thread: closing waits for the
    // slowest outstanding answer.
    probes_.clear();
    if (winsock_) {
        ::WSACleanup();
    }
}

bool CLanScan::IsScanning() const {
    for (const auto& probe : probes_) {
        // A zero-time wait returns WAIT_TIMEOUT only for a thread that is still running.
        if (::WaitForSingleObject(probe->GetHandle(), 0) == WAIT_TIMEOUT) {
            return true;
        }
    }
    return false;
}

void CLanScan::WaitForProbes() {
    for (const auto& probe : probes_) {
        probe->Join(INFINITE);
    }
}

std::wstring CLanScan::GetRequestUrl() {
    if (IsScanning()) {
        return std::wstring();
    }
    // IsScanning was false, so every old thread has ended and dropping them does not block on a
    // pending answer.
    probes_.clear();
    // If the local address cannot be found, the previous one is kept.
    if (std::optional<std::wstring> local = prober_->LocalAddress()) {
        localAddress_ = *local;
    }
    {
        ReadWriteSpinLock::WriteGuard guard(devicesLock_);
        devices_.clear();
    }
    std::optional<std::uint32_t> base = envrules::LanScanBase(localAddress_);
    // Without a base network no probe starts and the device list stays empty.
    if (!base) {
        return std::wstring();
    }
    probes_.reserve(254);
    for (std::uint32_t target : envrules::LanProbeTargets(*base)) {
        auto probe = std::make_unique<CSendArpThread>(target, *this);
        // A thread that cannot be created is dropped, so that target is not asked and
        // GetProbeCount reports fewer threads.
        if (probe->CreateThread(kProbeStackReserve)) {
            probes_.push_back(std::move(probe));
        }
    }
    return std::wstring();
}

void CLanScan::ProbeTarget(std::uint32_t target) {
    unsigned char mac[6] = {};
    if (!prober_->Probe(target, mac)) {
        return;
    }
    LanDevice device;
    device.ip = envrules::FormatIpv4(target);
    device.mac = envrules::FormatMac(mac, sizeof(mac));
    device.name = prober_->ReverseName(target);
    AddDevice(std::move(device));
}

void CLanScan::AddDevice(LanDevice device) {
    // Writers: the reader/writer lock first, then the critical section.
    ReadWriteSpinLock::WriteGuard guard(devicesLock_);
    Utils::ScopedLock lock(writersLock_);
    // Pushes a copy, because device is moved into the notice afterwards.
    devices_.push_back(device);
    // Announced while both locks are held, so announcements keep the list's
    // order.
    if (CModuleManager* manager = GetManager()) {
        EnvironmentNotice notice;
        notice.kind = EnvironmentNotice::Kind::LanDevice;
        notice.device = std::move(device);
        manager->Announce(MODULE_LAN_SCAN, std::move(notice));
    }
}

std::vector<CLanScan::LanDevice> CLanScan::GetDevices() {
    ReadWriteSpinLock::ReadGuard guard(devicesLock_);
    return devices_;
}

int CLanScan::GetDeviceCount() {
    ReadWriteSpinLock::ReadGuard guard(devicesLock_);
    return static_cast<int>(devices_.size());
}

// The real board under Linux: the six driver requests decoded onto the
// kernel's device files (ports through /dev/port, physical memory through
// /dev/mem, MSRs through /dev/cpu/N/msr), selected with QUARN_DEVICE=real.
// Every layer above the device channel runs unchanged.
//
// A stand-in folder (QUARN_DEVICE_ROOT) holds stand-in files at the same
// paths below it (dev/port, dev/mem, dev/cpu/0/msr, proc/ioports); while it
// is set the real paths are never opened. The test runs set it for every
// test, so no test can reach a real port.
#pragma once

#include "hwaccess/DeviceChannel.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace hal {

// Where the device files are: below root, or the system's own when root is
// empty.
struct RealDevicePaths {
    std::string root;
    std::string Port() const { return root + "/dev/port"; }
    std::string Memory() const { return root + "/dev/mem"; }
    std::string Msr(unsigned cpu) const {
        return root + "/dev/cpu/" + std::to_string(cpu) + "/msr";
    }
    std::string IoPorts() const { return root + "/proc/ioports"; }
    // The folder of the system-wide lock files.
    std::string LockFolder() const { return root + "/run/lock"; }
};

// What the refusals are decided on: the stand-in setting and the user.
struct RealDeviceFacts {
    bool standInSet = false; // QUARN_DEVICE_ROOT is in the environment
    std::string standIn;     // its value
    unsigned euid = 0;
};

// The facts of this process (environment and effective user).
RealDeviceFacts CurrentRealDeviceFacts();

// The paths the facts lead to; false with a reason when the stand-in
// setting would lead to the real paths (empty, or the file-system root).
bool RealDevicePathsFor(const RealDeviceFacts& facts, RealDevicePaths& paths, std::string& refusal);

// One region of /proc/ioports.
struct IoPortClaim {
    uint32_t first = 0;
    uint32_t last = 0;
    std::string owner;
};
std::vector<IoPortClaim> ParseIoPorts(const std::string& text);

// The hardware-monitor drivers of the supported chips, whose regions mean
// the kernel is driving the chip already.
bool IsMonitorDriver(const std::string& owner);

// "" when the device may be opened; otherwise the reason and what to do.
// Checked before any port is touched: the stand-in setting, root, every
// device file, and a region held by a monitor driver.
std::string RealDeviceRefusal(const RealDeviceFacts& facts);

// "" when no region of /proc/ioports overlaps first .. first + count - 1;
// otherwise which region and its owner.
std::string PortRangeRefusal(const RealDevicePaths& paths, uint16_t first, uint16_t count);

// The request decoder over the device files. Port requests are one byte
// wide: /dev/port splits a wider access into byte cycles on consecutive
// ports, which a device register of that width does not take, so a word or
// dword request fails instead of reaching the hardware as something else.
// The first access to each 8-port block at or above 0x100 (a monitor's
// range, known only after detection) checks the block against
// /proc/ioports again and fails while another driver holds it.
class CRealDeviceChannel : public IDeviceChannel {
public:
    // Opens the device files; null with the reason when one cannot be opened.
    static std::unique_ptr<CRealDeviceChannel> Open(const RealDevicePaths& paths,
                                                    std::string& error);
    ~CRealDeviceChannel() override;

    bool Control(uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize) override;

    // Why the last request to a held port range was refused ("" when none
    // was).
    std::string LastRefusal() const;

private:
    CRealDeviceChannel() = default;
    bool Port(void* buffer, uint32_t inSize, uint32_t outSize, bool write);
    bool Map(void* buffer, uint32_t inSize, uint32_t outSize);
    bool Unmap(void* buffer, uint32_t inSize);
    bool Msr(void* buffer, uint32_t inSize, uint32_t outSize, bool write);
    bool PortAllowed(uint16_t port);

    RealDevicePaths paths_;
    int port_ = -1;
    int memory_ = -1;
    int msr_ = -1;

    struct Mapping {
        void* address;
        size_t length;
    };
    mutable std::mutex mutex_;
    std::vector<std::pair<uint32_t, Mapping>> mappings_;
    uint32_t nextHandle_ = 1;
    std::set<uint16_t> checkedBlocks_;
    std::set<uint16_t> refusedBlocks_;
    std::string refusal_;
};

// The system-wide bus locks of the real device: one lock file a bus in the
// lock folder (tranqo-superio.lock, tranqo-smbus.lock, tranqo-pci.lock),
// held with flock, so that every program of the suite on the machine takes
// the bus in turn. In use from the moment the real device opens.
class CLockFiles {
public:
    // Opens (creating) the three files; false with the reason otherwise.
    bool Open(const std::string& folder, std::string& error);
    void Close();
    bool InUse() const { return open_.load(std::memory_order_acquire); }
    // Takes the bus's lock within timeoutMs; false when another holder kept
    // it that long.
    bool Acquire(unsigned bus, uint32_t timeoutMs);
    void Release(unsigned bus);
    static const char* FileName(unsigned bus);

private:
    std::atomic<bool> open_{false};
    int fd_[3] = {-1, -1, -1};
};

// The process's lock files (open while the real device is).
CLockFiles& RealLockFiles();
// True while the accesses go to the real device (so its lock files are the
// system-wide part of every bus lock).
bool RealDeviceInUse();

// True when QUARN_DEVICE=real selects the real device.
bool RealDeviceSelected();
// Why the real device is not in use ("" when it is, or was not asked for):
// the refusal at start-up, or the last refused request.
std::string RealDeviceError();
// Checks a monitor's range found by detection before it is used.
std::string RealMonitorRangeRefusal(uint16_t first, uint16_t count);

} // namespace hal

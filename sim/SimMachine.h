// The simulated machine: the stand-in for the kernel I/O driver and the
// board behind it. It answers the driver's six requests (see
// driver/DriverRequests.h) from its port space, PCI configuration space,
// physical memory and MSR table, and holds the board's devices.
#pragma once

#include "sim/BoardProfile.h"
#include "sim/PciBus.h"
#include "sim/PhysicalMemory.h"
#include "sim/PortSpace.h"
#include "sim/SimClock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class CSimSuperIo;
class CSimHwMonitor;
class CSimCpu;

class CSimMachine {
public:
    // Physical range of the BIOS identification text.
    static constexpr uint32_t kBiosTextAddress = 0xFE0C1;
    static constexpr uint32_t kBiosTextLength = 80;

    // An empty machine: PCI mechanism 1 at 0xCF8 and the delay port 0xEB.
    CSimMachine();
    ~CSimMachine();
    CSimMachine(const CSimMachine&) = delete;
    CSimMachine& operator=(const CSimMachine&) = delete;

    // Builds the board a profile describes; throws ProfileError.
    static std::unique_ptr<CSimMachine> Build(const CProfile& profile);
    // The same without throwing: null, with the message in error.
    static std::unique_ptr<CSimMachine> TryBuild(const CProfile& profile, std::string& error);
    static std::unique_ptr<CSimMachine> FromText(const std::string& text,
                                                 const std::string& source);
    // Profile files above this size are refused unread.
    static constexpr size_t kMaxProfileBytes = 16u << 20;
    // A built-in profile name or a profile file path (a regular file of at
    // most kMaxProfileBytes). Never throws: on
    // failure returns null and says why in error ("file:line: ...").
    static std::unique_ptr<CSimMachine> Load(const std::string& nameOrPath, std::string& error);

    // One driver request; same buffer for input and output, as
    // DeviceIoControl. False where the driver call would fail.
    bool Control(uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize);

    CPortSpace& Ports() { return ports_; }
    CPciBus& Pci() { return pci_; }
    CPhysicalMemory& Memory() { return memory_; }
    CMappings& Mappings() { return mappings_; }
    CSimClock& Clock() { return clock_; }

    void SetMsr(uint32_t index, uint64_t value);
    bool ReadMsr(uint32_t index, uint64_t& value) const;
    bool WriteMsr(uint32_t index, uint64_t value);

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    void SetBiosText(const std::string& text);

    CSimSuperIo* SuperIo() const { return superIo_; }
    CSimHwMonitor* HwMonitor() const { return hwMonitor_; }
    void SetSuperIo(std::unique_ptr<CSimSuperIo> chip);
    void SetHwMonitor(std::unique_ptr<CSimHwMonitor> block);

    // The board's own processor (CPUID answers, counter clock); null when
    // the board runs on the host's processor. The machine does not own it.
    CSimCpu* Cpu() const { return cpu_; }
    void SetCpu(CSimCpu* cpu) { cpu_ = cpu; }

    // Keeps a device alive for the machine's life.
    template <class T> T& Own(std::unique_ptr<T> device) {
        T& ref = *device;
        owned_.push_back(std::shared_ptr<void>(std::move(device)));
        return ref;
    }

private:
    bool PortRequest(uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize);

    CPortSpace ports_;
    CPciBus pci_;
    CPhysicalMemory memory_;
    CMappings mappings_;
    CSimClock clock_;
    mutable std::mutex msrMutex_;
    std::map<uint32_t, uint64_t> msrs_;
    std::map<uint32_t, bool> msrReadOnly_;
    std::string name_;
    std::unique_ptr<IPortDevice> delayPort_;
    std::unique_ptr<CSimSuperIo> superIoOwned_;
    std::unique_ptr<CSimHwMonitor> hwMonitorOwned_;
    CSimSuperIo* superIo_ = nullptr;
    CSimHwMonitor* hwMonitor_ = nullptr;
    std::vector<std::shared_ptr<void>> owned_;
    CSimCpu* cpu_ = nullptr;
};

} // namespace sim

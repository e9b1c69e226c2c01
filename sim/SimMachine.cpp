#include "sim/SimMachine.h"

#include "sim/BoardPlan.h"

#include "driver/DriverRequests.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimSuperIo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace sim {

namespace {
// Port 0xEB: writes are the classic I/O delay; nothing answers.
class CDelayPort : public IPortDevice {
public:
    uint32_t In(uint16_t, unsigned) override { return 0xFFFFFFFFu; }
    void Out(uint16_t, uint32_t, unsigned) override {}
};
} // namespace

CSimMachine::CSimMachine() : mappings_(memory_), delayPort_(std::make_unique<CDelayPort>()) {
    ports_.Map(CPciBus::kAddressPort, 8, &pci_);
    ports_.Map(0xEB, 1, delayPort_.get());
}

CSimMachine::~CSimMachine() = default;

void CSimMachine::SetSuperIo(std::unique_ptr<CSimSuperIo> chip) {
    if (superIo_)
        ports_.Unmap(superIo_);
    superIoOwned_ = std::move(chip);
    superIo_ = superIoOwned_.get();
    if (superIo_)
        ports_.Map(superIo_->ConfigPort(), 2, superIo_);
}

void CSimMachine::SetHwMonitor(std::unique_ptr<CSimHwMonitor> block) {
    if (hwMonitor_)
        ports_.Unmap(hwMonitor_);
    hwMonitorOwned_ = std::move(block);
    hwMonitor_ = hwMonitorOwned_.get();
    if (hwMonitor_)
        ports_.Map(hwMonitor_->AddressPort(), 2, hwMonitor_);
}

void CSimMachine::SetBiosText(const std::string& text) {
    uint8_t padded[kBiosTextLength];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, text.data(), std::min<size_t>(text.size(), kBiosTextLength));
    memory_.WriteBytes(kBiosTextAddress, padded, kBiosTextLength);
}

void CSimMachine::SetMsr(uint32_t index, uint64_t value) {
    std::lock_guard<std::mutex> lock(msrMutex_);
    msrs_[index] = value;
}

bool CSimMachine::ReadMsr(uint32_t index, uint64_t& value) const {
    std::lock_guard<std::mutex> lock(msrMutex_);
    auto it = msrs_.find(index);
    if (it == msrs_.end())
        return false; // a real processor raises #GP; the driver call fails
    value = it->second;
    return true;
}

bool CSimMachine::WriteMsr(uint32_t index, uint64_t value) {
    std::lock_guard<std::mutex> lock(msrMutex_);
    auto it = msrs_.find(index);
    if (it == msrs_.end())
        return false;
    it->second = value;
    return true;
}

bool CSimMachine::PortRequest(uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize) {
    if (inSize != sizeof(driver::PortRequest) || outSize != sizeof(driver::PortRequest))
        return false;
    driver::PortRequest r;
    std::memcpy(&r, buffer, sizeof r);
    if (r.width != 1 && r.width != 2 && r.width != 4)
        return false;
    if (code == driver::IOCTL_READ_PORT) {
        uint32_t v = 0;
        if (!ports_.Read(r.port, r.width, v))
            return false;
        r.value = v;
    } else if (!ports_.Write(r.port, r.value & WidthMask(r.width), r.width)) {
        return false;
    }
    std::memcpy(buffer, &r, sizeof r);
    return true;
}

bool CSimMachine::Control(uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize) {
    if (!buffer)
        return false;
    switch (code) {
    case driver::IOCTL_READ_PORT:
    case driver::IOCTL_WRITE_PORT:
        return PortRequest(code, buffer, inSize, outSize);
    case driver::IOCTL_READ_MSR:
    case driver::IOCTL_WRITE_MSR: {
        if (inSize != sizeof(driver::MsrRequest) || outSize != sizeof(driver::MsrRequest))
            return false;
        driver::MsrRequest r;
        std::memcpy(&r, buffer, sizeof r);
        if (code == driver::IOCTL_READ_MSR) {
            uint64_t v = 0;
            if (!ReadMsr(r.index, v))
                return false;
            r.low = static_cast<uint32_t>(v);
            r.high = static_cast<uint32_t>(v >> 32);
        } else if (!WriteMsr(r.index, static_cast<uint64_t>(r.high) << 32 | r.low)) {
            return false;
        }
        std::memcpy(buffer, &r, sizeof r);
        return true;
    }
    case driver::IOCTL_MAP_PHYSICAL_MEMORY: {
        if (inSize != sizeof(driver::MapRequest) || outSize != sizeof(driver::MapRequest))
            return false;
        driver::MapRequest r;
        std::memcpy(&r, buffer, sizeof r);
        uint32_t handle = 0, start = 0, linear = 0;
        if (!mappings_.Map(r.physical, r.length, handle, start, linear))
            return false;
        r.handle = handle;
        r.physical = start;
        r.linear = linear;
        std::memcpy(buffer, &r, sizeof r);
        return true;
    }
    case driver::IOCTL_UNMAP_PHYSICAL_MEMORY: {
        if (inSize != sizeof(driver::UnmapRequest))
            return false;
        driver::UnmapRequest r;
        std::memcpy(&r, buffer, sizeof r);
        return mappings_.Unmap(r.handle, r.linear);
    }
    default:
        return false;
    }
}

void ReadBase(const CProfile& profile, BoardPlan& plan) {
    plan.source = profile.Source();
    plan.name = profile.Text("name", profile.Source());
    plan.bios = profile.Text("bios", "VELTO-BOARD R1.00 01/01/2004 Velto");
    for (const std::string& key : profile.KeysWithPrefix("msr.")) {
        uint64_t index = 0;
        if (!ParseNumber(key.substr(4), index) || index > 0xFFFFFFFFull)
            profile.Fail(key, "the MSR index after \"msr.\" must be a number");
        plan.msrs.emplace_back(static_cast<uint32_t>(index), profile.Number(key, 0, 0, ~0ull));
    }
}

void BuildBase(const BoardPlan& plan, CSimMachine& machine) {
    machine.SetName(plan.name);
    machine.SetBiosText(plan.bios);
    for (const auto& msr : plan.msrs)
        machine.SetMsr(msr.first, msr.second);
}

void ReadSuperIo(const CProfile& profile, BoardPlan& plan) {
    const std::string chipName = profile.Text("chip", "W83627THF");
    if (chipName == "none")
        return;
    const ChipModelInfo* info = FindChipModel(chipName);
    if (!info)
        profile.Fail("chip", "unknown chip \"" + chipName +
                                 "\" (W83627HF, W83697HF, W83637HF, W83627THF, W83687THF, "
                                 "IT8705F, IT8712F or none)");
    const uint64_t port = profile.Number("config_port", 0x2E, 0, 0xFFFF);
    if (port != 0x2E && port != 0x4E)
        profile.Fail("config_port", "must be 0x2E or 0x4E");
    const uint64_t base = profile.Number("hwm_base", 0x290, 0, 0xFFF8);
    if (base % 8 != 0)
        profile.Fail("hwm_base", "must be a multiple of 8");
    plan.chip = info;
    plan.configPort = static_cast<uint16_t>(port);
    plan.hwmBase = static_cast<uint16_t>(base);
}

void BuildSuperIo(const BoardPlan& plan, CSimMachine& machine) {
    if (!plan.chip)
        return;
    machine.SetSuperIo(
        std::make_unique<CSimSuperIo>(plan.chip->model, plan.configPort, plan.hwmBase));
}

std::unique_ptr<CSimMachine> CSimMachine::Build(const CProfile& profile) {
    std::string error;
    std::unique_ptr<CSimMachine> machine = TryBuild(profile, error);
    if (!machine)
        throw ProfileError(error);
    return machine;
}

std::unique_ptr<CSimMachine> CSimMachine::TryBuild(const CProfile& profile, std::string& error) {
    // Everything the profile says is read and checked first; only a profile
    // that holds no fault builds a machine.
    BoardPlan plan;
    try {
        ReadBase(profile, plan);
        ReadSuperIo(profile, plan);
        ReadHwMonitor(profile, plan);
        ReadSouthBridge(profile, plan);
        ReadCpu(profile, plan);
    } catch (const ProfileError& e) {
        error = e.what();
        return nullptr;
    }
    if (!profile.AllUsed(error))
        return nullptr;

    auto machine = std::make_unique<CSimMachine>();
    try {
        BuildBase(plan, *machine);
        BuildSuperIo(plan, *machine);
        BuildHwMonitor(plan, *machine); // the state file may refuse the board
        BuildSouthBridge(plan, *machine);
        BuildCpu(plan, *machine);
    } catch (const ProfileError& e) {
        error = e.what();
        return nullptr;
    }
    return machine;
}

std::unique_ptr<CSimMachine> CSimMachine::FromText(const std::string& text,
                                                   const std::string& source) {
    return Build(CProfile::Parse(text, source));
}

std::unique_ptr<CSimMachine> CSimMachine::Load(const std::string& nameOrPath,
                                               std::string& error) {
    try {
        if (const BuiltinBoard* b = FindBuiltinBoard(nameOrPath))
            return FromText(b->text, b->name);
        // Only a regular file of a sane size is read: a FIFO or a device
        // would block or never end, and a directory reads as an empty (so
        // default) board.
        struct stat st {};
        if (nameOrPath.empty() || stat(nameOrPath.c_str(), &st) != 0) {
            error = (nameOrPath.empty() ? std::string("\"\"") : nameOrPath) +
                    ": no such built-in board or profile file";
            return nullptr;
        }
        if (!S_ISREG(st.st_mode)) {
            error = nameOrPath + ": not a regular file";
            return nullptr;
        }
        if (static_cast<unsigned long long>(st.st_size) > kMaxProfileBytes) {
            error = nameOrPath + ": larger than " + std::to_string(kMaxProfileBytes >> 20) +
                    " MiB, not a board profile";
            return nullptr;
        }
        std::ifstream in(nameOrPath, std::ios::binary);
        if (!in) {
            error = nameOrPath + ": cannot be opened";
            return nullptr;
        }
        // The size is checked again while reading: the file may have grown.
        std::string text;
        char chunk[65536];
        while (text.size() <= kMaxProfileBytes && in.read(chunk, sizeof chunk).gcount() > 0)
            text.append(chunk, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxProfileBytes) {
            error = nameOrPath + ": larger than " + std::to_string(kMaxProfileBytes >> 20) +
                    " MiB, not a board profile";
            return nullptr;
        }
        return FromText(text, nameOrPath);
    } catch (const ProfileError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = nameOrPath + ": " + e.what();
    }
    return nullptr;
}

} // namespace sim

// Shared fixture of the chip driver tests: a simulated board with one
// monitor chip, attached in place of the process's board, whose monitor
// block is the plain banked register file (nothing moves on its own), a
// decoder of the port trace into register accesses, and an operating-system
// stand-in that records sleeps instead of sleeping.
#pragma once

#include "hwaccess/HalState.h"
#include "hwmonitor/CITE_IT8705F.h"
#include "hwmonitor/CITE_IT8712F.h"
#include "hwmonitor/CWinbond_W83627HF.h"
#include "hwmonitor/CWinbond_W83627THF.h"
#include "hwmonitor/CWinbond_W83637HF.h"
#include "hwmonitor/CWinbond_W83687THF.h"
#include "hwmonitor/CWinbond_W83697HF.h"
#include "os/Os.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"
#include "sim/SimSuperIo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace chiptest {

class RecordingOs : public os::COsServices {
public:
    void Sleep(uint32_t ms) override { sleeps.push_back(ms); }
    std::vector<uint32_t> sleeps;
};

// One access to a monitor register as the chip saw it.
struct RegAccess {
    uint8_t bank;
    uint8_t reg;
    uint8_t value;
    bool write;
    bool operator==(const RegAccess& o) const {
        return bank == o.bank && reg == o.reg && value == o.value && write == o.write;
    }
};
inline std::ostream& operator<<(std::ostream& os, const RegAccess& a) {
    return os << (a.write ? "W " : "R ") << int(a.bank) << ":" << std::hex << int(a.reg) << "="
              << int(a.value);
}

inline std::unique_ptr<IHwMonitor> MakeChip(const std::string& name) {
    if (name == "W83627HF") return std::make_unique<CWinbond_W83627HF>();
    if (name == "W83697HF") return std::make_unique<CWinbond_W83697HF>();
    if (name == "W83637HF") return std::make_unique<CWinbond_W83637HF>();
    if (name == "W83627THF") return std::make_unique<CWinbond_W83627THF>();
    if (name == "W83687THF") return std::make_unique<CWinbond_W83687THF>();
    if (name == "IT8705F") return std::make_unique<CITE_IT8705F>();
    if (name == "IT8712F") return std::make_unique<CITE_IT8712F>();
    return nullptr;
}

class ChipBoard {
public:
    // raw: replace the chip's monitor block with the plain register file.
    explicit ChipBoard(const std::string& chip, bool raw = true) : scopedOs_(os_) {
        machine_ = sim::CSimMachine::FromText("chip = " + chip + "\n", "chips.board");
        if (raw) {
            const uint16_t port = machine_->HwMonitor()->AddressPort();
            machine_->SetHwMonitor(
                std::make_unique<sim::CSimHwMonitor>(!machine_->SuperIo()->Info().ite, port));
        }
        hal::UseMachine(machine_.get());
    }
    ~ChipBoard() { hal::UseMachine(nullptr); }
    ChipBoard(const ChipBoard&) = delete;
    ChipBoard& operator=(const ChipBoard&) = delete;

    sim::CSimMachine& Machine() { return *machine_; }
    sim::CSimHwMonitor& Hm() { return *machine_->HwMonitor(); }
    // Registers as bank << 8 | index.
    uint8_t Peek(uint16_t r) { return Hm().Peek(r >> 8, r & 0xFF); }
    void Poke(uint16_t r, uint8_t v) { Hm().Poke(r >> 8, r & 0xFF, v); }
    uint8_t Ld(uint8_t ldn, uint8_t reg) { return machine_->SuperIo()->LdnRegister(ldn, reg); }
    void SetLd(uint8_t ldn, uint8_t reg, uint8_t v) {
        machine_->SuperIo()->SetLdnRegister(ldn, reg, v);
    }
    std::vector<uint32_t>& Sleeps() { return os_.sleeps; }

    void StartTrace() {
        machine_->Ports().ClearTrace();
        machine_->Ports().StartTrace();
    }
    // The monitor register accesses since StartTrace, bank selections
    // (register 0x4E) left out.
    std::vector<RegAccess> Registers() const {
        const uint16_t addr = machine_->HwMonitor()->AddressPort();
        std::vector<RegAccess> out;
        uint8_t index = 0, bank = 0;
        for (const sim::PortAccess& a : machine_->Ports().Trace()) {
            if (a.port == addr && a.write) {
                index = static_cast<uint8_t>(a.value);
            } else if (a.port == addr + 1) {
                if (index == sim::CSimHwMonitor::kBankSelect && !machine_->SuperIo()->Info().ite) {
                    if (a.write) bank = static_cast<uint8_t>(a.value & 0x07);
                    continue;
                }
                out.push_back(RegAccess{bank, index, static_cast<uint8_t>(a.value), a.write});
            }
        }
        return out;
    }
    std::vector<RegAccess> Writes() const {
        std::vector<RegAccess> out;
        for (const RegAccess& a : Registers())
            if (a.write) out.push_back(a);
        return out;
    }

private:
    RecordingOs os_;
    os::ScopedOs scopedOs_;
    std::unique_ptr<sim::CSimMachine> machine_;
};

} // namespace chiptest

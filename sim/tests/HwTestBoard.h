// A simulated board with a manual clock and register access through the
// ports, as a chip driver makes it: bank select, address, data.
#pragma once

#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace hwtest {

struct Board {
    explicit Board(const std::string& text) : machine(sim::CSimMachine::FromText(text, "t.board")) {
        machine->Clock().SetManual();
        hm = machine->HwMonitor();
        base = static_cast<uint16_t>(hm->AddressPort() - 5);
    }
    void Select(uint8_t bank) {
        uint32_t v = 0;
        machine->Ports().Write(base + 5, 0x4E, 1);
        machine->Ports().Read(base + 6, 1, v);
        machine->Ports().Write(base + 6, (v & 0x10) | bank, 1);
    }
    uint8_t Read(uint8_t reg, uint8_t bank = 0) {
        if (banked()) Select(bank);
        uint32_t v = 0;
        machine->Ports().Write(base + 5, reg, 1);
        machine->Ports().Read(base + 6, 1, v);
        return static_cast<uint8_t>(v);
    }
    void Write(uint8_t reg, uint8_t value, uint8_t bank = 0) {
        if (banked()) Select(bank);
        machine->Ports().Write(base + 5, reg, 1);
        machine->Ports().Write(base + 6, value, 1);
    }
    void Run(uint64_t ms) {
        machine->Clock().Advance(ms);
        hm->Step();
    }
    bool banked() const { return !machine->SuperIo()->Info().ite; }

    std::unique_ptr<sim::CSimMachine> machine;
    sim::CSimHwMonitor* hm = nullptr;
    uint16_t base = 0;
};

} // namespace hwtest

// A simulated board attached in place of the process's for one test, with
// sleeps recorded instead of taken and helpers to read the port trace.
#pragma once

#include "hwaccess/HalState.h"
#include "os/Os.h"
#include "sim/SimMachine.h"
#include "sim/SimSouthBridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace chipset_test {

class CNoSleepOs : public os::COsServices {
public:
    void Sleep(uint32_t ms) override { sleeps.push_back(ms); }
    std::vector<uint32_t> sleeps;
};

struct Board {
    explicit Board(const std::string& profile)
        : machine(sim::CSimMachine::FromText("chip = none\n" + profile, "chipset.board")),
          scopedOs(noSleep) {
        hal::UseMachine(machine.get());
    }
    ~Board() { hal::UseMachine(nullptr); }

    sim::CSimSouthBridge& Bridge() {
        sim::CSimSouthBridge* b = sim::FindSouthBridge(*machine);
        EXPECT_NE(b, nullptr);
        return *b;
    }
    std::vector<sim::PortAccess> Trace() { return machine->Ports().Trace(); }
    // Accesses to ports first .. first + count - 1 only.
    std::vector<sim::PortAccess> TraceOf(uint16_t first, uint16_t count) {
        std::vector<sim::PortAccess> out;
        for (const sim::PortAccess& a : Trace())
            if (a.port >= first && a.port < first + count) out.push_back(a);
        return out;
    }

    std::unique_ptr<sim::CSimMachine> machine;
    CNoSleepOs noSleep;
    os::ScopedOs scopedOs;
};

} // namespace chipset_test

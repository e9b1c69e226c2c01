// The simulated board's profile reader on arbitrary text: a profile is
// either refused, with a message naming its file and line, or builds a
// board (nothing of it is built before the whole profile is read), and a
// built board
// runs: its hardware monitor answers register reads while its physics
// moves on, and every reading stays a number.
#include "fuzz/FuzzTargets.h"
#include "sim/BoardProfile.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The registers a monitoring program reads: voltages, temperature 1, the
// fan counts, divisors and the bank select.
constexpr uint8_t kRegisters[] = {0x20, 0x22, 0x24, 0x27, 0x28, 0x29, 0x2A, 0x47, 0x4B, 0x4E};

void Run(sim::CSimMachine& machine) {
    machine.Clock().SetManual();
    sim::CSimHwMonitor* hm = machine.HwMonitor();
    uint8_t bios[sim::CSimMachine::kBiosTextLength];
    machine.Memory().ReadRange(sim::CSimMachine::kBiosTextAddress, bios, sizeof bios);
    if (!hm) return;
    const uint16_t address = hm->AddressPort();
    // Reads after 50 ms and 200 ms more of board time: a single substep of
    // the physics, then a chip step of the automatic modes over a few
    // substeps. The board's time is the cost of an input (the physics steps
    // in 50 ms substeps); a profile can start its scripted events at any
    // moment, and runs over minutes are unit cases of the board
    // (SimHwMonitor tests).
    constexpr uint64_t kRoundMs[] = {50, 200};
    for (uint64_t ms : kRoundMs) {
        machine.Clock().Advance(ms);
        for (uint8_t reg : kRegisters) {
            uint32_t value = 0;
            machine.Ports().Write(address, reg, 1);
            machine.Ports().Read(static_cast<uint16_t>(address + 1), 1, value);
        }
        hm->Step();
        for (int n = 0; n < 3; ++n) {
            FuzzCheck(std::isfinite(hm->FanRpm(n)) && hm->FanRpm(n) >= 0, "fan speed");
            FuzzCheck(std::isfinite(hm->FanDrive(n)), "fan drive");
            FuzzCheck(std::isfinite(hm->Temperature(n)), "temperature");
        }
    }
}

} // namespace

int FuzzBoardProfile(const uint8_t* data, size_t size) {
    // Every program of the fuzzer has a board of its own, never a shared file.
    static const bool unshared = (unsetenv("QUARN_SIM_STATE"), true);
    (void)unshared;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // As CSimMachine::FromText, but without an exception for the many
    // inputs that are refused (most of them).
    sim::CProfile profile;
    std::string error;
    std::unique_ptr<sim::CSimMachine> machine;
    if (sim::CProfile::TryParse(text, "fuzz.board", profile, error))
        machine = sim::CSimMachine::TryBuild(profile, error);
    if (!machine) {
        FuzzCheck(error.compare(0, 11, "fuzz.board:") == 0, "a refusal names its file and line");
        return 0;
    }
    Run(*machine);
    return 0;
}

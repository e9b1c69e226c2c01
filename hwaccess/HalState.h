// Module state of the hardware access library and the selection of the
// simulated board. Internal to the library and its tests.
#pragma once

#include "hwaccess/DeviceChannel.h"

#include <atomic>
#include <string>

namespace hal {

struct ModuleState {
    std::atomic<int> ready{0};
    std::atomic<int> nt{0};
    QHANDLE handle = nullptr;
    // The channel in use: the driver's, the simulated board's, or null on
    // Windows 9x with real hardware (ring-0 path).
    std::atomic<IDeviceChannel*> channel{nullptr};
};

ModuleState& State();

// The load-time step: GetDriverHandle, keep the handle, set the ready flag,
// choose the channel. Runs once when the library is loaded; tests run it
// again after replacing the operating-system services.
void StartUp();

// True when accesses go to a simulated board: always in the native build,
// on Windows when QUARN_SIM_BOARD names a board.
bool SimulationSelected();
// The process's simulated board (loaded on first use from QUARN_SIM_BOARD or
// the built-in default); null when the profile could not be loaded.
sim::CSimMachine* SimulatedBoard();
// Why the simulated board could not be loaded ("" when it could).
std::string SimulationError();

// Tests: route every access to the given machine (ready, NT line);
// nullptr returns to the process's own board and runs StartUp again.
void UseMachine(sim::CSimMachine* machine);
bool TestBoardAttached();

} // namespace hal

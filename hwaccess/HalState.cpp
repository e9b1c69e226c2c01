#include "hwaccess/HalState.h"

#include "os/Os.h"
#include "sim/SimMachine.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace hal {

namespace {

struct SimulatedBoardHolder {
    std::mutex mutex;
    bool loaded = false;
    std::string setting;
    std::unique_ptr<sim::CSimMachine> machine;
    std::unique_ptr<CSimDeviceChannel> channel;
    std::string error;
};

SimulatedBoardHolder& Holder() {
    static SimulatedBoardHolder holder;
    return holder;
}

std::unique_ptr<IDeviceChannel>& DriverChannel() {
    static std::unique_ptr<IDeviceChannel> channel;
    return channel;
}

std::unique_ptr<CSimDeviceChannel>& TestChannel() {
    static std::unique_ptr<CSimDeviceChannel> channel;
    return channel;
}

std::string BoardSetting() {
    std::string board;
    os::Os().GetEnvironment("QUARN_SIM_BOARD", board);
    return board;
}

// Runs the load-time step when the library is loaded into a process.
struct LoadTimeStartUp {
    LoadTimeStartUp() { StartUp(); }
} g_loadTime;

} // namespace

ModuleState& State() {
    static ModuleState state;
    return state;
}

bool CSimDeviceChannel::Control(uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize) {
    return machine_.Control(code, buffer, inSize, outSize);
}

bool SimulationSelected() { return !PlatformHasDriverDevice() || !BoardSetting().empty(); }

sim::CSimMachine* SimulatedBoard() {
    SimulatedBoardHolder& h = Holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    std::string board = BoardSetting();
    if (board.empty())
        board = "default";
    // The board is loaded once; a changed setting (a tool's --board option
    // before it starts work) loads the board it names instead.
    if (h.loaded && h.setting == board)
        return h.machine.get();
    h.loaded = true;
    h.setting = board;
    h.error.clear();
    h.channel.reset();
    h.machine = sim::CSimMachine::Load(board, h.error);
    if (h.machine)
        h.channel = std::make_unique<CSimDeviceChannel>(*h.machine);
    return h.machine.get();
}

std::string SimulationError() {
    SimulatedBoard();
    std::lock_guard<std::mutex> lock(Holder().mutex);
    return Holder().error;
}

void StartUp() {
    ModuleState& s = State();
    s.channel.store(nullptr);
    s.ready.store(0);
    s.handle = GetDriverHandle();
    s.ready.store(s.handle != QUARN_INVALID_HANDLE ? 1 : 0);
    if (!s.ready.load())
        return;
    if (SimulationSelected()) {
        std::lock_guard<std::mutex> lock(Holder().mutex);
        s.channel.store(Holder().channel.get());
    } else if (s.nt.load()) {
        DriverChannel() = MakeDriverChannel(s.handle);
        s.channel.store(DriverChannel().get());
    }
}

bool TestBoardAttached() { return TestChannel() != nullptr; }

void UseMachine(sim::CSimMachine* machine) {
    ModuleState& s = State();
    if (!machine) {
        s.channel.store(nullptr);
        TestChannel().reset();
        StartUp();
        return;
    }
    s.channel.store(nullptr);
    TestChannel() = std::make_unique<CSimDeviceChannel>(*machine);
    s.nt.store(1);
    s.ready.store(1);
    s.channel.store(TestChannel().get());
}

} // namespace hal

extern "C" QHANDLE GetDriverHandle(void) {
    hal::ModuleState& s = hal::State();
    os::OsVersionInfo version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    os::Os().GetVersion(version);
    const bool nt = version.dwPlatformId == os::kPlatformNT;
    s.nt.store(nt ? 1 : 0);
    // A board a test attached stands for the device while it is attached.
    if (hal::TestBoardAttached())
        return nt ? hal::NewSimulatedHandle() : nullptr;
    if (hal::SimulationSelected()) {
        if (!hal::SimulatedBoard())
            return QUARN_INVALID_HANDLE; // no board: report it, never half a board
        if (nt)
            return hal::NewSimulatedHandle();
        s.ready.store(1);
        return nullptr;
    }
    if (nt)
        return hal::OpenDriverDevice();
    s.ready.store(1);
    return nullptr;
}

#include "hwaccess/HalState.h"

#include "hwaccess/BusLock.h"
#include "os/Os.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimHwState.h"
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
    std::string stateFile;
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

// The bus locks of a machine's board shared through a state file (null for
// a board of the process's own).
sim::IHwStateStore* SharedStore(sim::CSimMachine* machine) {
    sim::CSimHwMonitor* hm = machine ? machine->HwMonitor() : nullptr;
    return hm && hm->SharedState() ? &hm->Store() : nullptr;
}

// Runs the load-time step when the library is loaded into a process. A
// program that finds the driver not ready on a simulated board learns why
// in one line (a bad profile, a state file that holds another board).
struct LoadTimeStartUp {
    LoadTimeStartUp() {
        StartUp();
        if (!State().ready.load() && SimulationSelected()) {
            const std::string why = SimulationError();
            if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
        }
    }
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
    const std::string stateFile = sim::StateFileSetting();
    // With no board named, a state file that holds a board gives it.
    if (board.empty()) {
        std::string held;
        if (!stateFile.empty() && sim::ReadStateFileBoard(stateFile, held) && !held.empty())
            board = held;
        else
            board = "default";
    }
    // The board is loaded once; a changed setting (a tool's --board option
    // before it starts work) loads the board it names instead. A state file
    // the first board was only built in by this program is given back for
    // it; one that holds another program's board refuses the new board.
    if (h.loaded && h.setting == board && h.stateFile == stateFile)
        return h.machine.get();
    h.loaded = true;
    h.setting = board;
    h.stateFile = stateFile;
    h.error.clear();
    // The library's accesses may be going to the board about to be replaced.
    // A program that loads the library while an earlier user's libraries
    // still hold it gets no load-time step, only this call through its
    // GetDriverHandle: the accesses leave the old board before it goes, and
    // then follow the new one, or fail when there is none, as after a fresh
    // load.
    ModuleState& s = State();
    const bool simulated = !TestBoardAttached() && SimulationSelected();
    if (simulated || (h.channel && s.channel.load() == h.channel.get())) {
        s.channel.store(nullptr);
        s.ready.store(0);
    }
    if (SharedStore(h.machine.get())) {
        buslock::UseStateFile(nullptr);
        h.machine->HwMonitor()->ReturnUnusedState();
    }
    h.channel.reset();
    h.machine.reset();
    h.machine = sim::CSimMachine::Load(board, h.error);
    if (h.machine)
        h.channel = std::make_unique<CSimDeviceChannel>(*h.machine);
    if (simulated && h.channel) {
        buslock::UseStateFile(SharedStore(h.machine.get()));
        s.channel.store(h.channel.get());
        s.ready.store(1);
    }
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
    buslock::UseStateFile(nullptr);
    s.handle = GetDriverHandle();
    s.ready.store(s.handle != QUARN_INVALID_HANDLE ? 1 : 0);
    if (!s.ready.load())
        return;
    if (SimulationSelected()) {
        std::lock_guard<std::mutex> lock(Holder().mutex);
        s.channel.store(Holder().channel.get());
        buslock::UseStateFile(SharedStore(Holder().machine.get()));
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
        buslock::UseStateFile(nullptr);
        TestChannel().reset();
        StartUp();
        return;
    }
    s.channel.store(nullptr);
    buslock::UseStateFile(nullptr);
    TestChannel() = std::make_unique<CSimDeviceChannel>(*machine);
    s.nt.store(1);
    s.ready.store(1);
    s.channel.store(TestChannel().get());
    buslock::UseStateFile(SharedStore(machine));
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

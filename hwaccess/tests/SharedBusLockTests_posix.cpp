// The bus locks of a board shared through a state file, between programs:
// a guard of one program keeps every other program off the bus for its
// whole hold; the system-only guard (for a program's exit) takes the same
// lock without the in-process one.
#include "hwaccess/BusLock.h"
#include "hwaccess/HalState.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimHwState.h"
#include "sim/SimMachine.h"
#include "sim/tests/HwStateFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct SharedBoard {
    explicit SharedBoard(const char* name) : file(name) {
        std::string error;
        machine = sim::CSimMachine::Load("default", error);
        EXPECT_NE(machine, nullptr) << error;
        hal::UseMachine(machine.get());
    }
    ~SharedBoard() { hal::UseMachine(nullptr); }
    sim::HwLiveState& State() { return *machine->HwMonitor()->Store().State(); }
    hwtest::ScopedStateFile file;
    std::unique_ptr<sim::CSimMachine> machine;
};

// A second program (forked before the parent takes the bus, so that it
// holds nothing of the parent's): what its guards get while the parent
// holds the bus, as bits of its exit status: bit 0 the guard, bit 1 the
// system-only guard, bit 2 a guard once the parent has let go.
int SecondProgram(int toChild, int fromChild) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    char c = 0;
    if (read(toChild, &c, 1) != 1) _exit(100); // the parent holds the bus
    int got = 0;
    if (CBusGuard(Bus::SuperIo, 100)) got |= 1;
    if (CSystemBusGuard(Bus::SuperIo, 100)) got |= 2;
    if (write(fromChild, &c, 1) != 1 || read(toChild, &c, 1) != 1) _exit(100);
    if (CBusGuard(Bus::SuperIo, 2000)) got |= 4;
    _exit(got);
}

TEST(SharedBusLock, AGuardOfOneProgramKeepsTheOthersOff) {
    SharedBoard b("bus-programs");
    ASSERT_TRUE(b.machine->HwMonitor()->SharedState());
    int down[2], up[2];
    ASSERT_EQ(pipe(down), 0);
    ASSERT_EQ(pipe(up), 0);
    const pid_t pid = SecondProgram(down[0], up[1]);
    ASSERT_GT(pid, 0);
    char c = 'x';
    {
        CBusGuard held(Bus::SuperIo);
        ASSERT_TRUE(held);
        EXPECT_EQ(b.State().busLocks[0].owner, sim::ProgramTag());
        EXPECT_EQ(b.State().busLocks[0].unixPid, static_cast<uint32_t>(getpid()));
        ASSERT_EQ(write(down[1], &c, 1), 1);
        ASSERT_EQ(read(up[0], &c, 1), 1);
        EXPECT_EQ(b.State().busLocks[1].owner, 0u) << "the other buses stay free";
    }
    EXPECT_EQ(b.State().busLocks[0].owner, 0u);
    ASSERT_EQ(write(down[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4) << "refused twice while held, then taken";
    for (int fd : {down[0], down[1], up[0], up[1]}) close(fd);
}

// At a program's exit another thread of it may have been stopped inside a
// hold: the system-only guard for the exit takes the lock that thread's
// program (this one) holds; without the exit flag it waits and fails.
TEST(SharedBusLock, TheExitGuardTakesALockItsOwnProgramHolds) {
    SharedBoard b("bus-exit");
    sim::HwLiveState& s = b.State();
    s.busLocks[0].owner = sim::ProgramTag(); // a thread of this program, gone
    bool plain = true;
    std::thread([&] { plain = CSystemBusGuard(Bus::SuperIo, 30).Held(); }).join();
    EXPECT_FALSE(plain);
    bool atExit = false;
    std::thread([&] { atExit = CSystemBusGuard(Bus::SuperIo, 30, true).Held(); }).join();
    EXPECT_TRUE(atExit);
    EXPECT_EQ(s.busLocks[0].owner, 0u) << "and lets it go";
    // A thread that holds the whole bus holds nothing more with it.
    CBusGuard held(Bus::SuperIo);
    {
        CSystemBusGuard nested(Bus::SuperIo, 0);
        EXPECT_TRUE(nested);
    }
    EXPECT_EQ(s.busLocks[0].owner, sim::ProgramTag()) << "the outer hold still stands";
}

// The process-end mode of the guards (the last words of an ending program,
// its other threads gone): a state-file lock the program's dead thread
// held counts as free; another program's only once that program is gone.
TEST(SharedBusLock, TheProcessEndModeTakesTheLockOfItsOwnGoneThread) {
    SharedBoard b("bus-process-end");
    sim::HwLiveState& s = b.State();
    const pid_t pid = fork(); // the mode cannot be left: a program of its own
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int rc = 0;
        s.busLocks[0].owner = sim::ProgramTag(); // a thread of this program, gone
        buslock::EnterProcessEnd();
        {
            CBusGuard last(Bus::SuperIo, 100);
            CBusGuard nested(Bus::SuperIo, 0);
            if (!last || !nested) rc |= 1;
            if (s.busLocks[0].owner != sim::ProgramTag()) rc |= 2;
        }
        if (s.busLocks[0].owner != 0) rc |= 4;
        s.busLocks[1].owner = 0x0BADF00D; // another program's, gone as well
        if (!CBusGuard(Bus::SmBus, 100)) rc |= 8;
        _exit(rc);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Without a state file there is no system-wide part natively.
TEST(SharedBusLock, APrivateBoardTakesNoSystemWideLock) {
    sim::OverrideStateFile("");
    std::string error;
    auto machine = sim::CSimMachine::Load("default", error);
    sim::OverrideStateFile(nullptr);
    ASSERT_NE(machine, nullptr) << error;
    hal::UseMachine(machine.get());
    const uint64_t before = CBusGuard::SystemAcquisitions();
    { CBusGuard g(Bus::SuperIo); }
    EXPECT_EQ(CBusGuard::SystemAcquisitions(), before);
    hal::UseMachine(nullptr);
}

} // namespace

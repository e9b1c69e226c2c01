#include "sim/tests/HwStateFile.h"
#include "sim/tests/HwTestBoard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using hwtest::Board;

const char* const kHf = "chip = W83627HF\nfan2.rpm = 2400\nnoise.rpm = 0\n";

// A second program on the board: a child process that sets a duty through
// the ports and exits; the first sees the duty and the fan it drives.
TEST(SimHwStateProcesses, DutySetByAChildIsSeenByTheParent) {
    hwtest::ScopedStateFile file("child");
    ::setenv("QUARN_SIM_STATE", file.path.c_str(), 1);
    sim::OverrideStateFile(nullptr); // the child finds the file as programs do
    Board parent(kHf);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int rc = 1;
        {
            Board child(kHf);
            if (child.hm->SharedState()) {
                child.Write(0x5B, 0x00);
                child.Run(6000);
                rc = child.Read(0x29) == 0xFF ? 0 : 2;
            }
        }
        _exit(rc);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ::unsetenv("QUARN_SIM_STATE");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(parent.Read(0x5B), 0x00);
    EXPECT_EQ(parent.Read(0x29), 0xFF);
    EXPECT_EQ(parent.hm->FanRpm(1), 0);
}

TEST(SimHwStateProcesses, SequenceEnteredByAnotherProgramIsCounted) {
    hwtest::ScopedStateFile file("interleave-processes");
    Board b(kHf);
    b.machine->Ports().Write(b.base + 5, 0x28, 1); // this program's address...
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int rc = 1;
        {
            Board other(kHf);
            other.Read(0x29); // ...then a whole sequence of another program
            rc = 0;
        }
        _exit(rc);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    uint32_t v = 0;
    b.machine->Ports().Read(b.base + 6, 1, v); // reads fan 2's count, not fan 1's
    EXPECT_EQ(b.hm->InterleaveCount(), 1u);
}

TEST(SimHwStateProcesses, LockSerialisesTwoProcesses) {
    hwtest::ScopedStateFile file("lock-processes");
    std::string error;
    auto store = sim::MapStateFile(file.path, error);
    ASSERT_NE(store, nullptr) << error;
    sim::HwLiveState* s = store->State();
    sim::IHwStateStore* st = store.get();
    auto work = [s, st] {
        for (int i = 0; i < 20000; ++i) {
            sim::CHwStateLock lock(*st);
            s->interleaves = s->interleaves + 1;
        }
    };
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        work();
        _exit(0);
    }
    work();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(s->interleaves, 40000u);
}


// A program that dies holding the board's locks: the next program takes
// them over as soon as it asks, since the holder's process is gone.
TEST(SimHwStateProcesses, LocksOfAProgramThatDiedAreTakenOver) {
    hwtest::ScopedStateFile file("died-holding");
    std::string error;
    auto store = sim::MapStateFile(file.path, error);
    ASSERT_NE(store, nullptr) << error;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Takes the bus lock and the access lock and is killed holding them.
        if (!sim::AcquireStateBusLock(*store, 0, 1000)) _exit(3);
        new sim::CHwStateLock(*store);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    sim::HwLiveState& s = *store->State();
    ASSERT_NE(s.busLocks[0].owner, 0u);
    EXPECT_EQ(s.busLocks[0].unixPid, static_cast<uint32_t>(pid));
    ASSERT_NE(s.lockOwner, 0u);
    bool recovered = false;
    EXPECT_TRUE(sim::AcquireStateBusLock(*store, 0, 200, false, &recovered));
    EXPECT_TRUE(recovered);
    sim::ReleaseStateBusLock(*store, 0);
    sim::CHwStateLock lock(*store);
    EXPECT_TRUE(lock.Recovered());
}

// A program that holds the bus for long is still running: every bounded
// wait of another program fails (and says so), none takes the lock over,
// however long the hold lasts; once it lets go the bus is free.
TEST(SimHwStateProcesses, ALongHoldIsNeverTakenOver) {
    hwtest::ScopedStateFile file("long-hold");
    std::string error;
    auto store = sim::MapStateFile(file.path, error);
    ASSERT_NE(store, nullptr) << error;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const bool held = sim::AcquireStateBusLock(*store, 0, 1000);
        const char c = held ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(4);
        usleep(1500 * 1000);
        sim::ReleaseStateBusLock(*store, 0);
        _exit(held ? 0 : 3);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    int refused = 0;
    for (int i = 0; i < 8; ++i) { // 8 x 100 ms: longer than any hold may seem to take
        if (!sim::AcquireStateBusLock(*store, 0, 100))
            ++refused;
        else
            sim::ReleaseStateBusLock(*store, 0);
    }
    EXPECT_EQ(refused, 8);
    EXPECT_EQ(store->State()->busLocks[0].takeovers, 0u);
    EXPECT_TRUE(sim::AcquireStateBusLock(*store, 0, 3000)) << "free once the holder let go";
    sim::ReleaseStateBusLock(*store, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ready[0]);
    close(ready[1]);
}

} // namespace

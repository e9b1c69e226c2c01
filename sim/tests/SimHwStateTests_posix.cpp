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
    auto work = [s] {
        for (int i = 0; i < 20000; ++i) {
            sim::CHwStateLock lock(*s);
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

} // namespace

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

} // namespace

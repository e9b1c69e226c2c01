#include "sim/tests/HwStateFile.h"
#include "sim/tests/HwTestBoard.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using hwtest::Board;

// Runs this test program again as a second program on the state file.
DWORD RunChild(const std::string& stateFile, const char* duty) {
    char self[MAX_PATH] = {};
    if (!GetModuleFileNameA(nullptr, self, MAX_PATH)) return 1000;
    std::string command =
        std::string("\"") + self + "\" --gtest_filter=SimHwStateChild.SetsTheDutyItIsGiven";
    SetEnvironmentVariableA("QUARN_SIMHM_CHILD", stateFile.c_str());
    SetEnvironmentVariableA("QUARN_SIMHM_DUTY", duty);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &si, &pi);
    SetEnvironmentVariableA("QUARN_SIMHM_CHILD", nullptr);
    SetEnvironmentVariableA("QUARN_SIMHM_DUTY", nullptr);
    if (!started) return 1001;
    DWORD code = 1002;
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

TEST(SimHwStateProcesses, DutySetByAChildIsSeenByTheParent) {
    hwtest::ScopedStateFile file("child-win32");
    Board parent("chip = W83627HF\nfan2.rpm = 2400\nnoise.rpm = 0\n");
    ASSERT_TRUE(parent.hm->SharedState());
    ASSERT_EQ(RunChild(file.path, "0"), 0u);
    EXPECT_EQ(parent.Read(0x5B), 0x00);
    EXPECT_EQ(parent.Read(0x29), 0xFF);
    EXPECT_EQ(parent.hm->FanRpm(1), 0);
}

} // namespace

// ZazaGuardian.exe as Zaza starts it, on the simulated default board shared
// with this test through a state file: the parent is a process of the test
// (a suspended copy of the test program), the handles are inherited as Zaza
// passes them, and the fans are read from the chip's registers.
#include "app/board/GuardianCommand.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace zaza;

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of("\\/") + 1);
}

HANDLE Inheritable(HANDLE h) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, SYNCHRONIZE, TRUE, 0);
    return copy;
}

HANDLE InheritableEvent() {
    SECURITY_ATTRIBUTES sa;
    std::memset(&sa, 0, sizeof sa);
    sa.nLength = sizeof sa;
    sa.bInheritHandle = TRUE;
    return CreateEventA(&sa, TRUE, FALSE, nullptr);
}

uint32_t Value(HANDLE h) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
}

HANDLE Start(const std::string& exe, const std::string& arguments) {
    std::string line = "\"" + exe + "\" " + arguments;
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    std::memset(&pi, 0, sizeof pi);
    if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// A stand-in for Zaza: a suspended copy of this program.
HANDLE StartParent() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string line = std::string("\"") + path + "\" --gtest_list_tests";
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    std::memset(&pi, 0, sizeof pi);
    if (!CreateProcessA(path, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

DWORD ExitCodeWithin(HANDLE process, DWORD ms) {
    if (WaitForSingleObject(process, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

// One guardian with its parent and events, as Zaza starts it.
struct Guarded {
    HANDLE parent = nullptr, clean = nullptr, ready = nullptr, guardian = nullptr;
    ~Guarded() {
        if (parent) TerminateProcess(parent, 0);
        if (guardian) {
            if (WaitForSingleObject(guardian, 10000) != WAIT_OBJECT_0)
                TerminateProcess(guardian, 0);
            CloseHandle(guardian);
        }
        for (HANDLE h : {parent, clean, ready})
            if (h) CloseHandle(h);
    }
    // False when it did not start or its board did not open.
    bool Start(bool parentGone = false) {
        parent = StartParent();
        clean = InheritableEvent();
        ready = InheritableEvent();
        if (!parent || !clean || !ready) return false;
        if (parentGone) {
            TerminateProcess(parent, 0);
            WaitForSingleObject(parent, 10000);
        }
        HANDLE inherited = Inheritable(parent);
        GuardianCommand c;
        c.parent = Value(inherited);
        c.clean = Value(clean);
        c.ready = Value(ready);
        for (int n = 1; n <= 3; ++n)
            c.fans.fans[c.fans.count++] = static_cast<int16_t>(n);
        guardian = ::Start(ProgramFolder() + "ZazaGuardian.exe", FormatGuardianCommand(c));
        CloseHandle(inherited);
        if (!guardian) return false;
        HANDLE waits[2] = {ready, guardian};
        return WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }
    void KillParent() {
        TerminateProcess(parent, 9);
        WaitForSingleObject(parent, 10000);
    }
};

class GuardianTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, dir);
        state_ =
            std::string(dir) + "guardian-test-" + std::to_string(GetCurrentProcessId()) + ".state";
        DeleteFileA(state_.c_str());
        _putenv(("QUARN_SIM_STATE=" + state_).c_str());
        _putenv("QUARN_SIM_BOARD=default");
        std::string error;
        machine_ = sim::CSimMachine::Load("default", error);
        ASSERT_NE(machine_, nullptr) << error;
    }
    void TearDown() override {
        machine_.reset();
        _putenv("QUARN_SIM_STATE=");
        _putenv("QUARN_SIM_BOARD=");
        DeleteFileA(state_.c_str());
    }

    void Slow() {
        for (uint8_t reg : {0x01, 0x03, 0x11})
            machine_->HwMonitor()->Poke(0, reg, 0x50);
    }
    // How many of the three fans run at full drive (the chip's physics moves
    // in 50 ms steps of the board's clock).
    int FullFans() {
        Sleep(150);
        machine_->HwMonitor()->Step();
        int full = 0;
        for (int f = 0; f < 3; ++f)
            full += machine_->HwMonitor()->FanDrive(f) == 1.0;
        return full;
    }

    std::string state_;
    std::unique_ptr<sim::CSimMachine> machine_;
};

// Killed, ended cleanly, or gone before the guardian even watched: the
// guardian ends, and only a parent gone without the clean-end report gets
// the fans to full duty.
TEST_F(GuardianTest, FansGoToFullOnlyWhenTheParentEndsWithoutTheCleanReport) {
    const struct {
        const char* name;
        bool parentGoneFirst;
        bool cleanReport;
        DWORD exitCode;
        int fullFans;
    } cases[] = {
        {"killed", false, false, 1, 3},
        {"clean end", false, true, 0, 0},
        {"gone before the guardian watched", true, false, 1, 3},
    };
    for (const auto& c : cases) {
        Guarded g;
        Slow();
        ASSERT_TRUE(g.Start(c.parentGoneFirst)) << c.name;
        if (!c.parentGoneFirst) {
            ASSERT_EQ(FullFans(), 0) << c.name << ": opening the board sends no duty";
        }
        if (c.cleanReport) SetEvent(g.clean);
        if (!c.parentGoneFirst) g.KillParent();
        EXPECT_EQ(ExitCodeWithin(g.guardian, 20000), c.exitCode) << c.name;
        EXPECT_EQ(FullFans(), c.fullFans) << c.name;
    }
}

// One guardian per Zaza: the guardian of a killed copy sets the fans once
// and ends, while the other copy's guardian keeps watching its own parent
// and leaves the fans alone at that one's clean end.
TEST_F(GuardianTest, TwoCopiesEachHaveTheirOwnGuardian) {
    Guarded first, second;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    Slow();
    first.KillParent();
    EXPECT_EQ(ExitCodeWithin(first.guardian, 20000), 1u);
    EXPECT_EQ(FullFans(), 3);
    EXPECT_EQ(ExitCodeWithin(second.guardian, 500), STILL_ACTIVE);
    Slow();
    SetEvent(second.clean);
    EXPECT_EQ(ExitCodeWithin(second.guardian, 20000), 0u);
    EXPECT_EQ(FullFans(), 0) << "the second copy's fans are its own business";
}

TEST_F(GuardianTest, ABadCommandLineEndsItWithoutTouchingTheFans) {
    Slow();
    for (const char* bad : {"", "1 2 3", "12 16 20 0", "4000 4004 4008 1"}) {
        HANDLE g = Start(ProgramFolder() + "ZazaGuardian.exe", bad);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(ExitCodeWithin(g, 20000), 2u) << bad;
        CloseHandle(g);
        EXPECT_EQ(FullFans(), 0) << bad;
    }
}

} // namespace

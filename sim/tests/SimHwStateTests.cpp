#include "sim/tests/HwStateFile.h"
#include "sim/tests/HwTestBoard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using hwtest::Board;
using hwtest::ScopedStateFile;

const char* const kHf = "chip = W83627HF\nfan1.rpm = 3000\nnoise.rpm = 0\n";

TEST(SimHwState, WithoutAStateFileEveryBoardIsItsOwn) {
    sim::OverrideStateFile("");
    Board a(kHf), b(kHf);
    sim::OverrideStateFile(nullptr);
    EXPECT_FALSE(a.hm->SharedState());
    a.Write(0x5A, 0x00);
    a.Run(5000);
    EXPECT_EQ(b.Read(0x5A), 0xFF);
    EXPECT_LT(b.Read(0x28), 0xFF);
}

TEST(SimHwState, TwoMachinesOnOneFileSeeOneBoard) {
    ScopedStateFile file("two-machines");
    Board a(kHf), b(kHf);
    ASSERT_TRUE(a.hm->SharedState());
    a.Write(0x5A, 0x00); // the duty one program sets...
    a.Run(5000);
    EXPECT_EQ(b.Read(0x5A), 0x00); // ...is the other's register
    EXPECT_EQ(b.hm->FanRpm(0), 0);
    EXPECT_EQ(b.Read(0x28), 0xFF); // and its fan
    b.Write(0x5A, 0xFF);
    // The board's time is the latest of its programs' clocks: b's clock
    // moves it on once it passes a's.
    b.Run(10000);
    EXPECT_NEAR(a.hm->FanRpm(0), 3000, 5);
    // The address register is the chip's, as on a real board: a sequence one
    // program leaves open is entered by the other.
    a.machine->Ports().Write(a.base + 5, 0x28, 1);
    b.Read(0x29);
    EXPECT_EQ(b.Read(0x3B, 0), b.Read(0x3B, 0)); // b's own sequences are clean
    const uint64_t before = a.hm->InterleaveCount();
    a.machine->Ports().Write(a.base + 5, 0x28, 1);
    std::thread([&] { b.Read(0x29); }).join();
    uint32_t v = 0;
    a.machine->Ports().Read(a.base + 6, 1, v);
    EXPECT_EQ(a.hm->InterleaveCount(), before + 1);
}

TEST(SimHwState, TheBoardOutlivesTheProgram) {
    ScopedStateFile file("outlives");
    {
        Board first(kHf);
        first.Write(0x5A, 0x80);
        first.Write(0x3B, 0x42);
        first.Run(5000);
    }
    Board second(kHf);
    EXPECT_EQ(second.Read(0x5A), 0x80);
    EXPECT_EQ(second.Read(0x3B), 0x42);
    EXPECT_NEAR(second.hm->FanRpm(0), 3000 * 0x80 / 255.0, 20);
}

TEST(SimHwState, AnotherBoardStartsTheFileAfresh) {
    ScopedStateFile file("other-board");
    {
        Board hf(kHf);
        hf.Write(0x5A, 0x00);
        hf.Write(0x14, 0x00);
    }
    Board ite("chip = IT8712F\n");
    EXPECT_EQ(ite.Read(0x14), 0x87);
    EXPECT_LT(ite.Read(0x0D), 0xFF);
}

TEST(SimHwState, LockOfADeadHolderIsTakenOver) {
    ScopedStateFile file("dead-holder");
    std::string error;
    auto store = sim::MapStateFile(file.path, error);
    ASSERT_NE(store, nullptr) << error;
    sim::HwLiveState& s = *store->State();
    s.lockOwner = 0x0BADF00D; // a program killed inside an access
    const auto start = std::chrono::steady_clock::now();
    {
        sim::CHwStateLock lock(s);
        EXPECT_TRUE(lock.Recovered());
        EXPECT_EQ(s.lockOwner, sim::LockId());
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(sim::CHwStateLock::kDeadAfterMs));
    EXPECT_EQ(s.lockOwner, 0u);
    Board b(kHf); // and the board works
    EXPECT_EQ(b.Read(0x5A), 0xFF);
}

TEST(SimHwState, LockSerialisesTwoMappingsOfOneFile) {
    ScopedStateFile file("lock-threads");
    std::string error;
    auto m1 = sim::MapStateFile(file.path, error);
    auto m2 = sim::MapStateFile(file.path, error);
    ASSERT_TRUE(m1 && m2) << error;
    // A plain read-modify-write of a field, safe only under the lock.
    auto work = [](sim::HwLiveState* s) {
        for (int i = 0; i < 20000; ++i) {
            sim::CHwStateLock lock(*s);
            s->interleaves = s->interleaves + 1;
        }
    };
    std::thread t1(work, m1->State()), t2(work, m2->State());
    t1.join();
    t2.join();
    EXPECT_EQ(m1->State()->interleaves, 40000u);
    EXPECT_EQ(m1->State()->lockOwner, 0u);
}

TEST(SimHwState, UnreadableStateFileIsAClearError) {
    sim::OverrideStateFile("/nonexistent-dir/x/board.state");
    std::string error;
    auto m = sim::CSimMachine::Load("default", error);
    sim::OverrideStateFile(nullptr);
    EXPECT_EQ(m, nullptr);
    EXPECT_NE(error.find("QUARN_SIM_STATE"), std::string::npos) << error;
    EXPECT_NE(error.find("board.state"), std::string::npos) << error;
}

} // namespace

namespace {

// The other program of the multi-process tests: run with QUARN_SIMHM_CHILD
// naming a state file, it sets fan 2 of the board on that file to the duty
// in QUARN_SIMHM_DUTY (after checking that it holds QUARN_SIMHM_EXPECT, when
// given), lets the fan settle and checks its count. Skipped in an ordinary
// run.
TEST(SimHwStateChild, SetsTheDutyItIsGiven) {
    const char* path = std::getenv("QUARN_SIMHM_CHILD");
    const char* duty = std::getenv("QUARN_SIMHM_DUTY");
    if (!path || !duty) GTEST_SKIP() << "runs as the second program of a multi-process test";
    sim::OverrideStateFile(path);
    {
        Board b("chip = W83627HF\nfan2.rpm = 2400\nnoise.rpm = 0\n");
        ASSERT_TRUE(b.hm->SharedState());
        // What the previous program left, when the caller says.
        if (const char* expect = std::getenv("QUARN_SIMHM_EXPECT")) {
            EXPECT_EQ(b.Read(0x5B), std::strtoul(expect, nullptr, 0));
        }
        const uint8_t value = static_cast<uint8_t>(std::strtoul(duty, nullptr, 0));
        b.Write(0x5B, value);
        b.Run(6000);
        if (value == 0)
            EXPECT_EQ(b.Read(0x29), 0xFF);
        else
            EXPECT_LT(b.Read(0x29), 0xFF);
    }
    sim::OverrideStateFile(nullptr);
}

} // namespace

#include "sim/tests/HwStateFile.h"
#include "sim/tests/HwTestBoard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

TEST(SimHwState, AnotherBoardIsRefusedAndTheFileKept) {
    ScopedStateFile file("other-board");
    {
        Board hf(kHf);
        hf.Write(0x5A, 0x42);
    }
    std::string error;
    auto ite = sim::CSimMachine::Load("it8712f", error);
    EXPECT_EQ(ite, nullptr);
    EXPECT_NE(error.find(file.path), std::string::npos) << error;
    EXPECT_NE(error.find("\"t.board\""), std::string::npos) << error;
    EXPECT_NE(error.find("\"it8712f\""), std::string::npos) << error;
    Board again(kHf); // the first board is still there, as it was left
    EXPECT_EQ(again.Read(0x5A), 0x42);
    std::string held;
    ASSERT_TRUE(sim::ReadStateFileBoard(file.path, held));
    EXPECT_EQ(held, "t.board");
}

// A profile that is refused builds no board: the state file of another
// board is neither read for it nor changed, and the profile's own fault is
// the one told.
TEST(SimHwState, ARefusedProfileLeavesTheStateFileAlone) {
    ScopedStateFile file("refused");
    {
        Board hf(kHf);
        hf.Write(0x5A, 0x42);
    }
    struct Case {
        const char* text;
        const char* error;
    } const cases[] = {
        {"chip = IT8712F\nfan1.rpmm = 3000\n", "unknown key \"fan1.rpmm\""},
        {"chip = IT8712F\nsmbus_fault = stuck\n", "must be none, busy or hang"},
        {"chip = IT8712F\ncpu.mhz = 0\n", "cpu.mhz"},
    };
    for (const Case& c : cases) {
        try {
            sim::CSimMachine::FromText(c.text, "refused.board");
            ADD_FAILURE() << c.text << ": accepted";
        } catch (const sim::ProfileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("QUARN_SIM_STATE"), std::string::npos)
                << e.what();
        }
    }
    Board again(kHf);
    EXPECT_EQ(again.Read(0x5A), 0x42);
    std::string held;
    ASSERT_TRUE(sim::ReadStateFileBoard(file.path, held));
    EXPECT_EQ(held, "t.board");
}

// A fresh file the program built its board in, and that nobody else has
// mapped, may be given back empty (a tool's option names another board).
TEST(SimHwState, OnlyAnUnsharedFreshStateIsGivenBack) {
    ScopedStateFile file("give-back");
    {
        Board first(kHf);
        EXPECT_TRUE(first.hm->ReturnUnusedState());
    }
    std::string held;
    EXPECT_FALSE(sim::ReadStateFileBoard(file.path, held)) << "the file is empty again";
    Board ite("chip = IT8712F\n"); // so another board may be built in it
    EXPECT_EQ(ite.Read(0x14), 0x87);
    ite.Write(0x14, 0x80);
    {
        // A second program mapping the board makes it a shared one (its
        // constructor clears the claim): never given back from then on.
        auto store = sim::MapStateFile(file.path, held);
        ASSERT_NE(store, nullptr);
        store->State()->claimant = 0;
    }
    EXPECT_FALSE(ite.hm->ReturnUnusedState());
    EXPECT_EQ(ite.Read(0x14), 0x80);
}

// A lock word naming a program that no longer runs (its byte-range lock on
// the file went with it) is taken over at once, not after a time.
TEST(SimHwState, LockOfAProgramThatIsGoneIsTakenOver) {
    ScopedStateFile file("dead-holder");
    std::string error;
    auto store = sim::MapStateFile(file.path, error);
    ASSERT_NE(store, nullptr) << error;
    sim::HwLiveState& s = *store->State();
    s.lockOwner = 0x0BADF00D; // a program killed inside an access
    s.busLocks[0].owner = 0x0BADF00D;
    EXPECT_FALSE(store->HolderAlive(0x0BADF00D));
    EXPECT_TRUE(store->HolderAlive(sim::ProgramTag()));
    {
        sim::CHwStateLock lock(*store);
        EXPECT_TRUE(lock.Recovered());
        EXPECT_EQ(s.lockOwner, sim::ProgramTag());
    }
    EXPECT_EQ(s.lockOwner, 0u);
    bool recovered = false;
    ASSERT_TRUE(sim::AcquireStateBusLock(*store, 0, 1000, false, &recovered));
    EXPECT_TRUE(recovered);
    EXPECT_EQ(s.busLocks[0].takeovers, 1u);
    sim::ReleaseStateBusLock(*store, 0);
    EXPECT_EQ(s.busLocks[0].owner, 0u);
    Board b(kHf); // and the board works
    EXPECT_EQ(b.Read(0x5A), 0xFF);
}

// Damage at a known place of a state file left by a program: the board is
// rebuilt from its profile (one line on standard error naming the file),
// and nothing hangs on what the file held.
TEST(SimHwState, DamagedStateIsRebuiltWithALine) {
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const uint8_t nan[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
    const std::vector<uint8_t> nanBytes(nan, nan + 8);
    const Case cases[] = {
        {"step remainder of 2^63 ms", 2480, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {"fan speed NaN", offsetof(sim::HwLiveState, fanRpm), nanBytes},
        {"temperature NaN", offsetof(sim::HwLiveState, tempC) + 8, nanBytes},
        {"chip duty NaN", offsetof(sim::HwLiveState, chipDuty) + 16, nanBytes},
        {"negative fan drive", offsetof(sim::HwLiveState, fanDrive), {0, 0, 0, 0, 0, 0, 0xF0, 0xBF}},
        {"magic", 0, {1, 2, 3, 4}},
        {"version", 4, {1, 0, 0, 0}},
        {"size", 8, {0x10, 0, 0, 0}},
        {"turning flag", offsetof(sim::HwLiveState, fanTurning) + 1, {7}},
        {"time before the start", offsetof(sim::HwLiveState, originMs) + 7, {0x7F}},
        {"noise generator 0", offsetof(sim::HwLiveState, rng), {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedStateFile file("damaged");
        {
            Board first(kHf);
            first.Write(0x5A, 0x42);
        }
        {
            std::string error;
            auto store = sim::MapStateFile(file.path, error);
            ASSERT_NE(store, nullptr) << error;
            uint8_t* raw = reinterpret_cast<uint8_t*>(store->State());
            if (c.offset == offsetof(sim::HwLiveState, rng)) // the whole field
                std::memset(raw + c.offset, 0, 8);
            std::memcpy(raw + c.offset, c.bytes.data(), c.bytes.size());
            EXPECT_EQ(sim::CheckState(*store->State()), sim::StateCheck::Damaged);
        }
        ::testing::internal::CaptureStderr();
        Board b(kHf);
        b.Run(1000);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(file.path), std::string::npos) << err;
        EXPECT_NE(err.find("damaged"), std::string::npos) << err;
        EXPECT_EQ(b.Read(0x5A), 0xFF) << "the board as the profile builds it";
        EXPECT_NEAR(b.hm->FanRpm(0), 3000, 30);
        EXPECT_GT(b.hm->Temperature(0), 10);
        EXPECT_LT(b.hm->Temperature(0), 80);
    }
}

// A state file last stepped long ago (a board left for a year) catches up
// at most ten minutes of physics when a program maps it: the board it then
// shows is the one a state left eleven minutes ago shows, fans settled at
// their new duty, and its time is now.
TEST(SimHwState, AStateLeftLongAgoCatchesUpTenMinutesAtMost) {
    ScopedStateFile file("left-long-ago");
    {
        Board first(kHf);
        first.Write(0x5A, 0x80); // the fan moves towards half speed...
    } // ...while no program looks
    std::vector<uint8_t> left(sizeof(sim::HwLiveState));
    {
        std::string error;
        auto store = sim::MapStateFile(file.path, error);
        ASSERT_NE(store, nullptr) << error;
        std::memcpy(left.data(), store->State(), left.size());
    }
    struct Seen {
        double rpm, temp;
        uint8_t count;
        uint64_t lastMs;
    };
    // Maps the left state as if it had been left `ago` ms before now.
    auto mapLeft = [&](uint64_t ago) {
        {
            std::string error;
            auto store = sim::MapStateFile(file.path, error);
            EXPECT_NE(store, nullptr) << error;
            sim::HwLiveState& s = *store->State();
            std::memcpy(&s, left.data(), left.size());
            const uint64_t age = s.lastMs - s.originMs;
            s.lastMs = sim::WallClockMs() - ago;
            s.originMs = s.lastMs - age;
            EXPECT_EQ(sim::CheckState(s), sim::StateCheck::Valid);
        }
        const uint64_t before = sim::WallClockMs();
        Board b(kHf);
        Seen seen{b.hm->FanRpm(0), b.hm->Temperature(0), b.Read(0x28), 0};
        std::string error;
        auto store = sim::MapStateFile(file.path, error);
        seen.lastMs = store ? store->State()->lastMs : 0;
        EXPECT_GE(seen.lastMs, before);
        return seen;
    };
    const uint64_t kYear = 365ull * 24 * 3600 * 1000;
    const Seen year = mapLeft(kYear);
    const Seen eleven = mapLeft(11 * 60 * 1000);
    EXPECT_NEAR(year.rpm, 3000 * 0x80 / 255.0, 20);
    EXPECT_EQ(year.rpm, eleven.rpm);
    EXPECT_EQ(year.temp, eleven.temp);
    EXPECT_EQ(year.count, eleven.count);
    EXPECT_LE(year.lastMs, sim::WallClockMs());
}

TEST(SimHwState, CheckNamesWhatIsWrong) {
    std::unique_ptr<sim::HwLiveState> s(new sim::HwLiveState());
    EXPECT_EQ(sim::CheckState(*s), sim::StateCheck::Empty);
    s->magic = sim::HwLiveState::kMagic;
    s->version = sim::HwLiveState::kVersion;
    s->size = sizeof(sim::HwLiveState);
    s->rng = 1;
    EXPECT_EQ(sim::CheckState(*s), sim::StateCheck::Valid);
    s->stepRemainderMs[2] = sim::kChipStepMs;
    std::string why;
    EXPECT_EQ(sim::CheckState(*s, &why), sim::StateCheck::Damaged);
    EXPECT_NE(why.find("step"), std::string::npos) << why;
    s->stepRemainderMs[2] = 0;
    std::memset(s->boardName, 'x', sizeof s->boardName);
    EXPECT_EQ(sim::CheckState(*s, &why), sim::StateCheck::Damaged);
    EXPECT_NE(why.find("name"), std::string::npos) << why;
}

TEST(SimHwState, LockSerialisesTwoMappingsOfOneFile) {
    ScopedStateFile file("lock-threads");
    std::string error;
    auto m1 = sim::MapStateFile(file.path, error);
    auto m2 = sim::MapStateFile(file.path, error);
    ASSERT_TRUE(m1 && m2) << error;
    // A plain read-modify-write of a field, safe only under the lock.
    auto work = [](sim::IHwStateStore* st) {
        for (int i = 0; i < 20000; ++i) {
            sim::CHwStateLock lock(*st);
            st->State()->interleaves = st->State()->interleaves + 1;
        }
    };
    std::thread t1(work, m1.get()), t2(work, m2.get());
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

// The two ends of the library with smart fan workers running: giving the
// board object up without waiting for any thread (a library's unload, where
// no thread can end meanwhile), and the top steps written as the process
// ends, when a worker may have died holding the in-process bus lock.
#include "DeadBusHolder.h"
#include "SmartFanTestSupport.h"
#include "environment/CSmartFanWorkerTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace smartfantest;

// Workers whose waits end only when the test opens the gate, whatever the
// stop says: a worker that cannot end yet.
class GatedServices : public CSmartFanServices {
public:
    bool Wait(CSmartFanStop& stop, uint32_t) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        return !stop.Requested();
    }
    int CpuUsage() override { return 10; }
    void Log(const char* line) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.emplace_back(line);
    }
    bool AwaitWaiting(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return waiting_ >= n; });
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    int Count(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
    std::vector<std::string> lines_;
};

bool AwaitNoWorker() {
    for (int i = 0; i < 2000 && CSmartFanWorker::Alive() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return CSmartFanWorker::Alive() == 0;
}

const _FANSTEPTABLE_ kSecond = {0, {0x10, 0x30, 0x60, 0x90, 0xC0}};

// Fans 1 and 2 in smart mode, each on its own temperature at 35 °C; false
// when either is refused.
bool EnterBoth(SmartBoard& b) {
    b.SetTemperature(1, 35);
    b.SetTemperature(2, 35);
    return b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 2, 3) == 1 &&
           b.mb->FanSmartModeEnter(2, 2, 30.0, 60.0, 2, &kSecond, 2, 3) == 1;
}

// The first fans' duty registers set to 0x10 by hand, as a slow round
// leaves them.
void LowDuties(SmartBoard& b, int fans) {
    for (int fan = 1; fan <= fans; ++fan) {
        b.Chip().Poke(0, b.dutyRegs[fan - 1], 0x10);
        b.Chip().Release(0, b.dutyRegs[fan - 1]);
    }
}

// The object is given up while both workers sit in waits they cannot leave
// yet: the call returns at once, and the workers, once free, set their own
// top steps, log their end and go.
TEST(SmartFanUnload, GivingTheBoardUpWaitsForNoWorker) {
    SmartBoard b;
    GatedServices gated;
    ScopedSmartFanServices use(gated);
    ASSERT_TRUE(EnterBoth(b));
    ASSERT_TRUE(gated.AwaitWaiting(2));
    EXPECT_EQ(CSmartFanWorker::Alive(), 2);

    CVeltoMotherboard* board = b.mb.release();
    auto released = std::async(std::launch::async,
                               [board] { CVeltoMotherboard::ReleaseWithoutWaiting(board); });
    const bool returned = released.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "giving the board up waited for a worker";
    EXPECT_EQ(CSmartFanWorker::Alive(), 2) << "the workers are still held";
    EXPECT_NE(b.Duty(1), 0xFF);

    gated.Open();
    released.wait();
    ASSERT_TRUE(AwaitNoWorker());
    EXPECT_EQ(b.Duty(1), 0xFF);
    EXPECT_EQ(b.Duty(2), 0xC0) << "the second fan's own top step";
    EXPECT_EQ(gated.Count(kSmartFanKilled), 2);
}

// Without workers the object goes at once; with none left running after an
// ordinary exit, likewise.
TEST(SmartFanUnload, ABoardWithoutWorkersIsDeletedAtOnce) {
    SmartBoard b;
    b.SetTemperature(1, 35);
    ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 2, 3), 1);
    b.services->AwaitRoundEnd();
    ASSERT_EQ(b.mb->FanSmartModeExit(1), 1);
    CVeltoMotherboard::ReleaseWithoutWaiting(b.mb.release());
    EXPECT_TRUE(AwaitNoWorker());
    EXPECT_EQ(b.Duty(1), 0xFF);
    CVeltoMotherboard::ReleaseWithoutWaiting(nullptr);
}

// As the process ends: a worker died holding the bus lock, the fans are at low duties, and the
// last words still set both fans to their top steps through the chip, in a
// bounded time. In a child process, since there is no way back.
TEST(SmartFanProcessEnd, TopStepsPassALockHeldByADeadThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SmartBoard b;
            if (!EnterBoth(b)) _exit(2);
            b.services->AwaitIdle(2);
            LowDuties(b, 2);
            DieHoldingTheBus();
            if (b.mb->TopStepsAtProcessEnd() != 0) _exit(3);
            if (b.Duty(1) != 0xFF) _exit(4);
            if (b.Duty(2) != 0xC0) _exit(5);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A program unloads the libraries and ends at once: the given-up workers
// never run again (here they sit in waits that do not end), so their fans
// are set to their top steps as the process ends. Workers that went by
// themselves leave nothing to set.
TEST(SmartFanProcessEnd, GivenUpWorkersThatNeverRanAgainGetTheirTopSteps) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SmartBoard b;
            GatedServices gated;
            ScopedSmartFanServices use(gated);
            if (!EnterBoth(b)) _exit(2);
            if (!gated.AwaitWaiting(2)) _exit(3);
            CVeltoMotherboard::ReleaseWithoutWaiting(b.mb.release());
            LowDuties(b, 2);
            if (CSmartFanWorker::AbandonedTopStepsAtProcessEnd() != 0) _exit(4);
            if (b.Duty(1) != 0xFF) _exit(5);
            if (b.Duty(2) != 0xC0) _exit(6);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SmartFanProcessEnd, WorkersThatWentLeaveNothingToSet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SmartBoard b;
            GatedServices gated;
            ScopedSmartFanServices use(gated);
            b.SetTemperature(1, 35);
            if (b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 2, 3) != 1) _exit(2);
            if (!gated.AwaitWaiting(1)) _exit(3);
            CVeltoMotherboard::ReleaseWithoutWaiting(b.mb.release());
            gated.Open();
            if (!AwaitNoWorker()) _exit(4);
            LowDuties(b, 1);
            if (CSmartFanWorker::AbandonedTopStepsAtProcessEnd() != 0) _exit(5);
            _exit(b.Duty(1) == 0x10 ? 0 : 6);
        },
        ::testing::ExitedWithCode(0), "");
}

// No worker, nothing to set: nothing fails.
TEST(SmartFanProcessEnd, WithoutWorkersNothingIsWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SmartBoard b;
            LowDuties(b, 1);
            if (b.mb->TopStepsAtProcessEnd() != 0) _exit(3);
            _exit(b.Duty(1) == 0x10 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

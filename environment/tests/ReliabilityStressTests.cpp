// Three smart fan workers, the application's reading loop and a thread that
// keeps taking fans out of smart mode and putting them back, all on one
// motherboard object for a few seconds: the simulated chip sees no register
// sequence entered before another one completed, nothing deadlocks, and
// every fan is at its top step once its worker is gone.
#include "environment/CSmartFanWorker.h"
#include "environment/CVeltoMotherboard.h"
#include "hwaccess/BusLock.h"
#include "hwaccess/HalState.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"
#include "sim/SimSuperIo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStressTime = std::chrono::seconds(3);
// Far beyond what the run needs: past it the run is taken as deadlocked.
constexpr auto kDeadlockBound = std::chrono::seconds(60);

// Workers that wait a fiftieth of their intervals and CPU samples (20 ms
// for a second, still ending at once on a stop), see a load that
// swings between idle and busy so every rule runs, and log nowhere.
class FastServices : public CSmartFanServices {
public:
    bool Wait(CSmartFanStop& stop, uint32_t ms) override {
        return stop.WaitFor(ms / 50 + 1, [] { return false; });
    }
    int CpuUsage() override { return (++calls_ & 1) ? 10 : 90; }
    void Log(const char*) override {}

private:
    std::atomic<unsigned> calls_{0};
};

// Ends the program when the guarded scope does not finish in time: a
// deadlocked test would otherwise hang until CTest's timeout.
class DeadlockWatch {
public:
    DeadlockWatch() : thread_([this] { Watch(); }) {}
    ~DeadlockWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cv_.wait_for(lock, kDeadlockBound, [this] { return done_; })) {
            std::fprintf(stderr, "stress run still going after %lld s: deadlock\n",
                         static_cast<long long>(kDeadlockBound.count()));
            std::abort();
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

TEST(ReliabilityStress, WorkersReadersAndModeChangesNeverInterleaveOnTheChip) {
    std::string error;
    std::unique_ptr<sim::CSimMachine> machine = sim::CSimMachine::Load("default", error);
    ASSERT_NE(machine, nullptr) << error;
    hal::UseMachine(machine.get());
    sim::CSimHwMonitor& chip = *machine->HwMonitor();
    const sim::HwChipLayout& layout = sim::LayoutOf(machine->SuperIo()->Model());
    FastServices services;
    ScopedSmartFanServices scoped(services);

    // Steps 0 to 4 below the power-on full duty, so that the top step is
    // told from where the BIOS left the fans.
    const _FANSTEPTABLE_ table = {0, {0x30, 0x60, 0x90, 0xC0, 0xE0}};
    uint64_t reads = 0, modeChanges = 0, interleaves = 0, refused = 0;
    int stillRunning = 0;
    {
        CVeltoMotherboard mb;
        DeadlockWatch watch;
        chip.ResetInterleaveCount();
        for (int fan = 1; fan <= 3; ++fan)
            ASSERT_EQ(mb.FanSmartModeEnter(fan, fan, 30, 60, fan, &table, 2, 1), 1) << fan;

        std::atomic<bool> stop{false};
        const uint64_t timeoutsBefore = CBusGuard::Timeouts();
        std::thread modes([&] {
            // Fan 1, 2, 3 in turn: out of smart mode, a moment without a
            // worker, back in with another silent level. On a bus this busy
            // a chip operation may give up waiting for the bus (Wine's
            // system-wide mutexes are slow to change hands); the mode change
            // then says so, and the worker is gone or not started.
            bool running[3] = {true, true, true};
            for (int i = 0; !stop.load(); ++i) {
                const int fan = 1 + i % 3;
                if (running[fan - 1]) {
                    if (mb.FanSmartModeExit(fan) != 1) ++refused;
                    EXPECT_EQ(mb.IsFanSmartModeRunning(fan), 0);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                running[fan - 1] =
                    mb.FanSmartModeEnter(fan, fan, 30, 60, 1 + (i / 3) % 3, &table, i % 5, 1) == 1;
                if (!running[fan - 1]) ++refused;
                EXPECT_EQ(mb.IsFanSmartModeRunning(fan), running[fan - 1] ? 1 : 0);
                ++modeChanges;
            }
        });
        // The application's reading loop, on this thread.
        const Clock::time_point end = Clock::now() + kStressTime;
        while (Clock::now() < end) {
            char label[20];
            for (int fan = 1; fan <= 3; ++fan)
                mb.GetFanSpeed(fan, label);
            for (int t = 1; t <= 3; ++t)
                mb.GetTemperatureC(t, label);
            for (int v = 1; v <= 9; ++v)
                mb.GetVoltage(v, label);
            ++reads;
            // The application reads on timers; a millisecond between rounds
            // is still hundreds of times its pace.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stop.store(true);
        modes.join();
        EXPECT_LE(refused, CBusGuard::Timeouts() - timeoutsBefore)
            << "a refused mode change is one that gave up waiting for the bus";
        // Every fan into smart mode once more, and out, with the load gone.
        for (int fan = 1; fan <= 3; ++fan) {
            if (!mb.IsFanSmartModeRunning(fan)) {
                EXPECT_EQ(mb.FanSmartModeEnter(fan, fan, 30, 60, 2, &table, 2, 1), 1) << fan;
            }
            stillRunning += mb.IsFanSmartModeRunning(fan);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (int fan = 1; fan <= 3; ++fan)
            EXPECT_EQ(mb.FanSmartModeExit(fan), 1) << fan;

        interleaves = chip.InterleaveCount();
        EXPECT_EQ(interleaves, 0u);
        // Every fan at its top step, as its output register holds it.
        const uint8_t mask = layout.fourBitDuty ? 0xF0 : 0xFF;
        for (int fan = 1; fan <= 3; ++fan) {
            const uint32_t pin = mb.Record()->FanPin[fan - 1];
            const int input = static_cast<int>(pin & 0xFF) - 4; // fan items 4 to 6
            ASSERT_TRUE(input >= 0 && input < 3) << std::hex << pin;
            const uint8_t duty = chip.Peek(0, layout.fans[input].outReg);
            EXPECT_EQ(duty & mask, table.Steps[4] & mask)
                << "fan " << fan << " output 0x" << std::hex << +layout.fans[input].outReg;
        }
    }
    hal::UseMachine(nullptr);
    EXPECT_EQ(stillRunning, 3) << "every fan was in smart mode at the end";
    EXPECT_GT(reads, 10u);
    EXPECT_GT(modeChanges, 10u);
    RecordProperty("reading_rounds", static_cast<int>(reads));
    RecordProperty("mode_changes", static_cast<int>(modeChanges));
    std::printf("stress: %lld s, %llu reading rounds, %llu smart mode exits and entries "
                "(%llu gave up waiting for the bus), %llu interleaved sequences\n",
                static_cast<long long>(kStressTime.count()), static_cast<unsigned long long>(reads),
                static_cast<unsigned long long>(modeChanges),
                static_cast<unsigned long long>(refused),
                static_cast<unsigned long long>(interleaves));
}

} // namespace

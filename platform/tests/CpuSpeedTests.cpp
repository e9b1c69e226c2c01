#include "os/Os.h"
#include "platform/CCpu.h"
#include "platform/Cpuid.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <vector>

namespace {

// A processor whose counter advances only when the fake clock moves, at a
// rate (cycles per millisecond) that may change from round to round.
class FakeTimeStamp : public ITimeStampSource {
public:
    uint64_t Read() override {
        ++reads;
        return value;
    }
    uint64_t value = 0;
    int reads = 0;
};

// Tick count and sleeps that move a fake clock and the counter with it:
// the measurement runs in no time and its arithmetic can be checked exactly.
class FakeClockOs : public os::COsServices {
public:
    FakeClockOs(FakeTimeStamp& tsc, std::vector<uint64_t> cyclesPerMs, uint32_t startTick,
                uint32_t sleepStep)
        : tsc_(tsc), rates_(std::move(cyclesPerMs)), tick_(startTick), step_(sleepStep) {}
    uint32_t TickCount() override { return tick_; }
    void Sleep(uint32_t ms) override {
        const uint32_t moved = std::max(ms, step_);
        tick_ += moved;
        // Two counter reads per round: the round in progress.
        const size_t round = std::min<size_t>((tsc_.reads - 1) / 2, rates_.size() - 1);
        tsc_.value += rates_[round] * moved;
    }

private:
    FakeTimeStamp& tsc_;
    std::vector<uint64_t> rates_;
    uint32_t tick_;
    uint32_t step_;
};

struct SpeedCase {
    const char* what;
    std::vector<uint64_t> cyclesPerMs; // per round
    uint32_t startTick;
    uint32_t sleepStep;
    uint64_t startCounter;
    double mhz;
};

TEST(CpuSpeedEx, FourRoundsFirstDiscardedThreeDecimals) {
    const SpeedCase cases[] = {
        {"2400 MHz", {2400000}, 1000, 1, 0, 2400.000},
        {"first round ignored", {1000000, 2400000}, 1000, 1, 0, 2400.000},
        {"fractions in thousandths", {2400500}, 1000, 1, 0, 2400.500},
        // Thousandths 2000.001, 2000.001, 2000.003: the mean truncates.
        {"mean truncated", {9, 2000001, 2000001, 2000003}, 1000, 1, 0, 2000.001},
        {"coarse sleeps (15 ms ticks)", {733000}, 1000, 15, 0, 733.000},
        {"tick count wraps", {1400000}, 0xFFFFFF80u, 1, 0, 1400.000},
        {"counter wraps its low half", {3200000}, 1000, 1, 0xFFFFFF00ull, 3200.000},
        // 5 GHz for 1 s rounds: more than 2^32 cycles a round.
        {"long rounds on a fast processor", {5000000}, 1000, 1000, 0, 5000.000},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTimeStamp tsc;
        tsc.value = c.startCounter;
        FakeClockOs fake(tsc, c.cyclesPerMs, c.startTick, c.sleepStep);
        os::ScopedOs scopedOs(fake);
        ScopedTimeStamp scopedTsc(tsc);
        const double mhz = CCpu::GetCpuSpeedEx();
        EXPECT_NEAR(mhz, c.mhz, 1e-6);
        EXPECT_EQ(tsc.reads, 8);
    }
}

// The performance counter moves 10 ticks (10 us) per reading and the
// processor counter with it.
class FakeCounterOs : public os::COsServices {
public:
    FakeCounterOs(FakeTimeStamp& tsc, uint64_t cyclesPerUs) : tsc_(tsc), rate_(cyclesPerUs) {}
    uint64_t PerformanceFrequency() override { return 1000000; }
    uint64_t PerformanceCounter() override {
        counter_ += 10;
        tsc_.value += 10 * rate_;
        ++readings;
        return counter_;
    }
    int readings = 0;

private:
    FakeTimeStamp& tsc_;
    uint64_t rate_;
    uint64_t counter_ = 5;
};

TEST(CpuSpeed, BusyCyclesLessSetUpPerMillisecond) {
    FakeTimeStamp tsc;
    FakeCounterOs fake(tsc, 1800);
    os::ScopedOs scopedOs(fake);
    ScopedTimeStamp scopedTsc(tsc);
    CCpu cpu;
    EXPECT_DOUBLE_EQ(cpu.GetCpuSpeed(3, 10), 1800.0);
    // Per round: the wait reads 1 + 1000 times, its set-up once.
    EXPECT_EQ(fake.readings, 3 * (1001 + 1));
    EXPECT_EQ(cpu.GetCpuSpeed(0, 10), 0.0);
    EXPECT_EQ(cpu.GetCpuSpeed(3, 0), 0.0);
}

TEST(CpuSpeed, HostClockAgreesWithTheTimedMeasurement) {
    CCpu cpu;
    const double ex = CCpu::GetCpuSpeedEx();
    EXPECT_GT(ex, 100.0);
    // A timed measurement that the scheduler interrupts is off by the time
    // it lost; on a busy machine one of a few tries is not.
    double closest = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const double busy = cpu.GetCpuSpeed(4, 50);
        if (std::abs(busy - ex) < std::abs(closest - ex)) closest = busy;
        if (std::abs(busy - ex) <= ex * 0.1) break;
    }
    EXPECT_NEAR(closest, ex, ex * 0.1);
}

} // namespace

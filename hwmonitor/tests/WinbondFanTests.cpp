// Fan speed, fan divisors and the start-up writes of the five Winbond
// drivers, asserted on the chip's registers and the port trace.
#include "ChipTestSupport.h"

#include "hwaccess/BusLock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

using chiptest::ChipBoard;
using chiptest::RegAccess;

struct Winbond {
    const char* chip;
    int fan1; // identifier of fan 1; fans 2 and 3 follow
    bool divisorFirst;
    bool stallStoresMinusOne;
    bool divisorSettles; // waits 10 ms after a divisor change
};
std::ostream& operator<<(std::ostream& os, const Winbond& w) {
    return os << w.chip;
}

const Winbond kWinbond[] = {
    {"W83627HF", 0x10104, true, false, true},    {"W83697HF", 0x10303, false, false, false},
    {"W83637HF", 0x10204, false, false, false},  {"W83627THF", 0x10404, false, true, false},
    {"W83687THF", 0x10504, false, false, false},
};

class WinbondFans : public ::testing::TestWithParam<Winbond> {};

TEST_P(WinbondFans, SpeedFromCountAndDivisor) {
    const Winbond& w = GetParam();
    ChipBoard b(w.chip);
    auto chip = chiptest::MakeChip(w.chip);
    // Fan 1, divisor 2 (n = 1: field 01, high bit clear).
    b.Poke(0x047, 0x10);
    b.Poke(0x05D, 0x00);
    struct Case {
        uint8_t count;
        int result, rpm;
    } const cases[] = {
        {0x87, 1, 5000}, // 1 350 000 / (135 x 2)
        {0x00, 1, 0},    {0x01, 1, 675000},
        {0xFE, 1, 2657}, {0xFF, w.stallStoresMinusOne ? 1 : -1, w.stallStoresMinusOne ? -1 : 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.count));
        b.Poke(0x028, c.count);
        int rpm = 1234;
        EXPECT_EQ(chip->GetFanSpeed(w.fan1, &rpm, nullptr), c.result);
        EXPECT_EQ(rpm, c.rpm);
    }
    // Divisor 128 on fan 3 (field 11 in 0x4B bits 6-7, bit 7 of 0x5D).
    b.Poke(0x04B, 0xC0);
    b.Poke(0x05D, 0x80);
    b.Poke(0x02A, 0x02);
    int rpm = 0;
    EXPECT_EQ(chip->GetFanSpeed(w.fan1 + 2, &rpm, nullptr), 1);
    EXPECT_EQ(rpm, 5273);
}

TEST_P(WinbondFans, DivisorOrCountIsAskedFirst) {
    const Winbond& w = GetParam();
    ChipBoard b(w.chip);
    auto chip = chiptest::MakeChip(w.chip);
    b.Poke(0x029, 0x40);
    b.StartTrace();
    int rpm = 0;
    ASSERT_EQ(chip->GetFanSpeed(w.fan1 + 1, &rpm, nullptr), 1);
    const auto regs = b.Registers();
    ASSERT_EQ(regs.size(), 3u);
    EXPECT_EQ(regs[0].reg, w.divisorFirst ? 0x47 : 0x29);
    EXPECT_EQ(regs[2].reg, w.divisorFirst ? 0x29 : 0x5D);
}

// Every divisor on every fan: the two-bit field and the 0x5D bit land in
// their places and nothing else in either register changes.
TEST_P(WinbondFans, DivisorEncodingRoundTrips) {
    const Winbond& w = GetParam();
    struct Input {
        uint16_t reg;
        int shift;
        uint8_t high;
    } const inputs[3] = {{0x047, 4, 0x20}, {0x047, 6, 0x40}, {0x04B, 6, 0x80}};
    for (int fan = 0; fan < 3; ++fan) {
        for (int n = 0; n < 8; ++n) {
            ChipBoard b(w.chip);
            auto chip = chiptest::MakeChip(w.chip);
            b.Poke(0x047, 0x5A);
            b.Poke(0x04B, 0x3C);
            b.Poke(0x05D, 0x11);
            ASSERT_EQ(chip->SetFanDivisor(w.fan1 + fan, 1 << n), 1);
            const Input& in = inputs[fan];
            const uint8_t base = in.reg == 0x047 ? 0x5A : 0x3C;
            EXPECT_EQ(b.Peek(in.reg), (base & ~(3 << in.shift)) | ((n & 3) << in.shift))
                << "fan " << fan + 1 << " divisor " << (1 << n);
            EXPECT_EQ(b.Peek(0x05D), n >= 4 ? (0x11 | in.high) : 0x11);
            EXPECT_EQ(b.Peek(in.reg == 0x047 ? 0x04B : 0x047), in.reg == 0x047 ? 0x3C : 0x5A);
            uint8_t d = 0;
            ASSERT_EQ(chip->GetFanDivisor(w.fan1 + fan, &d), 1);
            EXPECT_EQ(d, 1 << n);
            EXPECT_EQ(b.Sleeps().size(), w.divisorSettles ? 1u : 0u);
            if (w.divisorSettles) {
                EXPECT_EQ(b.Sleeps().back(), 10u);
            }
        }
    }
}

TEST_P(WinbondFans, SixteenOnFanOneAndRefusedDivisors) {
    const Winbond& w = GetParam();
    ChipBoard b(w.chip);
    auto chip = chiptest::MakeChip(w.chip);
    b.Poke(0x047, 0xF5);
    b.Poke(0x05D, 0x01);
    ASSERT_EQ(chip->SetFanDivisor(w.fan1, 16), 1);
    EXPECT_EQ(b.Peek(0x047), 0xC5) << "bits 4-5 cleared";
    EXPECT_EQ(b.Peek(0x05D), 0x21) << "bit 5 set";
    b.StartTrace();
    for (int bad : {3, 0, -2, 256, 6, 129}) {
        EXPECT_EQ(chip->SetFanDivisor(w.fan1, bad), 0) << bad;
    }
    EXPECT_TRUE(b.Writes().empty()) << "a refused divisor writes nothing";
    EXPECT_EQ(chip->SetFanDivisor(w.fan1 - 1, 4), -1) << "not a fan";
    EXPECT_EQ(chip->SetFanDivisor(w.fan1 + 3, 4), -1) << "not a fan";
    EXPECT_TRUE(b.Writes().empty());
}

// Start-up: bits 1-3 of 0x5D cleared; the W83627THF also silences its
// beeps (only bits 4-6 of 0x57 kept).
TEST_P(WinbondFans, ConstructorWrites) {
    const Winbond& w = GetParam();
    ChipBoard b(w.chip);
    b.Poke(0x05D, 0xFF);
    b.Poke(0x057, 0xFF);
    b.StartTrace();
    auto chip = chiptest::MakeChip(w.chip);
    EXPECT_EQ(b.Peek(0x05D), 0xF1);
    const bool thf = std::string(w.chip) == "W83627THF";
    EXPECT_EQ(b.Peek(0x057), thf ? 0x70 : 0xFF);
    EXPECT_EQ(b.Writes().size(), thf ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(AllWinbond, WinbondFans, ::testing::ValuesIn(kWinbond));

// While another thread holds the Super I/O bus a chip operation waits a
// bounded time, fails with -1, sends nothing and leaves its output alone.
TEST(ChipBusLock, OperationsFailCleanlyWhileTheBusIsHeld) {
    ChipBoard b("W83627THF");
    CWinbond_W83627THF chip;
    CITE_IT8712F ite;
    std::mutex m;
    std::condition_variable cv;
    bool taken = false, done = false;
    std::thread holder([&] {
        CBusGuard g(Bus::SuperIo);
        std::unique_lock<std::mutex> lock(m);
        taken = true;
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return taken; });
    }
    b.StartTrace();
    int rpm = 77;
    double t = 7.0;
    EXPECT_EQ(chip.GetFanSpeed(0x10404, &rpm, nullptr), -1);
    EXPECT_EQ(chip.SetFanSpeed(0x10404, 0x80, 0), -1) << "a fan command is never dropped silently";
    EXPECT_EQ(chip.GetTemperatureC(0x10401, &t), -1);
    EXPECT_EQ(ite.SetFanSpeed(0x10704, 0x40, 0), -1);
    EXPECT_EQ(rpm, 77);
    EXPECT_EQ(t, 7.0);
    EXPECT_TRUE(b.Machine().Ports().Trace().empty());
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    holder.join();
    EXPECT_EQ(chip.SetFanSpeed(0x10404, 0x80, 0), 1);
}

// Missing output pointers are refused before any register is touched.
TEST(ChipNullOutputs, RefusedWithoutAccess) {
    for (const char* name : {"W83627HF", "W83627THF", "IT8705F"}) {
        ChipBoard b(name);
        auto chip = chiptest::MakeChip(name);
        const int base = std::string(name) == "W83627HF"  ? 0x10100
                         : std::string(name) == "IT8705F" ? 0x10600
                                                          : 0x10400;
        b.StartTrace();
        EXPECT_EQ(chip->GetTemperatureC(base + 1, nullptr), 0) << name;
        EXPECT_EQ(chip->GetFanSpeed(base + 4, nullptr, nullptr), 0) << name;
        EXPECT_EQ(chip->GetFanCount(base + 4, nullptr), 0) << name;
        EXPECT_EQ(chip->GetFanDivisor(base + 4, nullptr), 0) << name;
        EXPECT_EQ(chip->GetVoltage(base + 0x0F, nullptr, 0), 0) << name;
        EXPECT_TRUE(b.Machine().Ports().Trace().empty()) << name;
    }
}

} // namespace

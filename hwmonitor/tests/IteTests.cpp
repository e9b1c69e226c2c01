// The fan control, divisors and voltage selectors of the ITE drivers (the
// IT8705F and the IT8712F alike under their own identifiers), asserted on
// the chip's registers.
#include "ChipTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using chiptest::ChipBoard;
using chiptest::RegAccess;

struct Ite {
    const char* chip;
    int base; // 0x10600 or 0x10700
};
std::ostream& operator<<(std::ostream& os, const Ite& i) {
    return os << i.chip;
}

class IteFans : public ::testing::TestWithParam<Ite> {
protected:
    int Fan(int n) const { return GetParam().base + 3 + n; } // n = 1..3
    int Switched() const { return GetParam().base + 0x18; }
    int Automatic() const { return GetParam().base + 0x19; }
    int High() const { return GetParam().base + 0x1A; }
    int Low() const { return GetParam().base + 0x1B; }
};

// Fans 1 and 2 take n of 2^n in three bits (4 for anything that is not
// another power of two); fan 3 has only 2 and 8.
TEST_P(IteFans, DivisorFields) {
    struct Case {
        int fan, divisor;
        uint8_t after; // 0x0B from 0x00
        uint8_t reads;
    } const cases[] = {
        {1, 1, 0x00, 1},   {1, 2, 0x01, 2},     {1, 3, 0x02, 4}, {1, 4, 0x02, 4},
        {1, 8, 0x03, 8},   {1, 128, 0x07, 128}, {1, 0, 0x02, 4}, {1, 200, 0x02, 4},
        {2, 16, 0x20, 16}, {2, 64, 0x30, 64},   {2, 5, 0x10, 4}, {3, 8, 0x40, 8},
        {3, 2, 0x00, 2},   {3, 1, 0x00, 2},     {3, 4, 0x40, 8}, {3, 16, 0x40, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "fan " << k.fan << " divisor " << k.divisor);
        for (uint8_t before : {0x00, 0xFF}) {
            ChipBoard b(GetParam().chip);
            auto chip = chiptest::MakeChip(GetParam().chip);
            b.Poke(0x0B, before);
            ASSERT_EQ(chip->SetFanDivisor(Fan(k.fan), k.divisor), 1);
            const uint8_t mask = k.fan == 1 ? 0x07 : k.fan == 2 ? 0x38 : 0x40;
            EXPECT_EQ(b.Peek(0x0B), (before & ~mask) | k.after);
            uint8_t d = 0;
            ASSERT_EQ(chip->GetFanDivisor(Fan(k.fan), &d), 1);
            EXPECT_EQ(d, k.reads);
        }
    }
    // Not a fan: 0x0B is read, nothing is written.
    ChipBoard b(GetParam().chip);
    auto chip = chiptest::MakeChip(GetParam().chip);
    b.StartTrace();
    EXPECT_EQ(chip->SetFanDivisor(Fan(4), 8), 1);
    const std::vector<RegAccess> expected = {{0, 0x0B, 0x00, false}};
    EXPECT_EQ(b.Registers(), expected);
}

TEST_P(IteFans, SwitchedModeOnlyTurnsTheFanOnOrOff) {
    ChipBoard b(GetParam().chip);
    auto chip = chiptest::MakeChip(GetParam().chip);
    b.Poke(0x13, 0x70);
    b.Poke(0x14, 0x80);
    b.Poke(0x16, 0x11);
    ASSERT_EQ(chip->SetFanSpeed(Fan(2), 0x40, 0), 1);
    EXPECT_EQ(b.Peek(0x14), 0x82) << "only bit 1 set";
    EXPECT_EQ(b.Peek(0x16), 0x11) << "the value is not stored";
    ASSERT_EQ(chip->SetFanSpeed(Fan(3), 0x01, 0), 1);
    EXPECT_EQ(b.Peek(0x14), 0x86);
    ASSERT_EQ(chip->SetFanSpeed(Fan(2), 0x00, 0), 1);
    EXPECT_EQ(b.Peek(0x14), 0x84);
    EXPECT_EQ(b.Peek(0x13), 0x70);
}

TEST_P(IteFans, AutomaticModeTakesSevenBits) {
    ChipBoard b(GetParam().chip);
    auto chip = chiptest::MakeChip(GetParam().chip);
    b.Poke(0x13, 0x77);
    b.Poke(0x14, 0x80);
    struct Case {
        int fan;
        uint8_t value;
        uint16_t reg;
        uint8_t after;
    } const cases[] = {{1, 0xFF, 0x15, 0x7F}, {2, 0x40, 0x16, 0x40}, {3, 0x81, 0x17, 0x01}};
    for (const Case& k : cases) {
        b.StartTrace();
        ASSERT_EQ(chip->SetFanSpeed(Fan(k.fan), k.value, 0), 1);
        EXPECT_EQ(b.Peek(k.reg), k.after);
        EXPECT_EQ(b.Writes().size(), 1u);
    }
    EXPECT_EQ(b.Peek(0x14), 0x80);
}

// Automatic sets the mode bit and the bit four above it; switched clears
// only the mode bit. 0x14 (polarity) is written back in every case.
TEST_P(IteFans, ModeBitsAndPolarity) {
    ChipBoard b(GetParam().chip);
    auto chip = chiptest::MakeChip(GetParam().chip);
    b.Poke(0x13, 0x44);
    b.Poke(0x14, 0x85);
    b.StartTrace();
    ASSERT_EQ(chip->SetFanMode(Fan(3), Switched(), 0), 1);
    EXPECT_EQ(b.Peek(0x13), 0x40) << "bit 2 cleared, bit 6 kept";
    const std::vector<RegAccess> expected = {{0, 0x14, 0x85, false},
                                             {0, 0x14, 0x85, true},
                                             {0, 0x13, 0x44, false},
                                             {0, 0x13, 0x40, true}};
    EXPECT_EQ(b.Registers(), expected);

    ASSERT_EQ(chip->SetFanMode(Fan(1), Automatic(), Low()), 1);
    EXPECT_EQ(b.Peek(0x13), 0x51);
    EXPECT_EQ(b.Peek(0x14), 0x05);
    ASSERT_EQ(chip->SetFanMode(Fan(2), Automatic(), High()), 1);
    EXPECT_EQ(b.Peek(0x13), 0x73);
    EXPECT_EQ(b.Peek(0x14), 0x85);

    int mode = 0, polarity = 0;
    ASSERT_EQ(chip->GetFanMode(Fan(2), &mode, &polarity), 1);
    EXPECT_EQ(mode, Automatic());
    EXPECT_EQ(polarity, High());
    ASSERT_EQ(chip->GetFanMode(Fan(3), &mode, nullptr), 1);
    EXPECT_EQ(mode, Switched());
    b.Poke(0x14, 0x05);
    ASSERT_EQ(chip->GetFanMode(Fan(1), &mode, &polarity), 1);
    EXPECT_EQ(polarity, Low());

    b.StartTrace();
    mode = 0x55;
    EXPECT_EQ(chip->GetFanMode(Fan(4), &mode, &polarity), -1);
    EXPECT_EQ(mode, 0x55);
    EXPECT_EQ(chip->SetFanMode(Fan(0), Automatic(), High()), -1);
    EXPECT_EQ(chip->SetFanSpeed(Fan(4), 0x40, 0), -1);
    EXPECT_TRUE(b.Registers().empty());
}

// The selectors, among them the negative rails: raw 0xC8 is 3.2 V at the
// input, less the rail's offset.
TEST_P(IteFans, VoltageSelectors) {
    ChipBoard b(GetParam().chip);
    auto chip = chiptest::MakeChip(GetParam().chip);
    const int base = GetParam().base;
    b.Poke(0x22, 0xC8);
    struct Case {
        int selector;
        double volts;
    } const cases[] = {
        {0x10, 3.2},
        {0x11, 3.2},
        {0x12, 3.2},
        {0x13, 200 * 0.02689075630252101},
        {0x14, 12.8},
        {0x15, 3.2 - 6.428566040819406},
        {0x16, 3.2 - 12.428527347064723},
        {0x17, 200 * 0.027652955409609402},
    };
    for (const Case& k : cases) {
        double v = 0;
        ASSERT_EQ(chip->GetVoltage(base + 0x09, &v, base + k.selector), 1);
        EXPECT_DOUBLE_EQ(v, k.volts) << std::hex << k.selector;
    }
    double v = 0;
    ASSERT_EQ(chip->GetVoltage(base + 0x09, &v, base + 0x16), 1);
    EXPECT_NEAR(v, -9.2285, 5e-5);
    // Without a selector only the battery input has a reading.
    v = -1.0;
    EXPECT_EQ(chip->GetVoltage(base + 0x09, &v, 0), -1);
    EXPECT_EQ(chip->GetVoltage(base + 0x09, &v, base + 0x18), -1);
    EXPECT_EQ(v, -1.0);
    b.Poke(0x28, 0xC0);
    ASSERT_EQ(chip->GetVoltage(base + 0x0F, &v, 0), 1);
    EXPECT_DOUBLE_EQ(v, 0xC0 * 0.016);
    ASSERT_EQ(chip->GetVoltage(base + 0x0F, &v, base + 0x14), 1);
    EXPECT_DOUBLE_EQ(v, 0xC0 * 0.064);
}

TEST_P(IteFans, SpeedCountsFirstAndConstructorWritesNothing) {
    ChipBoard b(GetParam().chip);
    b.StartTrace();
    auto chip = chiptest::MakeChip(GetParam().chip);
    EXPECT_TRUE(b.Registers().empty()) << "no start-up writes";
    b.Poke(0x0B, 0x40);
    b.Poke(0x0F, 0x87);
    b.StartTrace();
    int rpm = 0;
    ASSERT_EQ(chip->GetFanSpeed(Fan(3), &rpm, nullptr), 1);
    EXPECT_EQ(rpm, 1350000 / (0x87 * 8));
    ASSERT_GE(b.Registers().size(), 2u);
    EXPECT_EQ(b.Registers()[0].reg, 0x0F);
    b.Poke(0x0F, 0xFF);
    rpm = 5;
    EXPECT_EQ(chip->GetFanSpeed(Fan(3), &rpm, nullptr), -1);
    EXPECT_EQ(rpm, 5);
}

INSTANTIATE_TEST_SUITE_P(BothIte, IteFans,
                         ::testing::Values(Ite{"IT8705F", 0x10600}, Ite{"IT8712F", 0x10700}));

} // namespace

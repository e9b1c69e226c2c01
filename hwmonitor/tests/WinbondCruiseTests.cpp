// The fan modes of the Winbond parts with chip-driven cruise modes
// (W83627THF, W83687THF, W83637HF) and the core voltage of the THF parts,
// asserted on the chip's registers.
#include "ChipTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using chiptest::ChipBoard;

struct Cruise {
    const char* chip;
    int fan1;      // fans 2 and 3 follow
    int mode;      // mode code of field value 0; 1-3 follow
    int tolerance; // SetFanSpeed selector of the tolerance
};
std::ostream& operator<<(std::ostream& os, const Cruise& c) {
    return os << c.chip;
}

const Cruise kCruise[] = {
    {"W83627THF", 0x10404, 0x10411, 0x10415},
    {"W83687THF", 0x10504, 0x10512, 0x10516},
    {"W83637HF", 0x10204, 0x1020E, 0x10212},
};

struct FanRegs {
    uint16_t modeReg;
    int modeShift;
    uint16_t value, target, tolReg;
    int tolShift;
};
const FanRegs kRegs[3] = {
    {0x004, 2, 0x001, 0x005, 0x007, 0},
    {0x004, 4, 0x003, 0x006, 0x007, 4},
    {0x012, 1, 0x011, 0x013, 0x014, 0},
};

class CruiseFans : public ::testing::TestWithParam<Cruise> {};

// The field values a mode code writes and the codes they read back as: the
// two cruise codes come back exchanged. Only the fan's two bits change.
TEST_P(CruiseFans, ModeFieldWritesAndExchangedReadBack) {
    const Cruise& c = GetParam();
    struct Case {
        int code;  // offset from the chip's first mode code
        int field; // written; -1 leaves the field
        int readBack;
    } const cases[] = {{0, 0, 0}, {1, 2, 2}, {2, 1, 1}, {3, -1, -1}, {0x40, -1, -1}};
    for (int fan = 0; fan < 3; ++fan) {
        for (uint8_t background : {0x00, 0xFF, 0x99}) {
            for (const Case& k : cases) {
                SCOPED_TRACE(::testing::Message() << "fan " << fan + 1 << " code +" << k.code
                                                  << " background " << int(background));
                ChipBoard b(c.chip);
                auto chip = chiptest::MakeChip(c.chip);
                b.Poke(0x004, background);
                b.Poke(0x012, background);
                const uint8_t f0 = b.Ld(0x0B, 0xF0);
                ASSERT_EQ(chip->SetFanMode(c.fan1 + fan, c.mode + k.code, 0), 1);
                const FanRegs& r = kRegs[fan];
                const uint8_t mask = static_cast<uint8_t>(3 << r.modeShift);
                const uint8_t expected =
                    k.field < 0
                        ? background
                        : static_cast<uint8_t>((background & ~mask) | (k.field << r.modeShift));
                EXPECT_EQ(b.Peek(r.modeReg), expected);
                EXPECT_EQ(b.Peek(r.modeReg == 0x004 ? 0x012 : 0x004), background);
                EXPECT_EQ(b.Ld(0x0B, 0xF0), f0) << "type 0 leaves the output type";
                int mode = 0;
                ASSERT_EQ(chip->GetFanMode(c.fan1 + fan, &mode, nullptr), 1);
                const int field = (expected & mask) >> r.modeShift;
                EXPECT_EQ(mode, c.mode + field);
                if (k.readBack >= 0) {
                    EXPECT_EQ(mode, c.mode + k.readBack);
                }
            }
        }
    }
}

// 0x04 = 0x00, 0x07 = 0x5A: the tolerance 0x13 gives 0x53 for fan 1 and
// 0x3A for fan 2; fan 3's nibble is the low one of 0x14.
TEST_P(CruiseFans, ToleranceNibbles) {
    const Cruise& c = GetParam();
    struct Case {
        int fan;
        uint16_t reg;
        uint8_t before, value, after;
    } const cases[] = {
        {0, 0x007, 0x5A, 0x13, 0x53},
        {1, 0x007, 0x5A, 0x13, 0x3A},
        {2, 0x014, 0xA5, 0xF3, 0xA3},
    };
    for (const Case& k : cases) {
        ChipBoard b(c.chip);
        auto chip = chiptest::MakeChip(c.chip);
        b.Poke(0x004, 0x00);
        b.Poke(k.reg, k.before);
        b.StartTrace();
        ASSERT_EQ(chip->SetFanSpeed(c.fan1 + k.fan, k.value, c.tolerance), 1);
        EXPECT_EQ(b.Peek(k.reg), k.after) << "fan " << k.fan + 1;
        ASSERT_EQ(b.Writes().size(), 1u) << "only the nibble's register is written";
    }
}

// Duty by the mode read: manual to the output value register, the cruise
// modes to the target (the one read back as mode + 2 masked to 7 bits).
TEST_P(CruiseFans, DutyGoesWhereTheModeSays) {
    const Cruise& c = GetParam();
    const bool thf = std::string(c.chip) == "W83627THF";
    for (int fan = 0; fan < 3; ++fan) {
        const FanRegs& r = kRegs[fan];
        struct Case {
            int field;
            uint8_t typeMirror; // W83627THF: LD 0x0B register 0xF0
            uint16_t reg;
            uint8_t after;
        } const cases[] = {
            // Manual: a four-bit level from the duty's top bits, low bits kept...
            {0, 0x00, r.value, 0xA3},
            // ...or on the W83627THF's first output type the whole byte.
            {0, 0x70, r.value, static_cast<uint8_t>(thf ? 0xA7 : 0xA3)},
            {1, 0x00, r.target, 0xA7},
            {2, 0x00, r.target, 0x27},
        };
        for (const Case& k : cases) {
            for (int selector : {0, c.mode + 0x02 + (thf ? 0x10 : 0x05), 0x10213}) {
                SCOPED_TRACE(::testing::Message() << "fan " << fan + 1 << " field " << k.field
                                                  << " selector " << std::hex << selector);
                if (selector == c.tolerance) continue;
                ChipBoard b(c.chip);
                auto chip = chiptest::MakeChip(c.chip);
                b.Poke(r.modeReg, static_cast<uint8_t>(k.field << r.modeShift));
                b.SetLd(0x0B, 0xF0, k.typeMirror);
                b.Poke(r.value, 0xF3);
                b.Poke(r.target, 0x3C);
                b.StartTrace();
                ASSERT_EQ(chip->SetFanSpeed(c.fan1 + fan, 0xA7, selector), 1);
                EXPECT_EQ(b.Peek(k.reg), k.after);
                EXPECT_EQ(b.Peek(k.reg == r.value ? r.target : r.value),
                          k.reg == r.value ? 0x3C : 0xF3);
            }
        }
        // Field value 3: nothing is driven.
        ChipBoard b(c.chip);
        auto chip = chiptest::MakeChip(c.chip);
        b.Poke(r.modeReg, static_cast<uint8_t>(3 << r.modeShift));
        b.StartTrace();
        ASSERT_EQ(chip->SetFanSpeed(c.fan1 + fan, 0xA7, 0), 1);
        EXPECT_TRUE(b.Writes().empty());
    }
}

TEST_P(CruiseFans, NotAFan) {
    const Cruise& c = GetParam();
    ChipBoard b(c.chip);
    auto chip = chiptest::MakeChip(c.chip);
    b.StartTrace();
    int mode = 0x77;
    EXPECT_EQ(chip->GetFanMode(c.fan1 - 1, &mode, nullptr), -1);
    EXPECT_EQ(chip->GetFanMode(c.fan1 + 3, &mode, &mode), -1);
    EXPECT_EQ(mode, 0x77);
    EXPECT_EQ(chip->SetFanMode(c.fan1 + 3, c.mode, 0), 1);
    EXPECT_EQ(chip->SetFanSpeed(c.fan1 - 1, 0xFF, 0), 1);
    EXPECT_TRUE(b.Machine().Ports().Trace().empty());
}

INSTANTIATE_TEST_SUITE_P(CruiseParts, CruiseFans, ::testing::ValuesIn(kCruise));

// The W83627THF keeps each output type twice: its bit in the mode
// register, and inverted in LD 0x0B register 0xF0, which is what reads back.
TEST(W83627THFOutputType, BothCopiesChangeAndTheMirrorReadsBack) {
    struct Fan {
        int id;
        uint16_t reg;
        uint8_t bit, mirror;
    } const fans[] = {
        {0x10404, 0x004, 0x01, 0x10}, {0x10405, 0x004, 0x02, 0x20}, {0x10406, 0x012, 0x01, 0x40}};
    for (const Fan& f : fans) {
        ChipBoard b("W83627THF");
        CWinbond_W83627THF chip;
        b.Poke(f.reg, 0x00);
        b.SetLd(0x0B, 0xF0, 0x81);
        ASSERT_EQ(chip.SetFanMode(f.id, 0x10411, 0x10418), 1);
        EXPECT_EQ(b.Peek(f.reg), f.bit);
        EXPECT_EQ(b.Ld(0x0B, 0xF0), 0x81);
        int mode = 0, type = 0;
        ASSERT_EQ(chip.GetFanMode(f.id, &mode, &type), 1);
        EXPECT_EQ(mode, 0x10411);
        EXPECT_EQ(type, 0x10418);

        ASSERT_EQ(chip.SetFanMode(f.id, 0x10411, 0x10417), 1);
        EXPECT_EQ(b.Peek(f.reg), 0x00);
        EXPECT_EQ(b.Ld(0x0B, 0xF0), 0x81 | f.mirror);
        ASSERT_EQ(chip.GetFanMode(f.id, &mode, &type), 1);
        EXPECT_EQ(type, 0x10417);
        EXPECT_FALSE(b.Machine().SuperIo()->InConfigMode());
    }
}

TEST(W83687THFOutputType, KeptInTheModeRegisterOnly) {
    ChipBoard b("W83687THF");
    CWinbond_W83687THF chip;
    b.Poke(0x012, 0x04);
    b.SetLd(0x0B, 0xF0, 0x00);
    b.Machine().Ports().StartTrace();
    ASSERT_EQ(chip.SetFanMode(0x10506, 0x10513, 0x10519), 1);
    EXPECT_EQ(b.Peek(0x012), 0x01 | (2 << 1)) << "fan speed cruise code writes field 2, type set";
    int mode = 0, type = 0;
    ASSERT_EQ(chip.GetFanMode(0x10506, &mode, &type), 1);
    EXPECT_EQ(mode, 0x10514);
    EXPECT_EQ(type, 0x10519);
    ASSERT_EQ(chip.SetFanMode(0x10506, 0, 0x10518), 1);
    EXPECT_EQ(b.Peek(0x012), 2 << 1);
    for (const sim::PortAccess& a : b.Machine().Ports().Trace())
        EXPECT_NE(a.port, 0x2E) << "no configuration access";
}

// The core input of the THF parts: fine steps (4.88 mV above the offset)
// while bit 0 of 0x18 is set; above 1.85 V the driver switches the input to
// 16 mV steps, waits 100 ms and reads again; once switched it reads
// 16 mV steps at once.
TEST(ThfCoreVoltage, FineStepsSwitchAbove185AndStaySwitched) {
    struct Chip {
        const char* name;
        int core;
        double offset;
        uint8_t highestFine; // the last raw value at or below 1.85 V
    } const chips[] = {{"W83627THF", 0x1040A, 0.69, 237}, {"W83687THF", 0x1050A, 0.7, 235}};
    for (const Chip& c : chips) {
        SCOPED_TRACE(c.name);
        ChipBoard b(c.name);
        auto chip = chiptest::MakeChip(c.name);
        b.Poke(0x018, 0x0F);
        struct Case {
            uint8_t raw;
            double volts;
        } const cases[] = {{0xA0, 160 * 0.00488 + c.offset},
                           {c.highestFine, c.highestFine * 0.00488 + c.offset}};
        for (const Case& k : cases) {
            b.Poke(0x020, k.raw);
            double v = 0;
            ASSERT_EQ(chip->GetVoltage(c.core, &v, 0), 1);
            EXPECT_DOUBLE_EQ(v, k.volts);
            EXPECT_EQ(b.Peek(0x018), 0x0F);
        }
        EXPECT_TRUE(b.Sleeps().empty());
        // 0xFF: 1.93 (1.94) V in fine steps, above the limit.
        b.Poke(0x020, 0xFF);
        b.StartTrace();
        double v = 0;
        ASSERT_EQ(chip->GetVoltage(c.core, &v, 0), 1);
        EXPECT_DOUBLE_EQ(v, 0xFF * 0.016);
        EXPECT_EQ(b.Peek(0x018), 0x0E) << "bit 0 cleared, the rest kept";
        ASSERT_EQ(b.Sleeps(), std::vector<uint32_t>{100});
        using chiptest::RegAccess;
        const std::vector<RegAccess> expected = {{0, 0x18, 0x0F, false},
                                                 {0, 0x20, 0xFF, false},
                                                 {0, 0x18, 0x0F, false},
                                                 {0, 0x18, 0x0E, true},
                                                 {0, 0x20, 0xFF, false}};
        EXPECT_EQ(b.Registers(), expected);
        // Switched: 0x70 is 1.792 V, not 112 fine steps.
        b.Poke(0x020, 0x70);
        ASSERT_EQ(chip->GetVoltage(c.core, &v, 0), 1);
        EXPECT_DOUBLE_EQ(v, 0x70 * 0.016);
        EXPECT_EQ(b.Sleeps().size(), 1u);
    }
}

// The inputs without a reading of their own need a scale selector; without
// one there is no honest reading and the output is left alone.
TEST(ThfVoltageSelectors, InputsWithoutOwnScaleNeedASelector) {
    ChipBoard b("W83627THF");
    CWinbond_W83627THF chip;
    b.Poke(0x023, 0xBA);
    double v = -1.0;
    EXPECT_EQ(chip.GetVoltage(0x1040B, &v, 0), -1);
    EXPECT_EQ(chip.GetVoltage(0x1040B, &v, 0x10417), -1);
    EXPECT_EQ(v, -1.0);
    ASSERT_EQ(chip.GetVoltage(0x1040B, &v, 0x1041A), 1);
    EXPECT_DOUBLE_EQ(v, 0xBA * 0.02689075630252101);
    // A selector overrides an input's own scale, from the same raw value.
    b.Hm().Poke(5, 0x50, 0xBB);
    ASSERT_EQ(chip.GetVoltage(0x1040F, &v, 0), 1);
    EXPECT_DOUBLE_EQ(v, 0xBB * 0.02666666666666667);
    ASSERT_EQ(chip.GetVoltage(0x1040F, &v, 0x1041B), 1);
    EXPECT_DOUBLE_EQ(v, 0xBB * 0.060836501901140684);
}

} // namespace

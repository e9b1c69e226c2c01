// The sensor identifier maps of the seven chips: every identifier reads
// its own register with its own scale, identifiers of one kind are not
// accepted by the operations of another, and identifiers a chip does not
// have are refused (-1) with the output left as it was.
#include "ChipTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using chiptest::ChipBoard;

enum class Kind { Temp, Fan, Volt };

struct Row {
    int id;
    Kind kind;
    uint16_t reg;  // bank << 8 | index
    uint16_t half; // temperatures: bit 7 adds half a degree (0: none)
    double lsb, offset, factor;
    int selector;
};

Row T(int id, uint16_t reg, uint16_t half = 0) {
    return Row{id, Kind::Temp, reg, half, 0, 0, 0, 0};
}
Row F(int id, uint16_t reg) {
    return Row{id, Kind::Fan, reg, 0, 0, 0, 0, 0};
}
Row V(int id, uint16_t reg, double lsb, int selector = 0, double offset = 0, double factor = 1) {
    return Row{id, Kind::Volt, reg, 0, lsb, offset, factor, selector};
}

struct ChipMap {
    std::string chip;
    std::vector<Row> rows;
    std::vector<int> absent; // no getter handles these
};
std::ostream& operator<<(std::ostream& os, const ChipMap& m) {
    return os << m.chip;
}

// Distinct values in every register any map uses, so that a reading shows
// which register it came from. Winbond banks hold only 0x50-0x5F.
void FillDistinct(ChipBoard& b) {
    unsigned v = 0x41;
    auto next = [&v] { return static_cast<uint8_t>(v += 3); };
    for (uint8_t r : {0x0D, 0x0E, 0x0F})
        b.Hm().Poke(0, r, next());
    for (uint8_t r = 0x20; r <= 0x2B; ++r)
        b.Hm().Poke(0, r, next());
    for (uint8_t bank : {1, 2, 5})
        for (uint8_t r : {0x50, 0x51})
            b.Hm().Poke(bank, r, next());
    b.Hm().Poke(1, 0x51, 0x80); // half a degree on temperature 2
}

class SensorMap : public ::testing::TestWithParam<ChipMap> {};

TEST_P(SensorMap, EveryIdentifierReadsItsRegister) {
    const ChipMap& m = GetParam();
    ChipBoard b(m.chip);
    auto chip = chiptest::MakeChip(m.chip);
    FillDistinct(b);
    for (const Row& r : m.rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << "id 0x" << r.id);
        double d = -7.0;
        uint8_t count = 0x5C;
        switch (r.kind) {
        case Kind::Temp: {
            ASSERT_EQ(chip->GetTemperatureC(r.id, &d), 1);
            const double half = r.half && (b.Peek(r.half) & 0x80) ? 0.5 : 0.0;
            EXPECT_EQ(d, static_cast<int8_t>(b.Peek(r.reg)) + half);
            EXPECT_EQ(chip->GetFanCount(r.id, &count), -1);
            break;
        }
        case Kind::Fan:
            ASSERT_EQ(chip->GetFanCount(r.id, &count), 1);
            EXPECT_EQ(count, b.Peek(r.reg));
            EXPECT_EQ(chip->GetTemperatureC(r.id, &d), -1);
            EXPECT_EQ(chip->GetVoltage(r.id, &d, r.selector), -1);
            break;
        case Kind::Volt:
            ASSERT_EQ(chip->GetVoltage(r.id, &d, r.selector), 1);
            EXPECT_DOUBLE_EQ(d, (b.Peek(r.reg) * r.lsb - r.offset) * r.factor);
            EXPECT_EQ(chip->GetTemperatureC(r.id, &d), -1);
            EXPECT_EQ(chip->GetFanCount(r.id, &count), -1);
            break;
        }
    }
    for (int id : m.absent) {
        SCOPED_TRACE(::testing::Message() << std::hex << "absent id 0x" << id);
        double d = -7.0;
        uint8_t byte = 0x5C;
        int rpm = -7;
        EXPECT_EQ(chip->GetTemperatureC(id, &d), -1);
        EXPECT_EQ(chip->GetVoltage(id, &d, 0), -1);
        EXPECT_EQ(d, -7.0) << "output untouched";
        EXPECT_EQ(chip->GetFanCount(id, &byte), -1);
        EXPECT_EQ(chip->GetFanDivisor(id, &byte), -1);
        EXPECT_EQ(byte, 0x5C);
        EXPECT_EQ(chip->GetFanSpeed(id, &rpm, nullptr), -1);
        EXPECT_EQ(rpm, -7);
    }
}

constexpr double k16 = 0.016, k5V = 0.02689075630252101, k12V = 0.060836501901140684,
                 k5Vsb = 0.024242424242424242, kThfVsb = 0.02666666666666667;

// Sub-zero readings: the whole-degree register is two's complement, with
// the half-degree bit added on chips that have one.
TEST_P(SensorMap, TemperaturesBelowZeroReadNegative) {
    const ChipMap& m = GetParam();
    ChipBoard b(m.chip);
    auto chip = chiptest::MakeChip(m.chip);
    struct Case {
        uint8_t whole;
        bool halfBit;
        double celsius, celsiusNoHalf;
    } const cases[] = {
        {0x00, false, 0.0, 0.0},       {0x7F, true, 127.5, 127.0},  {0xF6, false, -10.0, -10.0},
        {0xF6, true, -9.5, -10.0},     {0xFF, true, -0.5, -1.0},    {0xFF, false, -1.0, -1.0},
        {0x80, false, -128.0, -128.0}, {0xD8, false, -40.0, -40.0},
    };
    for (const Row& r : m.rows) {
        if (r.kind != Kind::Temp) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << std::hex << "id 0x" << r.id << " raw 0x"
                                              << int(c.whole) << (c.halfBit ? " +half" : ""));
            b.Poke(r.reg, c.whole);
            if (r.half) b.Poke(r.half, c.halfBit ? 0x80 : 0x00);
            double d = 99.0;
            ASSERT_EQ(chip->GetTemperatureC(r.id, &d), 1);
            EXPECT_EQ(d, r.half ? c.celsius : c.celsiusNoHalf);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(
    WinbondPlain, SensorMap,
    ::testing::Values(ChipMap{"W83627HF",
                              {T(0x10101, 0x027), T(0x10102, 0x150, 0x151),
                               T(0x10103, 0x250, 0x251), F(0x10104, 0x28), F(0x10105, 0x29),
                               F(0x10106, 0x2A), V(0x10107, 0x20, k16), V(0x10108, 0x21, k16),
                               V(0x10109, 0x22, k16), V(0x1010A, 0x23, k5V), V(0x1010B, 0x24, k12V),
                               V(0x1010C, 0x25, k16, 0, 2.9000000000000004, 5.142857142857143),
                               V(0x1010D, 0x26, k16, 0, 2.4545454545454546, 3.1428571428571423),
                               V(0x1010E, 0x550, k5Vsb), V(0x1010F, 0x551, k16)},
                              {0x10100, 0x10110, 0x10404, 0x10201}},
                      ChipMap{"W83697HF",
                              {T(0x10301, 0x027), T(0x10302, 0x150, 0x151), F(0x10303, 0x28),
                               F(0x10304, 0x29), F(0x10305, 0x2A), V(0x10306, 0x20, k16),
                               V(0x10307, 0x22, k16), V(0x10308, 0x23, k5V), V(0x10309, 0x24, k12V),
                               V(0x1030A, 0x25, k16, 0, 2.9000000000000004, 5.142857142857143),
                               V(0x1030B, 0x26, k16, 0, 2.4545454545454546, 3.1428571428571423),
                               V(0x1030C, 0x550, k5Vsb), V(0x1030D, 0x551, k16)},
                              {0x10300, 0x1030E, 0x10103}}));

INSTANTIATE_TEST_SUITE_P(
    WinbondCruise, SensorMap,
    ::testing::Values(
        ChipMap{"W83637HF",
                {T(0x10201, 0x027), T(0x10202, 0x150, 0x151), T(0x10203, 0x250, 0x251),
                 F(0x10204, 0x28), F(0x10205, 0x29), F(0x10206, 0x2A), V(0x10207, 0x20, k16),
                 V(0x10208, 0x22, k16), V(0x10209, 0x23, k5V), V(0x1020A, 0x21, k16),
                 V(0x1020B, 0x24, k12V), V(0x1020C, 0x550, k5Vsb), V(0x1020D, 0x551, k16)},
                {0x10200, 0x1020E, 0x10212, 0x10213, 0x10104}},
        // On the raw register file 0x18 is 0: the core input counts in
        // 16 mV steps.
        ChipMap{"W83627THF",
                {T(0x10401, 0x027), T(0x10402, 0x150, 0x151), T(0x10403, 0x250, 0x251),
                 F(0x10404, 0x28), F(0x10405, 0x29), F(0x10406, 0x2A),
                 V(0x1040A, 0x20, k16, 0x10419), V(0x1040B, 0x23, k16, 0x10419),
                 V(0x1040C, 0x21, k16, 0x10419), V(0x1040D, 0x22, k16, 0x10419),
                 V(0x1040E, 0x24, k16, 0x10419), V(0x1040F, 0x550, k16, 0x10419),
                 V(0x10410, 0x551, k16, 0x10419), V(0x1040A, 0x20, k16), V(0x1040F, 0x550, kThfVsb),
                 V(0x10410, 0x551, k16), V(0x1040B, 0x23, k5V, 0x1041A),
                 V(0x1040E, 0x24, k12V, 0x1041B), V(0x1040C, 0x21, k16, 0x1041C)},
                {0x10400, 0x10407, 0x10408, 0x10409, 0x10411, 0x10415, 0x10504}},
        ChipMap{"W83687THF",
                {T(0x10501, 0x027), T(0x10502, 0x150, 0x151), T(0x10503, 0x250, 0x251),
                 F(0x10504, 0x28), F(0x10505, 0x29), F(0x10506, 0x2A),
                 V(0x1050A, 0x20, k16, 0x1051A), V(0x1050B, 0x23, k16, 0x1051A),
                 V(0x1050D, 0x21, k16, 0x1051A), V(0x1050E, 0x22, k16, 0x1051A),
                 V(0x1050F, 0x24, k16, 0x1051A), V(0x10510, 0x550, k16, 0x1051A),
                 V(0x10511, 0x551, k16, 0x1051A), V(0x10510, 0x550, kThfVsb),
                 V(0x10511, 0x551, k16), V(0x1050B, 0x23, k5V, 0x1051B),
                 V(0x1050F, 0x24, k12V, 0x1051C), V(0x1050D, 0x21, k16, 0x1051D)},
                {0x10500, 0x10507, 0x1050C, 0x10512, 0x10516, 0x10404}}));

ChipMap IteChip(const std::string& name, int chip) {
    const int b = 0x10000 + chip * 0x100;
    ChipMap m{name, {}, {b, b + 0x10, b + 0x18, b + 0x1A}};
    for (int i = 0; i < 3; ++i) {
        m.rows.push_back(T(b + 1 + i, static_cast<uint16_t>(0x29 + i)));
        m.rows.push_back(F(b + 4 + i, static_cast<uint16_t>(0x0D + i)));
    }
    for (int i = 0; i < 9; ++i)
        m.rows.push_back(V(b + 7 + i, static_cast<uint16_t>(0x20 + i), k16, b + 0x10));
    m.rows.push_back(V(b + 0x0F, 0x28, k16)); // the battery input reads without a selector
    m.absent.push_back(chip == 6 ? 0x10701 : 0x10601);
    return m;
}

INSTANTIATE_TEST_SUITE_P(Ite, SensorMap,
                         ::testing::Values(IteChip("IT8705F", 6), IteChip("IT8712F", 7)));

} // namespace

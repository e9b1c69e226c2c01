// End to end on the seven built-in boards with their live simulated chips:
// every temperature, fan and voltage the chip has reads, through its
// driver, what the board's profile describes (within the chip's
// resolution), and a duty set through the driver changes the fan's speed
// within a second of the machine's clock.
#include "ChipTestSupport.h"

#include "sim/BoardProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct VoltWire {
    int input; // in0-in8 of the board
    int id;
    int selector;
    double step; // volts per count as the driver scales it
};

struct LiveBoard {
    const char* board;
    const char* chip;
    int temps[3]; // identifiers; 0: the chip has no such input
    int fans[3];
    std::vector<VoltWire> volts;
    int controlled;  // fan identifier driven in the duty test
    int autoMode;    // ITE: mode code to select first (0: none)
    uint8_t duty;    // about half of full scale
    double driveLow; // the drive that duty gives, bounds
    double driveHigh;
};
std::ostream& operator<<(std::ostream& os, const LiveBoard& b) {
    return os << b.board;
}

constexpr double k16 = 0.016, k5V = 0.02689075630252101, k12V = 0.060836501901140684,
                 kVsb = 0.024242424242424242, kThfVsb = 0.02666666666666667, kFine = 0.00488;
constexpr double kM12 = 0.016 * 5.142857142857143, kM5 = 0.016 * 3.1428571428571423;

std::vector<VoltWire> IteVolts(int b) {
    return {{0, b + 7, b + 0x10, k16},    {1, b + 8, b + 0x12, k16},
            {2, b + 9, b + 0x11, k16},    {3, b + 10, b + 0x13, k5V},
            {4, b + 11, b + 0x14, 0.064}, {5, b + 12, b + 0x15, k16},
            {6, b + 13, b + 0x16, k16},   {7, b + 14, b + 0x17, 0.027652955409609402},
            {8, b + 15, 0, k16}};
}

const LiveBoard kBoards[] = {
    {"w83627hf",
     "W83627HF",
     {0x10101, 0x10102, 0x10103},
     {0x10104, 0x10105, 0x10106},
     {{0, 0x10107, 0, k16},
      {1, 0x10108, 0, k16},
      {2, 0x10109, 0, k16},
      {3, 0x1010A, 0, k5V},
      {4, 0x1010B, 0, k12V},
      {5, 0x1010C, 0, kM12},
      {6, 0x1010D, 0, kM5},
      {7, 0x1010E, 0, kVsb},
      {8, 0x1010F, 0, k16}},
     0x10105,
     0,
     0x80,
     0.45,
     0.55},
    {"w83697hf",
     "W83697HF",
     {0x10301, 0x10302, 0},
     {0x10303, 0x10304, 0x10305},
     {{0, 0x10306, 0, k16},
      {2, 0x10307, 0, k16},
      {3, 0x10308, 0, k5V},
      {4, 0x10309, 0, k12V},
      {5, 0x1030A, 0, kM12},
      {6, 0x1030B, 0, kM5},
      {7, 0x1030C, 0, kVsb},
      {8, 0x1030D, 0, k16}},
     0x10303,
     0,
     0x80,
     0.45,
     0.55},
    {"w83637hf",
     "W83637HF",
     {0x10201, 0x10202, 0x10203},
     {0x10204, 0x10205, 0x10206},
     {{0, 0x10207, 0, k16},
      {1, 0x1020A, 0, k16},
      {2, 0x10208, 0, k16},
      {3, 0x10209, 0, k5V},
      {4, 0x1020B, 0, k12V},
      {7, 0x1020C, 0, kVsb},
      {8, 0x1020D, 0, k16}},
     0x10204,
     0,
     0x80,
     0.45,
     0.60},
    {"w83627thf",
     "W83627THF",
     {0x10401, 0x10402, 0x10403},
     {0x10404, 0x10405, 0x10406},
     {{0, 0x1040A, 0, kFine},
      {1, 0x1040C, 0x1041C, k16},
      {2, 0x1040D, 0x10419, k16},
      {3, 0x1040B, 0x1041A, k5V},
      {4, 0x1040E, 0x1041B, k12V},
      {7, 0x1040F, 0, kThfVsb},
      {8, 0x10410, 0, k16}},
     0x10406,
     0,
     0x80,
     0.45,
     0.60},
    {"w83687thf",
     "W83687THF",
     {0x10501, 0x10502, 0x10503},
     {0x10504, 0x10505, 0x10506},
     {{0, 0x1050A, 0, kFine},
      {1, 0x1050D, 0x1051D, k16},
      {2, 0x1050E, 0x1051A, k16},
      {3, 0x1050B, 0x1051B, k5V},
      {4, 0x1050F, 0x1051C, k12V},
      {7, 0x10510, 0, kThfVsb},
      {8, 0x10511, 0, k16}},
     0x10504,
     0,
     0x80,
     0.45,
     0.60},
    {"it8705f",
     "IT8705F",
     {0x10601, 0x10602, 0x10603},
     {0x10604, 0x10605, 0x10606},
     IteVolts(0x10600),
     0x10605,
     0x10619,
     0x40,
     0.45,
     0.55},
    {"it8712f",
     "IT8712F",
     {0x10701, 0x10702, 0x10703},
     {0x10704, 0x10705, 0x10706},
     IteVolts(0x10700),
     0x10704,
     0x10719,
     0x40,
     0.45,
     0.55},
};

class LiveBoardTest : public ::testing::TestWithParam<LiveBoard> {
protected:
    void SetUp() override {
        const sim::BuiltinBoard* builtin = sim::FindBuiltinBoard(GetParam().board);
        ASSERT_NE(builtin, nullptr);
        machine_ = sim::CSimMachine::FromText(builtin->text, GetParam().board);
        ASSERT_TRUE(machine_->HwMonitor()->Live());
        machine_->Clock().SetManual();
        params_ = sim::ReadBoardParams(sim::CProfile::Parse(builtin->text, GetParam().board),
                                       machine_->SuperIo()->Model());
        hal::UseMachine(machine_.get());
        chip_ = chiptest::MakeChip(GetParam().chip);
        machine_->Clock().Advance(3000);
    }
    void TearDown() override { hal::UseMachine(nullptr); }

    std::unique_ptr<sim::CSimMachine> machine_;
    sim::HwBoardParams params_;
    std::unique_ptr<IHwMonitor> chip_;
};

TEST_P(LiveBoardTest, ReadingsAreWhatTheProfileDescribes) {
    const LiveBoard& b = GetParam();
    for (int i = 0; i < 3; ++i) {
        if (!b.temps[i]) continue;
        const sim::TempParams& t = params_.temps[i];
        // Every fan runs at full drive from power-on: each temperature sits
        // at its full-speed value (a missing cooling fan adds the rise).
        const bool cooled = t.fan >= 1 && t.fan <= 3 && params_.fans[t.fan - 1].present;
        const double expected = t.fullC + (cooled ? 0.0 : t.riseC);
        double c = -100;
        ASSERT_EQ(chip_->GetTemperatureC(b.temps[i], &c), 1) << "temperature " << i + 1;
        EXPECT_NEAR(c, expected, 1.5) << "temperature " << i + 1;
    }
    for (int i = 0; i < 3; ++i) {
        const sim::FanParams& f = params_.fans[i];
        int rpm = 0;
        const int r = chip_->GetFanSpeed(b.fans[i], &rpm, nullptr);
        if (!f.present) {
            EXPECT_TRUE(r == -1 || (r == 1 && rpm == -1)) << "fan " << i + 1 << " is absent";
            continue;
        }
        ASSERT_EQ(r, 1) << "fan " << i + 1;
        uint8_t divisor = 0;
        ASSERT_EQ(chip_->GetFanDivisor(b.fans[i], &divisor), 1);
        // One count at this speed, plus the tachometer's jitter.
        const double count = 1350000.0 / (f.maxRpm * divisor);
        const double step = f.maxRpm / count;
        EXPECT_NEAR(rpm, f.maxRpm, 2 * step + 0.015 * f.maxRpm) << "fan " << i + 1;
    }
    for (const VoltWire& w : b.volts) {
        double v = -100;
        ASSERT_EQ(chip_->GetVoltage(w.id, &v, w.selector), 1) << "in" << w.input;
        EXPECT_NEAR(v, params_.volts[w.input].volts, 2.5 * w.step) << "in" << w.input;
    }
}

TEST_P(LiveBoardTest, DutySetChangesTheFanWithinASecond) {
    const LiveBoard& b = GetParam();
    const int fan = b.controlled - b.fans[0];
    const double full = params_.fans[fan].maxRpm;
    int before = 0;
    ASSERT_EQ(chip_->GetFanSpeed(b.controlled, &before, nullptr), 1);
    EXPECT_NEAR(before, full, 0.05 * full);
    // Divisor 8, as the board object sets it, so that the slower fan still
    // counts within eight bits.
    ASSERT_EQ(chip_->SetFanDivisor(b.controlled, 8), 1);
    if (b.autoMode) {
        ASSERT_EQ(chip_->SetFanMode(b.controlled, b.autoMode, 0), 1);
    }
    // As the board object drives a fan: selector 0.
    ASSERT_EQ(chip_->SetFanSpeed(b.controlled, b.duty, 0), 1);
    machine_->Clock().Advance(1000);
    int after = 0;
    ASSERT_EQ(chip_->GetFanSpeed(b.controlled, &after, nullptr), 1);
    EXPECT_GT(after, b.driveLow * full * 0.9);
    EXPECT_LT(after, b.driveHigh * full * 1.1);
    // And back to full duty.
    ASSERT_EQ(chip_->SetFanSpeed(b.controlled, 0xFF, 0), 1);
    machine_->Clock().Advance(1000);
    ASSERT_EQ(chip_->GetFanSpeed(b.controlled, &after, nullptr), 1);
    EXPECT_GT(after, 0.9 * full);
    EXPECT_EQ(machine_->HwMonitor()->InterleaveCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BuiltinBoards, LiveBoardTest, ::testing::ValuesIn(kBoards));

} // namespace

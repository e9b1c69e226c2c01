// A port access that fails in the middle of a chip operation: the
// operation reports -1, leaves its output alone, and sends nothing more, so
// a failed read never becomes a write that changes another fan's bits.
#include "ChipTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using chiptest::ChipBoard;

struct Guarded {
    uint16_t reg;   // bank << 8 | index; 0xFFFF: LD 0x0B register 0xF0
    uint8_t before; // set up before the operation
    uint8_t mine;   // bits the operation may change
};

struct FaultCase {
    const char* name;
    const char* chip;
    std::vector<Guarded> regs;
    std::function<int(IHwMonitor&)> op;
};
std::ostream& operator<<(std::ostream& os, const FaultCase& c) {
    return os << c.name;
}

constexpr uint16_t kMirror = 0xFFFF;

class AccessFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    static void SetUp(ChipBoard& b, const FaultCase& c) {
        for (const Guarded& g : c.regs) {
            if (g.reg == kMirror)
                b.SetLd(0x0B, 0xF0, g.before);
            else
                b.Poke(g.reg, g.before);
        }
    }
    static uint8_t Value(ChipBoard& b, const Guarded& g) {
        return g.reg == kMirror ? b.Ld(0x0B, 0xF0) : b.Peek(g.reg);
    }
};

TEST_P(AccessFaults, EveryFailedAccessFailsTheOperationWithoutHarm) {
    const FaultCase& c = GetParam();
    uint64_t total = 0;
    {
        ChipBoard b(c.chip);
        auto chip = chiptest::MakeChip(c.chip);
        SetUp(b, c);
        const uint64_t before = b.Machine().Ports().AccessCount();
        ASSERT_EQ(c.op(*chip), 1);
        total = b.Machine().Ports().AccessCount() - before;
    }
    ASSERT_GT(total, 0u);
    for (uint64_t n = 1; n <= total; ++n) {
        SCOPED_TRACE(::testing::Message() << "access " << n << " of " << total << " fails");
        ChipBoard b(c.chip);
        auto chip = chiptest::MakeChip(c.chip);
        SetUp(b, c);
        b.Machine().Ports().FailNth(n);
        EXPECT_EQ(c.op(*chip), -1);
        for (const Guarded& g : c.regs)
            EXPECT_EQ((Value(b, g) ^ g.before) & ~g.mine, 0) << std::hex << "register " << g.reg;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AccessFaults,
    ::testing::Values(
        FaultCase{"W83627THFModeAndType",
                  "W83627THF",
                  {{0x004, 0x5A, 0x32}, {kMirror, 0x35, 0x20}},
                  [](IHwMonitor& m) { return m.SetFanMode(0x10405, 0x10412, 0x10417); }},
        FaultCase{"W83627HFDivisor",
                  "W83627HF",
                  {{0x047, 0xC5, 0x30}, {0x05D, 0x8E, 0x20}},
                  [](IHwMonitor& m) { return m.SetFanDivisor(0x10104, 16); }},
        FaultCase{"W83637HFTolerance",
                  "W83637HF",
                  {{0x004, 0x00, 0x00}, {0x007, 0xA5, 0xF0}},
                  [](IHwMonitor& m) { return m.SetFanSpeed(0x10205, 0x0C, 0x10212); }},
        FaultCase{"IT8712FMode",
                  "IT8712F",
                  {{0x013, 0x03, 0x44}, {0x014, 0x07, 0x80}},
                  [](IHwMonitor& m) { return m.SetFanMode(0x10706, 0x10719, 0x1071B); }},
        FaultCase{"IT8705FSwitchedDuty",
                  "IT8705F",
                  {{0x013, 0x00, 0x00}, {0x014, 0x85, 0x02}},
                  [](IHwMonitor& m) { return m.SetFanSpeed(0x10605, 0x00, 0); }},
        FaultCase{"W83627THFCoreSwitch",
                  "W83627THF",
                  {{0x018, 0x0F, 0x01}, {0x020, 0xFF, 0x00}},
                  [](IHwMonitor& m) {
                      double v = -5.0;
                      const int r = m.GetVoltage(0x1040A, &v, 0);
                      return r == 1 || v == -5.0 ? r : 99; // a failure leaves v
                  }},
        FaultCase{"W83627HFFanSpeed",
                  "W83627HF",
                  {{0x028, 0x87, 0x00}, {0x047, 0x10, 0x00}},
                  [](IHwMonitor& m) {
                      int rpm = -5;
                      const int r = m.GetFanSpeed(0x10104, &rpm, nullptr);
                      return r == 1 || rpm == -5 ? r : 99;
                  }},
        FaultCase{"W83687THFTemperature",
                  "W83687THF",
                  {{0x150, 0x2D, 0x00}, {0x151, 0x80, 0x00}},
                  [](IHwMonitor& m) {
                      double t = -5.0;
                      const int r = m.GetTemperatureC(0x10502, &t);
                      return r == 1 || t == -5.0 ? r : 99;
                  }}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

// Start-up writes are read-modify-writes too: a failed read of 0x5D must
// not clear the fans' divisor bits.
TEST(AccessFaultsAtStartUp, FailedReadKeepsTheDivisorBits) {
    ChipBoard b("W83627THF");
    b.Poke(0x05D, 0xEF);
    b.Poke(0x057, 0xFF);
    b.Machine().Ports().FailPort(b.Hm().AddressPort() + 1);
    CWinbond_W83627THF chip;
    b.Machine().Ports().ClearFaults();
    EXPECT_EQ(b.Peek(0x05D), 0xEF);
    EXPECT_EQ(b.Peek(0x057), 0xFF);
}

} // namespace

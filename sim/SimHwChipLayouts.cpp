// Register layouts of the seven monitor chips: where each fan's count and
// output sit, where the temperatures and voltage inputs are, and how the
// inputs are scaled on a typical board.
#include "sim/SimHwMonitor.h"

#include <cstring>

namespace sim {

namespace {

constexpr double kNeg12Gain = 5.142857142857143;
constexpr double kNeg12Base = 2.9000000000000004;
constexpr double kNeg5Gain = 3.1428571428571423;
constexpr double kNeg5Base = 2.4545454545454546;

// Winbond counts are bank-independent registers 0x28-0x2A.
constexpr ChipFanLayout kPwmFan(uint8_t count, uint8_t out) {
    return {count, FanOutput::Pwm8, out, 0, 0, 0, 0, 0, 0, 0};
}
constexpr ChipFanLayout kFixedFan(uint8_t count) {
    return {count, FanOutput::None, 0, 0, 0, 0, 0, 0, 0, 0};
}
// Fan outputs with cruise modes (the same positions on the three parts).
constexpr ChipFanLayout kCruiseFans[3] = {
    {0x28, FanOutput::WinbondCruise, 0x01, 0x04, 2, 0x04, 0, 0x05, 0x07, 0},
    {0x29, FanOutput::WinbondCruise, 0x03, 0x04, 4, 0x04, 1, 0x06, 0x07, 4},
    {0x2A, FanOutput::WinbondCruise, 0x11, 0x12, 1, 0x12, 0, 0x13, 0x14, 0},
};
constexpr ChipFanLayout kIteFan(uint8_t count, uint8_t out) {
    return {count, FanOutput::Ite, out, 0x13, 0, 0x14, 7, 0, 0, 0};
}

constexpr ChipTempLayout kWinbondTemps[3] = {{0x027, false}, {0x150, true}, {0x250, true}};

constexpr ChipVoltLayout kWinbondVolts[9] = {
    {0x020, 0.016, 0, 1.50},
    {0x021, 0.016, 0, 1.50},
    {0x022, 0.016, 0, 3.30},
    {0x023, 0.02689075630252101, 0, 5.00},
    {0x024, 0.060836501901140684, 0, 12.00},
    {0x025, 0.016 * kNeg12Gain, -kNeg12Base* kNeg12Gain, -12.00},
    {0x026, 0.016 * kNeg5Gain, -kNeg5Base* kNeg5Gain, -5.00},
    {0x550, 0.024242424242424242, 0, 5.00},
    {0x551, 0.016, 0, 3.05},
};

// The THF parts scale 5VSB on their own divider.
constexpr ChipVoltLayout kThfVolts[9] = {
    kWinbondVolts[0], kWinbondVolts[1], kWinbondVolts[2], kWinbondVolts[3],
    kWinbondVolts[4], kWinbondVolts[5], kWinbondVolts[6], {0x550, 0.02666666666666667, 0, 5.00},
    kWinbondVolts[8],
};

constexpr ChipVoltLayout kIteVolts[9] = {
    {0x20, 0.016, 0, 1.50},
    {0x21, 0.016, 0, 2.50},
    {0x22, 0.016, 0, 3.30},
    {0x23, 0.02689075630252101, 0, 5.00},
    {0x24, 0.064, 0, 12.00},
    {0x25, 0.016, -6.428566040819406, -5.00},
    {0x26, 0.016, -12.428527347064723, -12.00},
    {0x27, 0.027652955409609402, 0, 5.00},
    {0x28, 0.016, 0, 3.05},
};

constexpr ChipTempLayout kIteTemps[3] = {{0x29, false}, {0x2A, false}, {0x2B, false}};

const HwChipLayout kLayouts[7] = {
    {ChipModel::W83627HF,
     true,
     false,
     false,
     0,
     {kPwmFan(0x28, 0x5A), kPwmFan(0x29, 0x5B), kFixedFan(0x2A)},
     {kWinbondTemps[0], kWinbondTemps[1], kWinbondTemps[2]},
     {kWinbondVolts[0], kWinbondVolts[1], kWinbondVolts[2], kWinbondVolts[3], kWinbondVolts[4],
      kWinbondVolts[5], kWinbondVolts[6], kWinbondVolts[7], kWinbondVolts[8]}},
    {ChipModel::W83697HF,
     true,
     false,
     false,
     0,
     {kPwmFan(0x28, 0x01), kPwmFan(0x29, 0x03), kFixedFan(0x2A)},
     {kWinbondTemps[0], kWinbondTemps[1], {0, false}},
     {kWinbondVolts[0],
      {0, 0, 0, 0},
      kWinbondVolts[2],
      kWinbondVolts[3],
      kWinbondVolts[4],
      kWinbondVolts[5],
      kWinbondVolts[6],
      kWinbondVolts[7],
      kWinbondVolts[8]}},
    {ChipModel::W83637HF,
     true,
     false,
     false,
     0,
     {kCruiseFans[0], kCruiseFans[1], kCruiseFans[2]},
     {kWinbondTemps[0], kWinbondTemps[1], kWinbondTemps[2]},
     {kWinbondVolts[0], kWinbondVolts[1], kWinbondVolts[2], kWinbondVolts[3], kWinbondVolts[4],
      kWinbondVolts[5], kWinbondVolts[6], kWinbondVolts[7], kWinbondVolts[8]}},
    {ChipModel::W83627THF,
     true,
     true,
     true,
     0.69,
     {kCruiseFans[0], kCruiseFans[1], kCruiseFans[2]},
     {kWinbondTemps[0], kWinbondTemps[1], kWinbondTemps[2]},
     {kThfVolts[0], kThfVolts[1], kThfVolts[2], kThfVolts[3], kThfVolts[4], kThfVolts[5],
      kThfVolts[6], kThfVolts[7], kThfVolts[8]}},
    {ChipModel::W83687THF,
     true,
     false,
     true,
     0.70,
     {kCruiseFans[0], kCruiseFans[1], kCruiseFans[2]},
     {kWinbondTemps[0], kWinbondTemps[1], kWinbondTemps[2]},
     {kThfVolts[0], kThfVolts[1], kThfVolts[2], kThfVolts[3], kThfVolts[4], kThfVolts[5],
      kThfVolts[6], kThfVolts[7], kThfVolts[8]}},
    {ChipModel::IT8705F,
     false,
     false,
     false,
     0,
     {kIteFan(0x0D, 0x15), kIteFan(0x0E, 0x16), kIteFan(0x0F, 0x17)},
     {kIteTemps[0], kIteTemps[1], kIteTemps[2]},
     {kIteVolts[0], kIteVolts[1], kIteVolts[2], kIteVolts[3], kIteVolts[4], kIteVolts[5],
      kIteVolts[6], kIteVolts[7], kIteVolts[8]}},
    {ChipModel::IT8712F,
     false,
     false,
     false,
     0,
     {kIteFan(0x0D, 0x15), kIteFan(0x0E, 0x16), kIteFan(0x0F, 0x17)},
     {kIteTemps[0], kIteTemps[1], kIteTemps[2]},
     {kIteVolts[0], kIteVolts[1], kIteVolts[2], kIteVolts[3], kIteVolts[4], kIteVolts[5],
      kIteVolts[6], kIteVolts[7], kIteVolts[8]}},
};

} // namespace

const HwChipLayout& LayoutOf(ChipModel model) {
    for (const HwChipLayout& l : kLayouts)
        if (l.model == model) return l;
    return kLayouts[0];
}

void PowerOnRegisters(const HwChipLayout& layout, const HwBoardParams& board, HwLiveState& state) {
    std::memset(state.regs, 0, sizeof state.regs);
    uint8_t(&r)[256] = state.regs[0];
    if (layout.banked) {
        r[0x40] = 0x01; // monitoring started
        r[0x4E] = 0x80; // bank 0, high byte of the vendor id at 0x4F
        // Fan divisors as the BIOS leaves them: 4 for every fan.
        r[0x47] = 0xA0;
        r[0x4B] = 0x84;
        r[0x5D] = 0x00;
        for (const ChipFanLayout& f : layout.fans)
            if (f.output != FanOutput::None) r[f.outReg] = 0xFF;
        if (layout.vrmCore) r[0x18] = 0x01;
    } else {
        r[0x00] = 0x01; // monitoring started
        // Divisors 4, 4 and 8; tachometers enabled; every fan on at full.
        r[0x0B] = 0x52;
        r[0x13] = 0x70;
        r[0x14] = static_cast<uint8_t>(0x07 | (board.itePolarityHigh ? 0x80 : 0x00));
        r[0x15] = r[0x16] = r[0x17] = 0x7F;
    }
}

} // namespace sim

// What the five Winbond chips share about their fans: the three fan inputs
// (count register and divisor bits, the same on every part), the divisor
// encoding, and the control registers of the parts with chip-driven cruise
// modes (W83627THF, W83687THF, W83637HF). Internal to the hardware monitor
// layer; callers hold the Super I/O bus.
#pragma once

#include "hwaccess/BusLock.h"
#include "hwmonitor/ChipAccess.h"
#include "hwmonitor/HwMonitorTables.h"

namespace hwm {

// A fan divisor is 2^n, n = 0..7: bits 0-1 of n in a two-bit field of a
// divisor register, bit 2 of n in one bit of bank-0 register 0x5D.
struct WinbondFanInput {
    Reg count;
    Field divisorLow;
    Bit divisorHigh;
};

constexpr Reg kWinbondDivisorHigh = 0x05D;
constexpr WinbondFanInput kWinbondFan1 = {0x028, {0x047, 4, 2}, {kWinbondDivisorHigh, 0x20}};
constexpr WinbondFanInput kWinbondFan2 = {0x029, {0x047, 6, 2}, {kWinbondDivisorHigh, 0x40}};
constexpr WinbondFanInput kWinbondFan3 = {0x02A, {0x04B, 6, 2}, {kWinbondDivisorHigh, 0x80}};

// Start-up state every Winbond driver gives the chip: bits 1-3 of 0x5D
// cleared, the divisor bits and bit 0 kept.
void WinbondInitDivisorRegister(CSuperIo& io);
// The constructors' set-up (CSuperIo::SetUp): the divisor register set-up
// as one chip operation; 1 when done.
int WinbondSetUpDivisors(CSuperIo& io);

uint8_t WinbondReadCount(CSuperIo& io, const WinbondFanInput& input);
uint8_t WinbondReadDivisor(CSuperIo& io, const WinbondFanInput& input);
// 1 after writing both registers; 0 (both read, nothing written) for a
// divisor that is not a power of two from 1 to 128.
int WinbondWriteDivisor(CSuperIo& io, const WinbondFanInput& input, int divisor);

// Control registers of one fan output of the cruise-mode parts.
struct CruiseFanRegs {
    Field mode;         // 0 manual; 1 and 2 the two chip-driven cruise modes
    Bit outputType;     // W83627THF, W83687THF
    Reg value;          // output value in manual mode
    Reg target;         // target of the cruise modes
    Field tolerance;    // four-bit tolerance of the cruise modes
    uint8_t typeMirror; // W83627THF: the inverted output type in LD 0x0B register 0xF0
};

constexpr CruiseFanRegs kCruiseFan1 = {{0x004, 2, 2}, {0x004, 0x01}, 0x001,
                                       0x005,         {0x007, 0, 4}, 0x10};
constexpr CruiseFanRegs kCruiseFan2 = {{0x004, 4, 2}, {0x004, 0x02}, 0x003,
                                       0x006,         {0x007, 4, 4}, 0x20};
constexpr CruiseFanRegs kCruiseFan3 = {{0x012, 1, 2}, {0x012, 0x01}, 0x011,
                                       0x013,         {0x014, 0, 4}, 0x40};

constexpr uint8_t kWinbondMonitorLdn = 0x0B;
constexpr uint8_t kTypeMirrorReg = 0xF0;

// Mode codes of one cruise-mode chip: the field value n reads back as
// base + n; writes go by the table (so the two cruise codes read back
// exchanged: base + 1 writes 2, base + 2 writes 1).
struct CruiseModes {
    int base;
    ModeWrite writes[3];
};
constexpr CruiseModes MakeCruiseModes(int base) {
    return CruiseModes{base, {{base, 0}, {base + 1, 2}, {base + 2, 1}}};
}

int CruiseReadMode(CSuperIo& io, const CruiseFanRegs& fan, const CruiseModes& modes);
// A mode code not in the table leaves the field alone.
void CruiseWriteMode(CSuperIo& io, const CruiseFanRegs& fan, const CruiseModes& modes, int mode);
// The low four bits of the value into the fan's tolerance nibble.
void CruiseWriteTolerance(CSuperIo& io, const CruiseFanRegs& fan, uint8_t value);

// How a duty value reaches the output value register in manual mode.
enum class ManualOutput {
    WholeByte, // the byte as given
    Level,     // a four-bit level in bits 4-7: the duty's top four bits
    Nothing,
};
// Drives the fan by the mode read: manual through the output value
// register, base + 1 writes the target, base + 2 writes the target AND
// 0x7F; any other mode writes nothing.
void CruiseDrive(CSuperIo& io, const CruiseFanRegs& fan, const CruiseModes& modes, int mode,
                 ManualOutput manual, uint8_t value);

// A fan of the W83627HF and W83697HF: its input and its duty output
// register (kNoReg: none).
struct WinbondFan {
    int id;
    WinbondFanInput input;
    Reg output;
};

// A fan of the cruise-mode parts.
struct CruiseFan {
    int id;
    WinbondFanInput input;
    CruiseFanRegs control;
};

// Fan operations common to the five Winbond drivers, whole chip operations
// on a chip's fan table (FanT: WinbondFan or CruiseFan).
template <class FanT, size_t N>
int WinbondGetFanCount(CSuperIo& io, const FanT (&fans)[N], int fan, uint8_t* count) {
    if (!count) return 0;
    CChipOperation op;
    if (!op) return kUnreachable;
    const FanT* f = FindId(fans, fan);
    if (!f) return -1;
    const uint8_t c = WinbondReadCount(io, f->input);
    if (op.Failed()) return kUnreachable;
    *count = c;
    return 1;
}

template <class FanT, size_t N>
int WinbondGetFanDivisor(CSuperIo& io, const FanT (&fans)[N], int fan, uint8_t* divisor) {
    if (!divisor) return 0;
    CChipOperation op;
    if (!op) return kUnreachable;
    const FanT* f = FindId(fans, fan);
    if (!f) return -1;
    const uint8_t d = WinbondReadDivisor(io, f->input);
    if (op.Failed()) return kUnreachable;
    *divisor = d;
    return 1;
}

template <class FanT, size_t N>
int WinbondSetFanDivisor(CSuperIo& io, const FanT (&fans)[N], int fan, int divisor) {
    const FanT* f = FindId(fans, fan);
    if (!f) return -1;
    CChipOperation op;
    if (!op) return kUnreachable;
    return op.Result(WinbondWriteDivisor(io, f->input, divisor));
}

} // namespace hwm

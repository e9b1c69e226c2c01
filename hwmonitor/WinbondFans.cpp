#include "hwmonitor/WinbondFans.h"

namespace hwm {

void WinbondInitDivisorRegister(CSuperIo& io) {
    Modify(io, kWinbondDivisorHigh, 0x0E, 0);
}

int WinbondSetUpDivisors(CSuperIo& io) {
    CChipOperation op;
    if (!op) return 0;
    WinbondInitDivisorRegister(io);
    return op.Result(1) == 1 ? 1 : 0;
}

uint8_t WinbondReadCount(CSuperIo& io, const WinbondFanInput& input) {
    return Read(io, input.count);
}

uint8_t WinbondReadDivisor(CSuperIo& io, const WinbondFanInput& input) {
    unsigned n = ReadField(io, input.divisorLow);
    if (Read(io, input.divisorHigh.reg) & input.divisorHigh.mask) n |= 4;
    return static_cast<uint8_t>(1u << n);
}

int WinbondWriteDivisor(CSuperIo& io, const WinbondFanInput& input, int divisor) {
    const uint8_t low =
        static_cast<uint8_t>(Read(io, input.divisorLow.reg) & ~input.divisorLow.Mask());
    const uint8_t high =
        static_cast<uint8_t>(Read(io, input.divisorHigh.reg) & ~input.divisorHigh.mask);
    int n = -1;
    for (int i = 0; i < 8; ++i)
        if (divisor == 1 << i) n = i;
    if (n < 0) return 0;
    const Field& f = input.divisorLow;
    Write(io, f.reg, static_cast<uint8_t>(low | (((n & 3) << f.shift) & f.Mask())));
    Write(io, input.divisorHigh.reg,
          static_cast<uint8_t>(n >= 4 ? high | input.divisorHigh.mask : high));
    return 1;
}

int CruiseReadMode(CSuperIo& io, const CruiseFanRegs& fan, const CruiseModes& modes) {
    return modes.base + ReadField(io, fan.mode);
}

void CruiseWriteMode(CSuperIo& io, const CruiseFanRegs& fan, const CruiseModes& modes, int mode) {
    for (const ModeWrite& w : modes.writes) {
        if (w.code == mode) {
            WriteField(io, fan.mode, w.field);
            return;
        }
    }
}

void CruiseWriteTolerance(CSuperIo& io, const CruiseFanRegs& fan, uint8_t value) {
    WriteField(io, fan.tolerance, static_cast<uint8_t>(value & 0x0F));
}

void CruiseDrive(CSuperIo& io, const CruiseFanRegs& fan, const CruiseModes& modes, int mode,
                 ManualOutput manual, uint8_t value) {
    if (mode == modes.base) {
        if (manual == ManualOutput::WholeByte)
            Write(io, fan.value, value);
        else if (manual == ManualOutput::Level)
            Modify(io, fan.value, 0xF0, static_cast<uint8_t>(value & 0xF0));
    } else if (mode == modes.base + 1) {
        Write(io, fan.target, value);
    } else if (mode == modes.base + 2) {
        Write(io, fan.target, static_cast<uint8_t>(value & 0x7F));
    }
}

} // namespace hwm

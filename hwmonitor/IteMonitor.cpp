#include "hwmonitor/IteMonitor.h"

#include "hwmonitor/ChipAccess.h"

namespace hwm {

namespace {

// Field value of a divisor of fans 1 and 2: n of 2^n; 4 for anything that
// is not one of the other powers of two.
uint8_t IteDivisorField(int divisor) {
    for (int n = 0; n < 8; ++n)
        if (n != 2 && divisor == 1 << n) return static_cast<uint8_t>(n);
    return 2;
}

} // namespace

int IteGetTemperatureC(CSuperIo& io, const IteMap& map, int sensor, double* celsius) {
    return GetTemperature(io, map.temps, sensor, celsius);
}

int IteGetFanMode(CSuperIo& io, const IteMap& map, int fan, int* mode, int* polarity) {
    if (!mode) return 0;
    CChipOperation op;
    if (!op) return kUnreachable;
    const IteFan* f = FindId(map.fans, fan);
    if (!f) return -1;
    const uint8_t modes = Read(io, kIteModes);
    const uint8_t onOff = Read(io, kIteOnOff);
    if (op.Failed()) return kUnreachable;
    *mode = (modes & f->modeBit) ? map.automatic : map.switched;
    if (polarity) *polarity = (onOff & kItePolarity) ? map.polarityHigh : map.polarityLow;
    return 1;
}

int IteSetFanMode(CSuperIo& io, const IteMap& map, int fan, int mode, int polarity) {
    const IteFan* f = FindId(map.fans, fan);
    if (!f) return -1;
    CChipOperation op;
    if (!op) return kUnreachable;
    uint8_t onOff = Read(io, kIteOnOff);
    if (polarity == map.polarityHigh)
        onOff |= kItePolarity;
    else if (polarity == map.polarityLow)
        onOff &= static_cast<uint8_t>(~kItePolarity);
    Write(io, kIteOnOff, onOff);
    uint8_t modes = Read(io, kIteModes);
    if (mode == map.automatic)
        modes |= f->modeSet;
    else if (mode == map.switched)
        modes &= static_cast<uint8_t>(~f->modeBit);
    Write(io, kIteModes, modes);
    return op.Result(1);
}

int IteGetFanSpeed(IHwMonitor& chip, int fan, int* rpm) {
    return GetFanSpeed(chip, fan, rpm, FanOrder::CountFirst, Stall::Fail);
}

int IteGetFanCount(CSuperIo& io, const IteMap& map, int fan, uint8_t* count) {
    if (!count) return 0;
    CChipOperation op;
    if (!op) return kUnreachable;
    const IteFan* f = FindId(map.fans, fan);
    if (!f) return -1;
    const uint8_t c = Read(io, f->count);
    if (op.Failed()) return kUnreachable;
    *count = c;
    return 1;
}

// Switched mode only turns the fan on (any non-zero duty) or off; the
// automatic mode takes a 7-bit output value.
int IteSetFanSpeed(CSuperIo& io, const IteMap& map, int fan, uint8_t value) {
    const IteFan* f = FindId(map.fans, fan);
    if (!f) return -1;
    CChipOperation op;
    if (!op) return kUnreachable;
    if (Read(io, kIteModes) & f->modeBit) {
        Write(io, f->autoValue, static_cast<uint8_t>(value & 0x7F));
        return op.Result(1);
    }
    Modify(io, kIteOnOff, f->onOffBit, value ? f->onOffBit : 0);
    return op.Result(1);
}

int IteGetFanDivisor(CSuperIo& io, const IteMap& map, int fan, uint8_t* divisor) {
    if (!divisor) return 0;
    CChipOperation op;
    if (!op) return kUnreachable;
    const IteFan* f = FindId(map.fans, fan);
    if (!f) return -1;
    const uint8_t field = ReadField(io, f->divisor);
    if (op.Failed()) return kUnreachable;
    if (f->twoDivisors)
        *divisor = field ? 8 : 2;
    else
        *divisor = static_cast<uint8_t>(1u << field);
    return 1;
}

// Fan 3 has only the divisors 2 and 8: a request above 2 takes 8, so that
// doubling from 2 (a fan too slow to count) reaches a divisor that counts it.
int IteSetFanDivisor(CSuperIo& io, const IteMap& map, int fan, int divisor) {
    CChipOperation op;
    if (!op) return kUnreachable;
    const uint8_t old = Read(io, kIteDivisors);
    const IteFan* f = FindId(map.fans, fan);
    if (!f) return op.Result(1);
    const uint8_t field = f->twoDivisors ? (divisor > 2 ? 1 : 0) : IteDivisorField(divisor);
    const uint8_t mask = f->divisor.Mask();
    Write(io, kIteDivisors,
          static_cast<uint8_t>((old & ~mask) | ((field << f->divisor.shift) & mask)));
    return op.Result(1);
}

int IteGetVoltage(CSuperIo& io, const IteMap& map, int sensor, double* volts, int selector) {
    return GetVoltage(io, map.volts, map.selectors, sensor, volts, selector);
}

} // namespace hwm

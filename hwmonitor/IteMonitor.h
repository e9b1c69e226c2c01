// The register map and the operations of the ITE monitor blocks (IT8705F,
// IT8712F), which differ only in their identifiers. ITE parts have no
// banks: every register is an index on the monitor port. Internal to the
// hardware monitor layer; each operation holds the Super I/O bus.
#pragma once

#include "hwmonitor/CSuperIo.h"
#include "hwmonitor/HwMonitorTables.h"

class IHwMonitor;

namespace hwm {

struct IteFan {
    int id;
    Reg count;
    Field divisor;    // fans 1, 2: n of 2^n; fan 3: one bit, set 8, clear 2
    bool twoDivisors; // fan 3
    uint8_t modeBit;  // in 0x13: set for the automatic mode
    uint8_t modeSet;  // bits of 0x13 set when entering the automatic mode
    uint8_t onOffBit; // in 0x14: the fan's state in switched mode
    Reg autoValue;    // output value of the automatic mode (7 bits)
};

struct IteMap {
    TempSensor temps[3];
    IteFan fans[3];
    VoltSensor volts[9];
    ScaleSelector selectors[8];
    int switched;     // mode code: mode bit clear
    int automatic;    // mode code: mode bit set
    int polarityHigh; // bit 7 of 0x14 set
    int polarityLow;  // bit 7 of 0x14 clear
};

constexpr Reg kIteDivisors = 0x0B;
constexpr Reg kIteModes = 0x13;
constexpr Reg kIteOnOff = 0x14;
constexpr uint8_t kItePolarity = 0x80;

constexpr IteMap MakeIteMap(int chip) {
    return IteMap{
        {{SensorId(chip, 0x01), 0x29, kNoReg},
         {SensorId(chip, 0x02), 0x2A, kNoReg},
         {SensorId(chip, 0x03), 0x2B, kNoReg}},
        {{SensorId(chip, 0x04), 0x0D, {kIteDivisors, 0, 3}, false, 0x01, 0x11, 0x01, 0x15},
         {SensorId(chip, 0x05), 0x0E, {kIteDivisors, 3, 3}, false, 0x02, 0x22, 0x02, 0x16},
         {SensorId(chip, 0x06), 0x0F, {kIteDivisors, 6, 1}, true, 0x04, 0x44, 0x04, 0x17}},
        // Voltages 1-9 in 0x20-0x28; only the ninth (the battery) has a
        // reading of its own, the others are read through a selector.
        {{SensorId(chip, 0x07), 0x20, FirstStep::None, {}},
         {SensorId(chip, 0x08), 0x21, FirstStep::None, {}},
         {SensorId(chip, 0x09), 0x22, FirstStep::None, {}},
         {SensorId(chip, 0x0A), 0x23, FirstStep::None, {}},
         {SensorId(chip, 0x0B), 0x24, FirstStep::None, {}},
         {SensorId(chip, 0x0C), 0x25, FirstStep::None, {}},
         {SensorId(chip, 0x0D), 0x26, FirstStep::None, {}},
         {SensorId(chip, 0x0E), 0x27, FirstStep::None, {}},
         {SensorId(chip, 0x0F), 0x28, FirstStep::Scaled, Lsb(0.016)}},
        // 16 mV steps behind the divider of each kind of supply; the
        // negative rails are offset from the positive reference.
        {{SensorId(chip, 0x10), Lsb(0.016)},
         {SensorId(chip, 0x11), Lsb(0.016)},
         {SensorId(chip, 0x12), Lsb(0.016)},
         {SensorId(chip, 0x13), Lsb(0.02689075630252101)},
         {SensorId(chip, 0x14), Lsb(0.064)},
         {SensorId(chip, 0x15), {0.016, 6.428566040819406, 1.0}},
         {SensorId(chip, 0x16), {0.016, 12.428527347064723, 1.0}},
         {SensorId(chip, 0x17), Lsb(0.027652955409609402)}},
        SensorId(chip, 0x18),
        SensorId(chip, 0x19),
        SensorId(chip, 0x1A),
        SensorId(chip, 0x1B),
    };
}

constexpr bool ValidIteMap(const IteMap& m, int chip) {
    return ValidTable(m.temps, chip) && ValidTable(m.fans, chip) && ValidTable(m.volts, chip) &&
           ValidTable(m.selectors, chip);
}

// The operations of IHwMonitor on an ITE map.
int IteGetTemperatureC(CSuperIo& io, const IteMap& map, int sensor, double* celsius);
int IteGetFanMode(CSuperIo& io, const IteMap& map, int fan, int* mode, int* polarity);
int IteSetFanMode(CSuperIo& io, const IteMap& map, int fan, int mode, int polarity);
int IteGetFanSpeed(IHwMonitor& chip, int fan, int* rpm);
int IteGetFanCount(CSuperIo& io, const IteMap& map, int fan, uint8_t* count);
int IteSetFanSpeed(CSuperIo& io, const IteMap& map, int fan, uint8_t value);
int IteGetFanDivisor(CSuperIo& io, const IteMap& map, int fan, uint8_t* divisor);
int IteSetFanDivisor(CSuperIo& io, const IteMap& map, int fan, int divisor);
int IteGetVoltage(CSuperIo& io, const IteMap& map, int sensor, double* volts, int selector);

} // namespace hwm

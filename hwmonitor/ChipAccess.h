// Register access and the computations every chip driver shares: reading
// and changing registers and bit fields through the chip's CSuperIo,
// temperatures, voltages with scale selectors, and the fan speed from the
// divisor and the count. Internal to the hardware monitor layer.
//
// Every function here expects its caller to hold the Super I/O bus for the
// whole chip operation. A failed register read counts as 0.
#pragma once

#include "hwaccess/BusLock.h"
#include "hwmonitor/CSuperIo.h"
#include "hwmonitor/HwMonitorTables.h"

#include <cstddef>
#include <cstdint>

class IHwMonitor;

namespace hwm {

uint8_t Read(CSuperIo& io, Reg reg);
void Write(CSuperIo& io, Reg reg, uint8_t value);
// Read, clear the bits of clearMask, set the bits of setMask, write back.
void Modify(CSuperIo& io, Reg reg, uint8_t clearMask, uint8_t setMask);
uint8_t ReadField(CSuperIo& io, const Field& field);
// Changes only the field's bits.
void WriteField(CSuperIo& io, const Field& field, uint8_t value);

// 1 with the reading in *celsius; -1 (output untouched) without a sensor.
int ReadTemperature(CSuperIo& io, const TempSensor* sensor, double* celsius);

// The input's first-step reading, then the scale the selector names (when
// it names one) computed from the same raw value. -1 with the output
// untouched without an input, or when neither step gives a reading.
int ReadVoltage(CSuperIo& io, const VoltSensor* input, const ScaleSelector* selectors,
                size_t selectorCount, int selector, double* volts);
template <size_t N>
int ReadVoltage(CSuperIo& io, const VoltSensor* input, const ScaleSelector (&selectors)[N],
                int selector, double* volts) {
    return ReadVoltage(io, input, selectors, N, selector, volts);
}

// Fan speed through the chip's own GetFanDivisor and GetFanCount, asked in
// the given order; any result other than 1 of either is returned at once.
// Count 0xFF is a stalled fan: -1, or with StoreMinusOne rpm -1 and 1.
// Count 0 is 0 rpm; otherwise 1 350 000 / (count x divisor).
enum class FanOrder { DivisorFirst, CountFirst };
enum class Stall { Fail, StoreMinusOne };
int ComputeFanSpeed(IHwMonitor& chip, int fan, int* rpm, FanOrder order, Stall stall);

// Whole chip operations: take the Super I/O bus (0 when it cannot be
// taken), look the identifier up in the chip's table, read.
template <size_t N>
int GetTemperature(CSuperIo& io, const TempSensor (&sensors)[N], int sensor, double* celsius) {
    if (!celsius) return 0;
    CBusGuard bus(Bus::SuperIo);
    if (!bus) return 0;
    return ReadTemperature(io, FindId(sensors, sensor), celsius);
}

template <size_t N, size_t M>
int GetVoltage(CSuperIo& io, const VoltSensor (&inputs)[N], const ScaleSelector (&selectors)[M],
               int sensor, double* volts, int selector) {
    if (!volts) return 0;
    CBusGuard bus(Bus::SuperIo);
    if (!bus) return 0;
    return ReadVoltage(io, FindId(inputs, sensor), selectors, M, selector, volts);
}

// For chips whose voltages take no scale selector.
template <size_t N>
int GetVoltage(CSuperIo& io, const VoltSensor (&inputs)[N], int sensor, double* volts) {
    if (!volts) return 0;
    CBusGuard bus(Bus::SuperIo);
    if (!bus) return 0;
    return ReadVoltage(io, FindId(inputs, sensor), nullptr, 0, 0, volts);
}

int GetFanSpeed(IHwMonitor& chip, int fan, int* rpm, FanOrder order, Stall stall);

} // namespace hwm

// Register access and the computations every chip driver shares: reading
// and changing registers and bit fields through the chip's CSuperIo,
// temperatures, voltages with scale selectors, and the fan speed from the
// divisor and the count. Internal to the hardware monitor layer.
//
// Every register access happens inside a CChipOperation, which holds the
// Super I/O bus for the whole chip operation and notes failed accesses:
// after the first failure the operation sends nothing more (so a failed
// read never turns into a write of wrong bits), and its result is -1 with
// every output left as it was.
#pragma once

#include "hwaccess/BusLock.h"
#include "hwmonitor/CSuperIo.h"
#include "hwmonitor/HwMonitorTables.h"

#include <cstddef>
#include <cstdint>

class IHwMonitor;

namespace hwm {

// One chip operation. Operations nest on a thread (an operation built from
// others holds the bus once); a failure inside a nested one fails the outer.
class CChipOperation {
public:
    CChipOperation();
    ~CChipOperation();
    CChipOperation(const CChipOperation&) = delete;
    CChipOperation& operator=(const CChipOperation&) = delete;

    // False when the bus could not be taken: the operation must fail (-1).
    explicit operator bool() const { return bus_.Held(); }
    // True once an access of this operation failed.
    bool Failed() const;
    // The operation's result: -1 once an access failed, else r.
    int Result(int r) const { return Failed() ? -1 : r; }

private:
    CBusGuard bus_;
    bool outerFailed_;
};

// Result of an operation whose chip could not be reached.
constexpr int kUnreachable = -1;

// Caller holds a CChipOperation. Once an access failed, reads give 0 and
// send nothing, writes are dropped.
uint8_t Read(CSuperIo& io, Reg reg);
void Write(CSuperIo& io, Reg reg, uint8_t value);
// Read, clear the bits of clearMask, set the bits of setMask, write back.
void Modify(CSuperIo& io, Reg reg, uint8_t clearMask, uint8_t setMask);
uint8_t ReadField(CSuperIo& io, const Field& field);
// Changes only the field's bits.
void WriteField(CSuperIo& io, const Field& field, uint8_t value);
// A register of a logical device (configuration space).
uint8_t ReadLd(CSuperIo& io, uint8_t ldn, uint8_t reg);
void WriteLd(CSuperIo& io, uint8_t ldn, uint8_t reg, uint8_t value);

// 1 with the reading in *celsius; -1 (output untouched) without a sensor
// or after a failed access.
int ReadTemperature(CSuperIo& io, const TempSensor* sensor, double* celsius);

// The input's first-step reading, then the scale the selector names (when
// it names one) computed from the same raw value. -1 with the output
// untouched without an input, when neither step gives a reading, or after
// a failed access.
int ReadVoltage(CSuperIo& io, const VoltSensor* input, const ScaleSelector* selectors,
                size_t selectorCount, int selector, double* volts);
template <size_t N>
int ReadVoltage(CSuperIo& io, const VoltSensor* input, const ScaleSelector (&selectors)[N],
                int selector, double* volts) {
    return ReadVoltage(io, input, selectors, N, selector, volts);
}

// Fan speed through the chip's own GetFanDivisor and GetFanCount, asked in
// the given order (nested operations); any result other than 1 of either is
// returned at once.
// Count 0xFF is a stalled fan: -1, or with StoreMinusOne rpm -1 and 1.
// Count 0 is 0 rpm; otherwise 1 350 000 / (count x divisor).
enum class FanOrder { DivisorFirst, CountFirst };
enum class Stall { Fail, StoreMinusOne };
int ComputeFanSpeed(IHwMonitor& chip, int fan, int* rpm, FanOrder order, Stall stall);

// Whole chip operations: take the Super I/O bus, look the identifier up in
// the chip's table, read.
template <size_t N>
int GetTemperature(CSuperIo& io, const TempSensor (&sensors)[N], int sensor, double* celsius) {
    if (!celsius) return 0;
    CChipOperation op;
    if (!op) return kUnreachable;
    return ReadTemperature(io, FindId(sensors, sensor), celsius);
}

template <size_t N, size_t M>
int GetVoltage(CSuperIo& io, const VoltSensor (&inputs)[N], const ScaleSelector (&selectors)[M],
               int sensor, double* volts, int selector) {
    if (!volts) return 0;
    CChipOperation op;
    if (!op) return kUnreachable;
    return ReadVoltage(io, FindId(inputs, sensor), selectors, M, selector, volts);
}

// For chips whose voltages take no scale selector.
template <size_t N>
int GetVoltage(CSuperIo& io, const VoltSensor (&inputs)[N], int sensor, double* volts) {
    if (!volts) return 0;
    CChipOperation op;
    if (!op) return kUnreachable;
    return ReadVoltage(io, FindId(inputs, sensor), nullptr, 0, 0, volts);
}

int GetFanSpeed(IHwMonitor& chip, int fan, int* rpm, FanOrder order, Stall stall);

} // namespace hwm

// The one interface through which the board object and the smart fan
// workers read temperatures, fan speeds and voltages and drive fans,
// whatever monitor chip the board carries. Sensors, fan modes, output types
// and scale selectors are sensor identifiers: 0x10000 + chip number x 0x100
// + item number (chip numbers 1 W83627HF, 2 W83637HF, 3 W83697HF,
// 4 W83627THF, 5 W83687THF, 6 IT8705F, 7 IT8712F).
//
// Results: 1 success; 0 not supported (a stub, a divisor the chip cannot
// take) or a missing output pointer; -1 an identifier the operation does
// not handle on this chip, a stalled fan, or a chip that could not be
// reached (the Super I/O bus stayed busy, or a port access failed; after
// the first failed access an operation sends nothing more). An output is
// written only when the result is 1, so a failed reading never looks like
// a value.
//
// Each operation holds the Super I/O bus for its whole register sequence,
// so operations of several threads on one chip never interleave.
#pragma once

#include "hwaccess/QuarnHwApi.h"
#include "hwmonitor/CSuperIo.h"

#include <cstdint>

class QUARN_HWA_API IHwMonitor {
public:
    // Constructing any chip object runs the Super I/O detection (done by
    // the first operation that gets the bus when the bus was busy).
    IHwMonitor();

    // Slots 0 to 8, in this order.
    virtual int GetTemperatureC(int sensor, double* celsius) = 0;
    virtual int GetFanMode(int fan, int* mode, int* outputType) = 0;
    virtual int SetFanMode(int fan, int mode, int outputType) = 0;
    virtual int GetFanSpeed(int fan, int* rpm, int* unused) = 0;
    virtual int GetFanCount(int fan, uint8_t* count) = 0;
    virtual int SetFanSpeed(int fan, uint8_t value, int selector) = 0;
    virtual int GetFanDivisor(int fan, uint8_t* divisor) = 0;
    virtual int SetFanDivisor(int fan, int divisor) = 0;
    virtual int GetVoltage(int sensor, double* volts, int scale) = 0;

    // Declared after the nine operations so that their slots stay first;
    // virtual so that deleting a chip object through this interface is
    // well-defined.
    virtual ~IHwMonitor();

    // The object's own Super I/O access (the board object asks it for the
    // chip id).
    CSuperIo& SuperIo() { return m_superIo; }
    const CSuperIo& SuperIo() const { return m_superIo; }

protected:
    CSuperIo m_superIo;
};

// Driver of the Winbond W83627THF monitor block (chip number 4, chip id
// 0x0090): three temperatures, three fans with manual and two chip-driven
// cruise modes and two output types (mirrored, inverted, in logical device
// 0x0B), seven voltages with scale selectors.
#pragma once

#include "hwaccess/QuarnHwApi.h"
#include "hwmonitor/IHwMonitor.h"

class QUARN_HWA_API CWinbond_W83627THF : public IHwMonitor {
public:
    CWinbond_W83627THF();

    int GetTemperatureC(int sensor, double* celsius) override;
    int GetFanMode(int fan, int* mode, int* outputType) override;
    int SetFanMode(int fan, int mode, int outputType) override;
    int GetFanSpeed(int fan, int* rpm, int* unused) override;
    int GetFanCount(int fan, uint8_t* count) override;
    int SetFanSpeed(int fan, uint8_t value, int selector) override;
    int GetFanDivisor(int fan, uint8_t* divisor) override;
    int SetFanDivisor(int fan, int divisor) override;
    int GetVoltage(int sensor, double* volts, int scale) override;

protected:
    // Keeps only bits 4-6 of the beep control register 0x57.
    void DisableAllBeep();
};

// Driver of the Winbond W83637HF monitor block (chip number 2, chip id
// 0x0080): three temperatures, three fans with manual and two chip-driven
// cruise modes (no output type), seven voltages.
#pragma once

#include "hwaccess/QuarnHwApi.h"
#include "hwmonitor/IHwMonitor.h"

class QUARN_HWA_API CWinbond_W83637HF : public IHwMonitor {
public:
    CWinbond_W83637HF();

    int GetTemperatureC(int sensor, double* celsius) override;
    int GetFanMode(int fan, int* mode, int* outputType) override;
    int SetFanMode(int fan, int mode, int outputType) override;
    int GetFanSpeed(int fan, int* rpm, int* unused) override;
    int GetFanCount(int fan, uint8_t* count) override;
    int SetFanSpeed(int fan, uint8_t value, int selector) override;
    int GetFanDivisor(int fan, uint8_t* divisor) override;
    int SetFanDivisor(int fan, int divisor) override;
    int GetVoltage(int sensor, double* volts, int scale) override;
};

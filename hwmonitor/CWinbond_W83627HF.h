// Driver of the Winbond W83627HF monitor block (chip number 1, chip id
// 0x0021): three temperatures, three fans of which two have a duty output,
// nine voltages. No fan modes.
#pragma once

#include "hwaccess/QuarnHwApi.h"
#include "hwmonitor/IHwMonitor.h"

class QUARN_HWA_API CWinbond_W83627HF : public IHwMonitor {
public:
    CWinbond_W83627HF();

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

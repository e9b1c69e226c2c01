// Driver of the Winbond W83687THF monitor block (chip number 5, chip id
// 0x8541): as the W83627THF, with the output type kept only in the mode
// registers and a core voltage offset of 0.7 V.
#pragma once

#include "hwaccess/QuarnHwApi.h"
#include "hwmonitor/IHwMonitor.h"

class QUARN_HWA_API CWinbond_W83687THF : public IHwMonitor {
public:
    CWinbond_W83687THF();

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

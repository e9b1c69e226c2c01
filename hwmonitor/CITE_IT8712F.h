// Driver of the ITE IT8712F monitor block (chip number 7, chip id 0x8712):
// the same as the IT8705F under its own identifiers (0x107xx).
#pragma once

#include "hwaccess/QuarnHwApi.h"
#include "hwmonitor/IHwMonitor.h"

class QUARN_HWA_API CITE_IT8712F : public IHwMonitor {
public:
    CITE_IT8712F();

    int GetTemperatureC(int sensor, double* celsius) override;
    int GetFanMode(int fan, int* mode, int* polarity) override;
    int SetFanMode(int fan, int mode, int polarity) override;
    int GetFanSpeed(int fan, int* rpm, int* unused) override;
    int GetFanCount(int fan, uint8_t* count) override;
    int SetFanSpeed(int fan, uint8_t value, int selector) override;
    int GetFanDivisor(int fan, uint8_t* divisor) override;
    int SetFanDivisor(int fan, int divisor) override;
    int GetVoltage(int sensor, double* volts, int scale) override;
};

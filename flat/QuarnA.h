// The flat function library: standard-call functions with 8-bit texts over
// one process-wide motherboard object, processor object and
// operating-system information object. Indexes are 16-bit and 1-based.
// Text results are written only when they fit the caller's buffer with
// their NUL (length counts characters); a label buffer receives at most 15
// characters and a NUL and must hold 20.
#pragma once

#include "environment/FanStepTable.h"

#include <cstdint>

#if defined(_WIN32)
#define QUARN_STDCALL __stdcall
#if defined(QUARN_BUILD_FLAT)
#define QUARN_FLAT_API __declspec(dllexport)
#else
#define QUARN_FLAT_API __declspec(dllimport)
#endif
#else
#define QUARN_STDCALL
#define QUARN_FLAT_API __attribute__((visibility("default")))
#endif

extern "C" {

// Library
QUARN_FLAT_API int16_t QUARN_STDCALL veLibInfoIsDriverReady();
QUARN_FLAT_API int32_t QUARN_STDCALL veLibInfoGetLibVersion(char* buffer, int32_t length);

// Board identity and chips
QUARN_FLAT_API int32_t QUARN_STDCALL veMbInfoGetMotherboardModelName(char* buffer, int32_t length);
QUARN_FLAT_API int32_t QUARN_STDCALL veMbInfoGetMotherboardModelVersion(char* buffer,
                                                                        int32_t length);
QUARN_FLAT_API int32_t QUARN_STDCALL veMbInfoGetMotherboardModelDate(char* buffer, int32_t length);
QUARN_FLAT_API int32_t QUARN_STDCALL veMbInfoIsVeltoModel();
QUARN_FLAT_API int32_t QUARN_STDCALL veMbInfoGetFanHwMonitorChip();
QUARN_FLAT_API int32_t QUARN_STDCALL veMbInfoGetTemperatureHwMonitorChip();
QUARN_FLAT_API int32_t QUARN_STDCALL veMbInfoGetVoltageHwMonitorChip();

// Readings and fans
QUARN_FLAT_API int32_t QUARN_STDCALL veHwMonGetFanSpeed(int16_t fan, char* label);
// count readings of a fan in a row (1 to 64), each as veHwMonGetFanSpeed
// gives it, stored in speeds, within one hold of the bus (the system-wide
// lock is taken once, not once a reading). Returns count, or 0 with nothing
// stored for a bad fan index, a null buffer or a count out of range.
QUARN_FLAT_API int32_t QUARN_STDCALL veHwMonGetFanSpeeds(int16_t fan, int32_t* speeds,
                                                          int32_t count);
QUARN_FLAT_API double QUARN_STDCALL veHwMonGetTemperatureC(int16_t index, char* label);
QUARN_FLAT_API double QUARN_STDCALL veHwMonGetTemperatureF(int16_t index, char* label);
QUARN_FLAT_API double QUARN_STDCALL veHwMonGetVoltage(int16_t index, char* label);
QUARN_FLAT_API int16_t QUARN_STDCALL veHwMonIsFanControllable(int16_t fan);
QUARN_FLAT_API int16_t QUARN_STDCALL veHwMonIsFanControllableIni(int16_t fan);
// 1 when the duty was sent; a duty beyond the chip's full scale is refused.
QUARN_FLAT_API int16_t QUARN_STDCALL veHwMonSetFanSpeed(int16_t fan, int16_t duty);
// The fan chip's full scale: 255 (Winbond), 127 (ITE), 0 without a chip.
QUARN_FLAT_API int16_t QUARN_STDCALL veHwMonGetMaxDuty();
QUARN_FLAT_API int32_t QUARN_STDCALL veHwMonGetFanMode(int16_t fan);
QUARN_FLAT_API int16_t QUARN_STDCALL veHwMonSetFanMode(int16_t fan, int32_t mode);
// Every fan back in the mode the board record gives it, as at the library's
// start (for a chip that the firmware reset at a resume); 1 when done.
QUARN_FLAT_API int16_t QUARN_STDCALL veHwMonRestoreFanModes();
QUARN_FLAT_API int16_t QUARN_STDCALL veHwMonFanSmartModeEnter(
    int16_t fan, int16_t temperature, double minimum, double maximum, int16_t level,
    const _FANSTEPTABLE_* table, int16_t initialStep, int16_t interval);
QUARN_FLAT_API int16_t QUARN_STDCALL veHwMonFanSmartModeExit(int16_t fan);

// Processor
QUARN_FLAT_API double QUARN_STDCALL veCpuGetCpuRealSpeed();
QUARN_FLAT_API int32_t QUARN_STDCALL veCpuGetCpuString(char* buffer, int32_t length);
QUARN_FLAT_API int32_t QUARN_STDCALL veCpuGetCpuCodeName(char* buffer, int32_t length);
QUARN_FLAT_API int32_t QUARN_STDCALL veCpuGetCpuBrandName(char* buffer, int32_t length);
QUARN_FLAT_API double QUARN_STDCALL veCpuGetCpuD4Voltage();
QUARN_FLAT_API int32_t QUARN_STDCALL veCpuGetCpuUsage();

// Operating system
QUARN_FLAT_API int32_t QUARN_STDCALL veOsInfoGetLoginUser(char* buffer, int32_t length);
QUARN_FLAT_API int32_t QUARN_STDCALL veOsInfoGetPlatformStr(char* buffer, int32_t length);
QUARN_FLAT_API int32_t QUARN_STDCALL veOsInfoGetPlatformVerStr(char* buffer, int32_t length);
QUARN_FLAT_API int32_t QUARN_STDCALL veOsInfoGetLanguageStr(char* buffer, int32_t length);
QUARN_FLAT_API int16_t QUARN_STDCALL veOsInfoIsNT();

// Chipset
QUARN_FLAT_API int32_t QUARN_STDCALL veChipsetGetVendor();
QUARN_FLAT_API int32_t QUARN_STDCALL veChipsetGetSBType();
QUARN_FLAT_API int32_t QUARN_STDCALL veChipsetGetIDString(char* buffer, int32_t length);
QUARN_FLAT_API int32_t QUARN_STDCALL veChipsetGetGpioBaseAddr();
QUARN_FLAT_API int32_t QUARN_STDCALL veChipsetGetAcpiBaseAddr();
QUARN_FLAT_API int32_t QUARN_STDCALL veChipsetGetSmbusBaseAddr(int16_t bank);

// SMBus (controller 1) and PCI configuration space
QUARN_FLAT_API int16_t QUARN_STDCALL veSmBusReadByte(uint8_t address, uint8_t command,
                                                     uint8_t* value);
QUARN_FLAT_API int16_t QUARN_STDCALL veSmBusWriteByte(uint8_t address, uint8_t command,
                                                      uint8_t value);
QUARN_FLAT_API int16_t QUARN_STDCALL vePciReadConfigDword(uint8_t bus, uint8_t device,
                                                          uint8_t function, uint8_t reg,
                                                          uint32_t* value);
QUARN_FLAT_API int16_t QUARN_STDCALL vePciWriteConfigDword(uint8_t bus, uint8_t device,
                                                           uint8_t function, uint8_t reg,
                                                           uint32_t value);

} // extern "C"

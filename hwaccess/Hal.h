// The hardware access functions: I/O ports, physical memory, PCI
// configuration space and MSRs, plus GetDriverHandle. Each returns 1 on
// success and 0 on failure; Get functions leave 0 in their output on
// failure (the Array forms leave the buffer as it was).
#pragma once

#include "hwaccess/QuarnHwApi.h"

#include <cstdint>

// An operating-system handle (HANDLE on Windows).
typedef void* QHANDLE;
#define QUARN_INVALID_HANDLE (reinterpret_cast<QHANDLE>(static_cast<intptr_t>(-1)))

extern "C" {

// Opens the driver device (NT line) and returns its handle, which belongs to
// the caller; QUARN_INVALID_HANDLE when no driver is there. On Windows 9x
// returns null. With a simulated board selected the handle stands for it.
QUARN_HWA_API QHANDLE GetDriverHandle(void);

QUARN_HWA_API int HalGetIoPortValByte(uint16_t port, uint8_t* value);
QUARN_HWA_API int HalGetIoPortValWord(uint16_t port, uint16_t* value);
QUARN_HWA_API int HalGetIoPortValDword(uint16_t port, uint32_t* value);
QUARN_HWA_API int HalSetIoPortValByte(uint16_t port, uint8_t value);
QUARN_HWA_API int HalSetIoPortValWord(uint16_t port, uint16_t value);
QUARN_HWA_API int HalSetIoPortValDword(uint16_t port, uint32_t value);
// Byte i from port first + i; stops at the first failure.
QUARN_HWA_API int HalGetIoPortValArray(uint16_t first, uint8_t* buffer, uint16_t count);
QUARN_HWA_API int HalSetIoPortValArray(uint16_t first, const uint8_t* data, uint16_t count);

QUARN_HWA_API int HalGetMemoryValByte(uint32_t address, uint8_t* value);
QUARN_HWA_API int HalGetMemoryValWord(uint32_t address, uint16_t* value);
QUARN_HWA_API int HalGetMemoryValDword(uint32_t address, uint32_t* value);
QUARN_HWA_API int HalSetMemoryValByte(uint32_t address, uint8_t value);
QUARN_HWA_API int HalSetMemoryValWord(uint32_t address, uint16_t value);
QUARN_HWA_API int HalSetMemoryValDword(uint32_t address, uint32_t value);
QUARN_HWA_API int HalGetMemoryValArray(uint32_t address, uint8_t* buffer, uint32_t count);
QUARN_HWA_API int HalSetMemoryValArray(uint32_t address, const uint8_t* data, uint32_t count);

// PCI configuration mechanism 1. Register numbers wrap at 8 bits.
QUARN_HWA_API int HalGetPciConfigurationValByte(uint8_t* value, uint8_t device, uint8_t function,
                                                uint8_t reg, uint8_t bus);
QUARN_HWA_API int HalGetPciConfigurationValWord(uint16_t* value, uint8_t device,
                                                uint8_t function, uint8_t reg, uint8_t bus);
QUARN_HWA_API int HalGetPciConfigurationValDword(uint32_t* value, uint8_t device,
                                                 uint8_t function, uint8_t reg, uint8_t bus);
QUARN_HWA_API int HalGetPciConfigurationValArray(uint8_t* buffer, uint8_t count, uint8_t device,
                                                 uint8_t function, uint8_t reg, uint8_t bus);
QUARN_HWA_API int HalSetPciConfigurationValByte(uint8_t value, uint8_t device, uint8_t function,
                                                uint8_t reg, uint8_t bus);
QUARN_HWA_API int HalSetPciConfigurationValWord(uint16_t value, uint8_t device, uint8_t function,
                                                uint8_t reg, uint8_t bus);
QUARN_HWA_API int HalSetPciConfigurationValDword(uint32_t value, uint8_t device,
                                                 uint8_t function, uint8_t reg, uint8_t bus);
QUARN_HWA_API int HalSetPciConfigurationValArray(const uint8_t* data, uint8_t count,
                                                 uint8_t device, uint8_t function, uint8_t reg,
                                                 uint8_t bus);

QUARN_HWA_API int HalGetCpuMSR(uint32_t index, uint32_t* low, uint32_t* high);
QUARN_HWA_API int HalSetCpuMSR(uint32_t index, uint32_t low, uint32_t high);

} // extern "C"

// Internal twins of the PCI functions for the chipset and SMBus classes:
// the same behaviour without the ready test (the port functions below them
// still make it), bus, device and function as 16 bits.
int GetPciConfigurationValByte(uint8_t* value, uint16_t device, uint16_t function, uint8_t reg,
                               uint16_t bus);
int GetPciConfigurationValWord(uint16_t* value, uint16_t device, uint16_t function, uint8_t reg,
                               uint16_t bus);
int GetPciConfigurationValDword(uint32_t* value, uint16_t device, uint16_t function, uint8_t reg,
                                uint16_t bus);
int SetPciConfigurationValByte(uint8_t value, uint16_t device, uint16_t function, uint8_t reg,
                               uint16_t bus);
int SetPciConfigurationValWord(uint16_t value, uint16_t device, uint16_t function, uint8_t reg,
                               uint16_t bus);
int SetPciConfigurationValDword(uint32_t value, uint16_t device, uint16_t function, uint8_t reg,
                                uint16_t bus);

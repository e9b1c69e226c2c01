// Finds the board's Super I/O chip at 0x2E or 0x4E, identifies it, finds
// the address port of its hardware monitor block, and gives byte access to
// logical-device configuration registers and to banked monitor registers.
// Every chip driver holds one. Each of its sequences (enter, select,
// access, exit; bank, address, data) holds the Super I/O bus lock; a chip
// operation made of several holds it once around all of them.
#pragma once

#include "hwaccess/QuarnHwApi.h"

#include <cstdint>

class QUARN_HWA_API CSuperIo {
public:
    static constexpr uint16_t kVendorWinbond = 0x5CA3;
    static constexpr uint16_t kVendorIte = 0x0090;
    static constexpr uint16_t kNone = 0xFFFF;

    CSuperIo();
    virtual ~CSuperIo();

    uint16_t GetChipId() const { return m_chipId; }
    uint16_t GetVendorId() const { return m_vendorId; }
    CSuperIo* Me() { return this; }
    uint8_t GetConfigPort() const { return m_configPort; }
    uint16_t GetHwMonitorPort() const { return m_hwMonitorPort; }

    int ReadByteLD(uint8_t reg, uint8_t* value, uint32_t logicalDevice);
    int WriteByteLD(uint8_t reg, uint8_t value, uint32_t logicalDevice);
    int ReadByteHM(uint8_t reg, uint8_t* value, uint32_t bank);
    int WriteByteHM(uint8_t reg, uint8_t value, uint32_t bank);

protected:
    int SelectLDN(uint32_t logicalDevice);
    int SelectBank(uint32_t bank);
    int EnterExtensionFunctionMode();
    int ExitExtensionFunctionMode();
    int Detection();
    void GetHwMonitorBaseAddr();

private:
    uint8_t m_configPort;
    uint16_t m_hwMonitorPort;
    uint16_t m_vendorId;
    uint16_t m_chipId;
};

// Identifies the board's south bridge (LPC bridge) from a fixed table of
// Intel, VIA, SiS and nVidia parts, reads the I/O bases of its GPIO,
// power-management and SMBus blocks, and gives register access to the
// power-management and GPIO blocks plus per-vendor switching of one GPIO
// line. CSmBus builds on it; the motherboard object reads its
// identification and bases.
#pragma once

#include "hwaccess/QuarnHwApi.h"

#include <cstdint>

class QUARN_HWA_API CChipset {
public:
    static constexpr int kNameSize = 64;

    CChipset();
    ~CChipset();

    uint16_t GetGpioBaseAddr() const { return m_gpioBase; }
    uint16_t GetAcpiBaseAddr() const { return m_acpiBase; }
    // Base 1 when which is 1, base 2 for any other value.
    uint16_t GetSmbusBaseAddr(int which) const { return which == 1 ? m_smbusBase1 : m_smbusBase2; }
    uint16_t GetVendorID() const { return m_vendorId; }
    uint16_t GetLpcDeviceID() const { return m_deviceId; }
    // The row of the south-bridge table, 20 when none was identified.
    int GetLpcDevice() const { return m_southBridgeCode; }
    // 1 when identification and every base address were read.
    int IsValid() const { return m_valid; }
    // Copies the name into a buffer of at least kNameSize characters; 0 for
    // a null buffer.
    int GetIDString(char* name) const;

    // One port access of the width at ACPI base + offset.
    int GetPmIoValByte(uint8_t offset, uint8_t* value);
    int GetPmIoValWord(uint8_t offset, uint16_t* value);
    int GetPmIoValDword(uint8_t offset, uint32_t* value);
    int SetPmIoValByte(uint8_t offset, uint8_t value);
    int SetPmIoValWord(uint8_t offset, uint16_t value);
    int SetPmIoValDword(uint8_t offset, uint32_t value);

    // Byte accesses at GPIO base + offset; the wide forms are successive
    // byte accesses, lowest byte first, and stop at the first failure.
    int GetGPIOValByte(uint8_t offset, uint8_t* value);
    int GetGPIOValWord(uint8_t offset, uint16_t* value);
    int GetGPIOValDword(uint8_t offset, uint32_t* value);
    int SetGPIOValByte(uint8_t offset, uint8_t value);
    int SetGPIOValWord(uint8_t offset, uint16_t value);
    int SetGPIOValDword(uint8_t offset, uint32_t value);

    // Switch one GPIO line in the bridge vendor's way: 1 / 0. IsGPIOEnable
    // gives 1 or 0 for the line's state and -1 for a bridge without GPIO
    // switching or a failed access.
    int EnableGPIO(int line);
    int DisableGPIO(int line);
    int IsGPIOEnable(int line);

    // Bit 0 of configuration byte 0x4C of device 30: 0 or 1, -1 on failure.
    int IsNvidiaOndieVgaUse();

protected:
    int GetID();
    int getGpioBaseAddr();
    int getAcpiBaseAddr();
    int getSmbusBaseAddr();

    int EnableGPIO_Intel(int line);
    int DisableGPIO_Intel(int line);
    int IsGPIOEnable_Intel(int line);
    int EnableGPIO_SiS(int line);
    int DisableGPIO_SiS(int line);
    int IsGPIOEnable_SiS(int line);
    int EnableGPIO_nVidia(int line);
    int DisableGPIO_nVidia(int line);
    int IsGPIOEnable_nVidia(int line);

private:
    int SetGPIOBit_Intel(int line, bool set);
    int SetGPIOLine_SiS(int line, bool enable);
    int ReleaseGPIOLine_SiS(uint8_t mask);
    int SetGPIOLine_nVidia(int line, uint8_t keep, uint8_t set);

    int m_valid;
    int m_southBridgeCode;
    uint16_t m_gpioBase;
    uint16_t m_acpiBase;
    uint16_t m_smbusBase1;
    uint16_t m_smbusBase2;
    uint16_t m_vendorId;
    uint16_t m_deviceId;
    char m_name[kNameSize];
};

// Finds the board's Super I/O chip at 0x2E or 0x4E, identifies it, finds
// the address port of its hardware monitor block, and gives byte access to
// logical-device configuration registers and to banked monitor registers.
// Every chip driver holds one. Each of its sequences (enter, select,
// access, exit; bank, address, data) holds the Super I/O bus lock; a chip
// operation made of several holds it once around all of them.
//
// While the bus is held, the bank a Winbond chip's bank register was set to
// is known: a bank select of the same bank on the same chip (by any
// CSuperIo of that chip, since the bank belongs to the chip) is skipped.
// The knowledge belongs to the hold: the outermost release forgets it, and
// so does any other write to the bank register.
#pragma once

#include "hwaccess/QuarnHwApi.h"

#include <cstdint>

class QUARN_HWA_API CSuperIo {
public:
    static constexpr uint16_t kVendorWinbond = 0x5CA3;
    static constexpr uint16_t kVendorIte = 0x0090;
    static constexpr uint16_t kNone = 0xFFFF;

    // A chip driver's set-up of the chip (1 done, 0 not done).
    using SetUp = int (*)(CSuperIo& io);

    CSuperIo();
    virtual ~CSuperIo();

    // The chip's identity. Detection that could not get the bus (or whose
    // port accesses failed) is tried again at the next operation; the non-
    // const form tries it again at once.
    uint16_t GetChipId() const { return m_chipId; }
    uint16_t GetChipId();
    uint16_t GetVendorId() const { return m_vendorId; }
    CSuperIo* Me() { return this; }
    uint8_t GetConfigPort() const { return m_configPort; }
    // 0xFFFF while the base address is unknown; every monitor operation
    // fails then, without a port access.
    uint16_t GetHwMonitorPort() const { return m_hwMonitorPort; }

    int ReadByteLD(uint8_t reg, uint8_t* value, uint32_t logicalDevice);
    int WriteByteLD(uint8_t reg, uint8_t value, uint32_t logicalDevice);
    int ReadByteHM(uint8_t reg, uint8_t* value, uint32_t bank);
    int WriteByteHM(uint8_t reg, uint8_t value, uint32_t bank);

    // Runs the set-up now when the bus can be taken; otherwise (or when it
    // fails) the first monitor operation that gets the bus runs it first,
    // and fails when it fails. Never skipped silently.
    void SetUpWhenReachable(SetUp setUp);
    bool SetUpPending() const { return m_setUp != nullptr; }

protected:
    int SelectLDN(uint32_t logicalDevice);
    int SelectBank(uint32_t bank);
    int EnterExtensionFunctionMode();
    int ExitExtensionFunctionMode();
    int Detection();
    void GetHwMonitorBaseAddr();

private:
    // With the bus held: detection, the base address and a pending set-up,
    // each done once it succeeded. False when the operation must fail.
    bool Prepare(bool needMonitor);

    uint8_t m_configPort;
    uint16_t m_hwMonitorPort;
    uint16_t m_vendorId;
    uint16_t m_chipId;
    bool m_detected = false;
    bool m_baseKnown = false;
    bool m_inSetUp = false;
    SetUp m_setUp = nullptr;
};

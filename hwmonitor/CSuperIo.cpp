#include "hwmonitor/CSuperIo.h"

#include "hwaccess/BusLock.h"
#include "hwaccess/Hal.h"

namespace {

struct WinbondId {
    uint8_t reg20;
    uint16_t chipId;
};
// Register 0x20 of a Winbond part against the chip id it is known by; note
// that the id is not the register value.
constexpr WinbondId kWinbondIds[] = {
    {0x52, 0x0021}, // W83627HF
    {0x60, 0x0060}, // W83697HF
    {0x70, 0x0080}, // W83637HF
    {0x82, 0x0090}, // W83627THF
    {0x85, 0x8541}, // W83687THF
};
constexpr uint16_t kIteIds[] = {0x8705, 0x8712};

constexpr uint8_t kProbePorts[] = {0x2E, 0x4E};

constexpr uint8_t kWinbondMonitorLdn = 0x0B;
constexpr uint8_t kIteMonitorLdn = 0x04;

// The ITE enter key ends with 0x55 at 0x2E and with 0xAA at 0x4E.
uint8_t IteLastKey(uint8_t port) { return port == 0x2E ? 0x55 : 0xAA; }

int WriteIteKey(uint8_t port) {
    return HalSetIoPortValByte(port, 0x87) && HalSetIoPortValByte(port, 0x01) &&
           HalSetIoPortValByte(port, 0x55) && HalSetIoPortValByte(port, IteLastKey(port));
}

// Leaves ITE configuration mode: register 0x02 bit 1.
int IteExit(uint8_t port) {
    uint8_t v = 0;
    return HalSetIoPortValByte(port, 0x02) && HalGetIoPortValByte(port + 1, &v) &&
           HalSetIoPortValByte(port + 1, v | 0x02);
}

} // namespace

CSuperIo::CSuperIo()
    : m_configPort(0xFF), m_hwMonitorPort(0xFFFF), m_vendorId(kNone), m_chipId(kNone) {
    Detection();
    GetHwMonitorBaseAddr();
}

CSuperIo::~CSuperIo() = default;

int CSuperIo::Detection() {
    CBusGuard bus(Bus::SuperIo);
    if (!bus)
        return 0;
    for (uint8_t port : kProbePorts) {
        uint8_t id = 0;
        if (!HalSetIoPortValByte(port, 0x87) || !HalSetIoPortValByte(port, 0x87) ||
            !HalSetIoPortValByte(port, 0x20) || !HalGetIoPortValByte(port + 1, &id) ||
            !HalSetIoPortValByte(port, 0xAA))
            return 0;
        for (const WinbondId& w : kWinbondIds) {
            if (w.reg20 == id) {
                m_configPort = port;
                m_vendorId = kVendorWinbond;
                m_chipId = w.chipId;
                return 1;
            }
        }
    }
    for (uint8_t port : kProbePorts) {
        uint8_t high = 0, low = 0;
        if (!WriteIteKey(port) || !HalSetIoPortValByte(port, 0x20) ||
            !HalGetIoPortValByte(port + 1, &high) || !HalSetIoPortValByte(port, 0x21) ||
            !HalGetIoPortValByte(port + 1, &low) || !IteExit(port))
            return 0;
        const uint16_t id = static_cast<uint16_t>(high << 8 | low);
        for (uint16_t ite : kIteIds) {
            if (ite == id) {
                m_configPort = port;
                m_vendorId = kVendorIte;
                m_chipId = id;
                return 1;
            }
        }
    }
    m_configPort = 0xFF;
    m_vendorId = kNone;
    m_chipId = kNone;
    return 1;
}

void CSuperIo::GetHwMonitorBaseAddr() {
    m_hwMonitorPort = 0xFFFF;
    uint32_t ldn;
    if (m_vendorId == kVendorWinbond)
        ldn = kWinbondMonitorLdn;
    else if (m_vendorId == kVendorIte)
        ldn = kIteMonitorLdn;
    else
        return;
    uint8_t high = 0;
    if (!ReadByteLD(0x60, &high, ldn))
        return;
    m_hwMonitorPort = static_cast<uint16_t>(high << 8);
    uint8_t low = 0;
    if (!ReadByteLD(0x61, &low, ldn))
        return;
    m_hwMonitorPort = static_cast<uint16_t>(m_hwMonitorPort | (low + 5));
}

int CSuperIo::EnterExtensionFunctionMode() {
    if (m_vendorId == kVendorWinbond)
        return HalSetIoPortValByte(m_configPort, 0x87) && HalSetIoPortValByte(m_configPort, 0x87);
    if (m_vendorId == kVendorIte)
        return WriteIteKey(m_configPort);
    return 0;
}

int CSuperIo::ExitExtensionFunctionMode() {
    if (m_vendorId == kVendorWinbond)
        return HalSetIoPortValByte(m_configPort, 0xAA);
    if (m_vendorId == kVendorIte)
        return IteExit(m_configPort);
    return 0;
}

int CSuperIo::SelectLDN(uint32_t logicalDevice) {
    if (m_vendorId != kVendorWinbond && m_vendorId != kVendorIte)
        return 1;
    return HalSetIoPortValByte(m_configPort, 0x07) &&
           HalSetIoPortValByte(m_configPort + 1, static_cast<uint8_t>(logicalDevice));
}

int CSuperIo::SelectBank(uint32_t bank) {
    if (m_vendorId == kVendorIte)
        return 1;
    if (m_vendorId != kVendorWinbond)
        return 0;
    // Only bit 4 of the old bank register survives the switch.
    uint8_t old = 0;
    return HalSetIoPortValByte(m_hwMonitorPort, 0x4E) &&
           HalGetIoPortValByte(m_hwMonitorPort + 1, &old) &&
           HalSetIoPortValByte(m_hwMonitorPort + 1,
                               static_cast<uint8_t>(bank | (old & 0x10)));
}

int CSuperIo::ReadByteLD(uint8_t reg, uint8_t* value, uint32_t logicalDevice) {
    CBusGuard bus(Bus::SuperIo);
    return bus && EnterExtensionFunctionMode() && SelectLDN(logicalDevice) &&
           HalSetIoPortValByte(m_configPort, reg) &&
           HalGetIoPortValByte(m_configPort + 1, value) && ExitExtensionFunctionMode();
}

int CSuperIo::WriteByteLD(uint8_t reg, uint8_t value, uint32_t logicalDevice) {
    CBusGuard bus(Bus::SuperIo);
    return bus && EnterExtensionFunctionMode() && SelectLDN(logicalDevice) &&
           HalSetIoPortValByte(m_configPort, reg) &&
           HalSetIoPortValByte(m_configPort + 1, value) && ExitExtensionFunctionMode();
}

int CSuperIo::ReadByteHM(uint8_t reg, uint8_t* value, uint32_t bank) {
    CBusGuard bus(Bus::SuperIo);
    return bus && SelectBank(bank) && HalSetIoPortValByte(m_hwMonitorPort, reg) &&
           HalGetIoPortValByte(m_hwMonitorPort + 1, value);
}

int CSuperIo::WriteByteHM(uint8_t reg, uint8_t value, uint32_t bank) {
    CBusGuard bus(Bus::SuperIo);
    return bus && SelectBank(bank) && HalSetIoPortValByte(m_hwMonitorPort, reg) &&
           HalSetIoPortValByte(m_hwMonitorPort + 1, value);
}

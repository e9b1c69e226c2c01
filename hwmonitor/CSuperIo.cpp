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

constexpr uint8_t kBankSelect = 0x4E;

// What this thread's present hold of the bus wrote to bank registers: the
// chip (its address port) and the value. Entries of another hold are
// stale. A handful of chips at most sit on one board.
struct KnownBank {
    uint64_t hold;
    uint16_t port;
    uint8_t value;
};
thread_local KnownBank t_banks[4] = {};

KnownBank* FindBank(uint64_t hold, uint16_t port) {
    for (KnownBank& k : t_banks)
        if (k.hold == hold && k.port == port) return &k;
    return nullptr;
}

void NoteBank(uint64_t hold, uint16_t port, uint8_t value) {
    KnownBank* slot = FindBank(hold, port);
    for (KnownBank& k : t_banks)
        if (!slot && k.hold != hold) slot = &k;
    if (!slot) slot = &t_banks[0];
    *slot = KnownBank{hold, port, value};
}

void ForgetBank(uint16_t port) {
    for (KnownBank& k : t_banks)
        if (k.port == port) k.hold = 0;
}

} // namespace

CSuperIo::CSuperIo()
    : m_configPort(0xFF), m_hwMonitorPort(0xFFFF), m_vendorId(kNone), m_chipId(kNone) {
    CBusGuard bus(Bus::SuperIo);
    if (bus) Prepare(true);
}

uint16_t CSuperIo::GetChipId() {
    if (!m_detected) {
        CBusGuard bus(Bus::SuperIo);
        if (bus) Prepare(false);
    }
    return m_chipId;
}

bool CSuperIo::Prepare(bool needMonitor) {
    if (!m_detected) {
        if (!Detection()) return false;
        m_detected = true;
    }
    if (!needMonitor) return true;
    if (!m_baseKnown) {
        GetHwMonitorBaseAddr();
        if (!m_baseKnown) return false;
    }
    if (m_setUp && !m_inSetUp) {
        const SetUp setUp = m_setUp;
        m_inSetUp = true;
        const int done = setUp(*this);
        m_inSetUp = false;
        if (!done) return false;
        m_setUp = nullptr;
    }
    return true;
}

void CSuperIo::SetUpWhenReachable(SetUp setUp) {
    m_setUp = setUp;
    CBusGuard bus(Bus::SuperIo);
    if (bus) Prepare(true);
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
    m_baseKnown = false;
    uint32_t ldn;
    if (m_vendorId == kVendorWinbond)
        ldn = kWinbondMonitorLdn;
    else if (m_vendorId == kVendorIte)
        ldn = kIteMonitorLdn;
    else
        return;
    // Both halves or nothing: half an address would send the monitor's
    // accesses to some other device's ports.
    uint8_t high = 0, low = 0;
    if (!ReadByteLD(0x60, &high, ldn) || !ReadByteLD(0x61, &low, ldn))
        return;
    m_hwMonitorPort = static_cast<uint16_t>(high << 8 | (low + 5));
    m_baseKnown = true;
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
    // Only bit 4 of the old bank register survives the switch. A register
    // this hold set already needs no second read-modify-write.
    const uint64_t hold = CBusGuard::HoldId(Bus::SuperIo);
    if (const KnownBank* k = hold ? FindBank(hold, m_hwMonitorPort) : nullptr)
        if (static_cast<uint8_t>(bank | (k->value & 0x10)) == k->value) return 1;
    ForgetBank(m_hwMonitorPort);
    uint8_t old = 0;
    if (!HalSetIoPortValByte(m_hwMonitorPort, kBankSelect) ||
        !HalGetIoPortValByte(m_hwMonitorPort + 1, &old))
        return 0;
    const uint8_t next = static_cast<uint8_t>(bank | (old & 0x10));
    if (!HalSetIoPortValByte(m_hwMonitorPort + 1, next)) return 0;
    if (hold) NoteBank(hold, m_hwMonitorPort, next);
    return 1;
}

int CSuperIo::ReadByteLD(uint8_t reg, uint8_t* value, uint32_t logicalDevice) {
    CBusGuard bus(Bus::SuperIo);
    return bus && Prepare(false) && EnterExtensionFunctionMode() && SelectLDN(logicalDevice) &&
           HalSetIoPortValByte(m_configPort, reg) &&
           HalGetIoPortValByte(m_configPort + 1, value) && ExitExtensionFunctionMode();
}

int CSuperIo::WriteByteLD(uint8_t reg, uint8_t value, uint32_t logicalDevice) {
    CBusGuard bus(Bus::SuperIo);
    return bus && Prepare(false) && EnterExtensionFunctionMode() && SelectLDN(logicalDevice) &&
           HalSetIoPortValByte(m_configPort, reg) &&
           HalSetIoPortValByte(m_configPort + 1, value) && ExitExtensionFunctionMode();
}

int CSuperIo::ReadByteHM(uint8_t reg, uint8_t* value, uint32_t bank) {
    CBusGuard bus(Bus::SuperIo);
    return bus && Prepare(true) && SelectBank(bank) && HalSetIoPortValByte(m_hwMonitorPort, reg) &&
           HalGetIoPortValByte(m_hwMonitorPort + 1, value);
}

int CSuperIo::WriteByteHM(uint8_t reg, uint8_t value, uint32_t bank) {
    CBusGuard bus(Bus::SuperIo);
    if (!bus || !Prepare(true) || !SelectBank(bank)) return 0;
    // A write to the bank register itself: what the hold knew is gone.
    if (reg == kBankSelect && m_vendorId == kVendorWinbond) ForgetBank(m_hwMonitorPort);
    return HalSetIoPortValByte(m_hwMonitorPort, reg) &&
           HalSetIoPortValByte(m_hwMonitorPort + 1, value);
}

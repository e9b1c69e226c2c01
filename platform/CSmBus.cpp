#include "platform/CSmBus.h"

#include "hwaccess/BusLock.h"

#include "hwaccess/Hal.h"
#include "os/Os.h"
#include "platform/SouthBridgeTable.h"

namespace {

constexpr uint16_t kDelayPort = 0xEB;

// Intel (ICH) and VIA host controllers share one register layout.
namespace piix {
constexpr uint8_t kStatus = 0, kControl = 2, kCommand = 3, kAddress = 4, kData0 = 5, kBlock = 7;
constexpr uint8_t kStartByteData = 0x48, kStartBlock = 0x54, kLastByte = 0x74, kKill = 0x02;
constexpr uint8_t kBusy = 0x01, kInterrupt = 0x02, kDeviceError = 0x04, kCollision = 0x08,
                  kFailed = 0x10, kInUse = 0x40, kByteDone = 0x80;
} // namespace piix

namespace sis {
constexpr uint8_t kStatus = 0, kControl = 3, kAddress = 4, kCommand = 5, kCount = 7, kData = 8;
constexpr uint8_t kReset = 0x20, kStartBlock = 0x15, kStartByteWrite = 0x12;
constexpr uint8_t kDoneBits = 0x18; // bit 3 or bit 4 ends a wait
constexpr int kResetBurst = 16;
} // namespace sis

namespace nv {
constexpr uint8_t kProtocol = 0, kStatus = 1, kAddress = 2, kCommand = 3, kData = 4, kCount = 0x24;
constexpr uint8_t kReadByteData = 0x07, kWriteByteData = 0x06, kReadBlock = 0x0B,
                  kWriteBlock = 0x0A;
constexpr uint8_t kDone = 0x80, kStatusCode = 0x1F;
// A transaction that finished with status code 0.
inline bool Succeeded(uint8_t status) {
    return (status & (kDone | kStatusCode)) == kDone;
}
} // namespace nv

uint16_t At(uint16_t base, unsigned offset) {
    return static_cast<uint16_t>(base + offset);
}

void Wait(uint32_t ms) {
    os::Os().Sleep(ms);
}

bool BlockArgsValid(const void* buffer, int length) {
    return buffer && length >= 1 && length <= CSmBus::kMaxBlock;
}

// Sets bits of a 16-bit configuration word: one read-modify-write, kept in
// one function so that the configuration guard can be held around it.
int SetConfigWordBits(uint16_t device, uint16_t function, uint8_t reg, uint16_t bits) {
    uint16_t v = 0;
    if (!GetPciConfigurationValWord(&v, device, function, reg, 0)) return 0;
    return SetPciConfigurationValWord(static_cast<uint16_t>(v | bits), device, function, reg, 0);
}

int SetConfigByteBits(uint16_t device, uint16_t function, uint8_t reg, uint8_t bits) {
    uint8_t v = 0;
    if (!GetPciConfigurationValByte(&v, device, function, reg, 0)) return 0;
    return SetPciConfigurationValByte(static_cast<uint8_t>(v | bits), device, function, reg, 0);
}

// ICH status reads inside block transfers: every value read is written back
// to clear the bits that were set (byte done among them, which lets the
// host move on to the next byte).
uint8_t ReadAndClear(uint16_t base) {
    uint8_t s = 0;
    HalGetIoPortValByte(At(base, piix::kStatus), &s);
    HalSetIoPortValByte(At(base, piix::kStatus), s);
    return s;
}

// Polls until status bit 7 (byte done) or bit 0 (busy) is set. The first
// byte of a block must really have moved (byte done): a host that went busy
// and never moves a byte would otherwise pass every wait.
bool WaitByteDoneOrBusy(uint16_t base, bool firstByte) {
    const uint8_t bits = firstByte ? piix::kByteDone : (piix::kByteDone | piix::kBusy);
    for (int i = 0; i < CSmBus::kLongWait; ++i)
        if (ReadAndClear(base) & bits) return true;
    return false;
}

// Steps shared by the ICH block transfers: kill whatever runs, clear the
// status, wait for the host to settle, load address and command, and wait
// while a device error is still being reported.
bool StartIchBlock(uint16_t base, uint8_t addressByte, uint8_t command) {
    HalSetIoPortValByte(At(base, piix::kControl), piix::kKill);
    HalSetIoPortValByte(At(base, piix::kStatus), 0xFF);
    HalSetIoPortValByte(At(base, piix::kStatus), 0x00);
    ReadAndClear(base);
    for (int i = 0; i < CSmBus::kLongWait; ++i) // running out here is not an error
        if (ReadAndClear(base) & piix::kBusy) break;
    HalSetIoPortValByte(At(base, piix::kControl), 0);
    // A transfer started with a stale address or command would reach
    // another device or register.
    if (!HalSetIoPortValByte(At(base, piix::kAddress), addressByte) ||
        !HalSetIoPortValByte(At(base, piix::kCommand), command))
        return false;
    for (int i = 0; i < CSmBus::kLongWait; ++i) {
        const uint8_t s = ReadAndClear(base);
        if (s & piix::kInterrupt) return true;
        const uint8_t t = static_cast<uint8_t>(s & ~piix::kInUse);
        if (!(t != 0 && (t & piix::kDeviceError))) return true;
    }
    return false;
}

} // namespace

CSmBus::CSmBus()
    : CChipset(), m_base1(GetSmbusBaseAddr(1)), m_base2(GetSmbusBaseAddr(2)), m_delayCount(10),
      m_readyPolls(100) {
    switch (GetVendorID()) {
    case chipset::kVendorIntel:
        Initial_Intel();
        break;
    case chipset::kVendorVia:
        Initial_VIA();
        break;
    default: // SiS and nVidia controllers need no enabling
        break;
    }
}

CSmBus::~CSmBus() = default;

// Device 31 function 3: I/O space enable, then host enable.
void CSmBus::Initial_Intel() {
    SetConfigWordBits(31, 3, 0x04, 0x0001);
    SetConfigWordBits(31, 3, 0x40, 0x0001);
}

// Device 17 function 0: SMBus host enable.
void CSmBus::Initial_VIA() {
    SetConfigByteBits(17, 0, 0xD2, 0x01);
}

void CSmBus::Initial_nVidia() {}

void CSmBus::new_io_delay() {
    for (int i = 0; i < m_delayCount; ++i)
        HalSetIoPortValByte(kDelayPort, 0);
}

int CSmBus::CheckReady(uint16_t base) {
    for (int i = 0; i < m_readyPolls; ++i) {
        uint8_t s = 0;
        if (!HalGetIoPortValByte(At(base, piix::kStatus), &s)) return 0;
        new_io_delay();
        if (!(s & piix::kBusy)) return 1;
    }
    return 0;
}

int CSmBus::Check_Smbus_Ready_Intel(int controller) {
    return CheckReady(Base(controller));
}
int CSmBus::Check_Smbus_Ready_VIA(int controller) {
    return CheckReady(Base(controller));
}
int CSmBus::Check_Smbus_Ready_SiS(int) {
    return 0;
}
int CSmBus::Check_Smbus_Ready_nVidia(int) {
    return 0;
}

// After the host went idle: did the device refuse or the bus fail? A
// refused transaction would otherwise hand back whatever data 0 held.
int CSmBus::HostFailed(uint16_t base) {
    uint8_t s = 0;
    if (!HalGetIoPortValByte(At(base, piix::kStatus), &s)) return 1;
    if (!(s & (piix::kDeviceError | piix::kCollision | piix::kFailed))) return 0;
    HalSetIoPortValByte(At(base, piix::kStatus), 0xFF);
    return 1;
}

// --- Public operations ---------------------------------------------------------

int CSmBus::ByteRead(uint8_t address, uint8_t command, uint8_t* value, int) {
    // One transfer holds the SMBus for its whole register sequence.
    CBusGuard smbus(Bus::SmBus);
    if (!smbus) return 0;
    switch (GetVendorID()) {
    case chipset::kVendorIntel:
        return ByteRead_Intel(address, command, value, 1);
    case chipset::kVendorVia:
        return ByteRead_VIA(address, command, value, 1);
    case chipset::kVendorSis:
        return ByteRead_SiS(address, command, value, 1);
    case chipset::kVendorNvidia:
        return ByteRead_nVidia(address, command, value, 1);
    default:
        return 0;
    }
}

int CSmBus::ByteWrite(uint8_t address, uint8_t command, uint8_t value, int) {
    // One transfer holds the SMBus for its whole register sequence.
    CBusGuard smbus(Bus::SmBus);
    if (!smbus) return 0;
    switch (GetVendorID()) {
    case chipset::kVendorIntel:
        return ByteWrite_Intel(address, command, value, 1);
    case chipset::kVendorVia:
        return ByteWrite_VIA(address, command, value, 1);
    case chipset::kVendorSis:
        return ByteWrite_SiS(address, command, value, 1);
    case chipset::kVendorNvidia:
        return ByteWrite_nVidia(address, command, value, 1);
    default:
        return 0;
    }
}

int CSmBus::BlockRead(uint8_t address, uint8_t command, uint8_t* buffer, int length, int) {
    // One transfer holds the SMBus for its whole register sequence.
    CBusGuard smbus(Bus::SmBus);
    if (!smbus) return 0;
    switch (GetVendorID()) {
    case chipset::kVendorIntel:
        return BlockRead_Intel(address, command, buffer, length, 1);
    case chipset::kVendorVia:
        return BlockRead_VIA(address, command, buffer, length, 1);
    case chipset::kVendorSis:
        return BlockRead_SiS(address, command, buffer, length, 1);
    case chipset::kVendorNvidia:
        return BlockRead_nVidia(address, command, buffer, length, 1);
    default:
        return 0;
    }
}

int CSmBus::BlockWrite(uint8_t address, uint8_t command, const uint8_t* data, int length, int) {
    // One transfer holds the SMBus for its whole register sequence.
    CBusGuard smbus(Bus::SmBus);
    if (!smbus) return 0;
    switch (GetVendorID()) {
    case chipset::kVendorIntel:
        return BlockWrite_Intel(address, command, data, length, 1);
    case chipset::kVendorVia:
        return BlockWrite_VIA(address, command, data, length, 1);
    case chipset::kVendorSis:
        return BlockWrite_SiS(address, command, data, length, 1);
    case chipset::kVendorNvidia:
        return BlockWrite_nVidia(address, command, data, length, 1);
    default:
        return 0;
    }
}

// --- Intel and VIA ---------------------------------------------------------------

// A byte-data transfer: clear, wait idle, start, wait idle, check the
// device answered, then fetch (read) and clear the status.
int CSmBus::ByteTransfer_Piix(uint8_t address, uint8_t command, uint8_t* value, bool read,
                              uint16_t base) {
    using namespace piix;
    if (!value) return 0;
    if (read) *value = 0;
    if (!HalSetIoPortValByte(At(base, kStatus), 0xFF) ||
        !HalSetIoPortValByte(At(base, kData0), 0) || !HalSetIoPortValByte(At(base, kControl), 0))
        return 0;
    new_io_delay();
    if (!CheckReady(base)) return 0;
    const uint8_t addressByte = read ? (address | 1) : (address & 0xFE);
    if (!HalSetIoPortValByte(At(base, kAddress), addressByte) ||
        !HalSetIoPortValByte(At(base, kCommand), command) ||
        (!read && !HalSetIoPortValByte(At(base, kData0), *value)) ||
        !HalSetIoPortValByte(At(base, kControl), kStartByteData))
        return 0;
    new_io_delay();
    if (!CheckReady(base) || HostFailed(base)) return 0;
    if (read) {
        uint8_t v = 0;
        if (!HalGetIoPortValByte(At(base, kData0), &v)) return 0;
        new_io_delay();
        *value = v;
    }
    return HalSetIoPortValByte(At(base, kStatus), 0xFF);
}

int CSmBus::ByteRead_Intel(uint8_t address, uint8_t command, uint8_t* value, int controller) {
    return ByteTransfer_Piix(address, command, value, true, Base(controller));
}

int CSmBus::ByteWrite_Intel(uint8_t address, uint8_t command, uint8_t value, int controller) {
    return ByteTransfer_Piix(address, command, &value, false, Base(controller));
}

int CSmBus::ByteRead_VIA(uint8_t address, uint8_t command, uint8_t* value, int controller) {
    return ByteTransfer_Piix(address, command, value, true, Base(controller));
}

int CSmBus::ByteWrite_VIA(uint8_t address, uint8_t command, uint8_t value, int controller) {
    return ByteTransfer_Piix(address, command, &value, false, Base(controller));
}

// ICH byte-by-byte block read: the host raises byte done for each byte in
// the block data register; clearing it lets the next byte in. The last
// byte is announced with the last-byte control value.
int CSmBus::BlockRead_Intel(uint8_t address, uint8_t command, uint8_t* buffer, int length,
                            int controller) {
    using namespace piix;
    if (!BlockArgsValid(buffer, length)) return 0;
    const uint16_t base = Base(controller);
    buffer[0] = 0;
    if (!StartIchBlock(base, address | 1, command)) return 0;
    HalSetIoPortValByte(At(base, kData0), static_cast<uint8_t>(length));
    HalSetIoPortValByte(At(base, kControl), kStartBlock);
    for (int i = 0; i < length; ++i) {
        if (i > 0) ReadAndClear(base);
        if (!WaitByteDoneOrBusy(base, i == 0)) return 0;
        HalGetIoPortValByte(At(base, kBlock), &buffer[i]);
    }
    ReadAndClear(base);
    HalSetIoPortValByte(At(base, kControl), kLastByte);
    uint8_t discarded = 0;
    HalGetIoPortValByte(At(base, kBlock), &discarded);
    ReadAndClear(base);
    HalSetIoPortValByte(At(base, kStatus), 0xFF);
    HalSetIoPortValByte(At(base, kStatus), 0x00);
    ReadAndClear(base);
    return 1;
}

int CSmBus::BlockWrite_Intel(uint8_t address, uint8_t command, const uint8_t* data, int length,
                             int controller) {
    using namespace piix;
    if (!BlockArgsValid(data, length)) return 0;
    const uint16_t base = Base(controller);
    if (!StartIchBlock(base, address, command)) return 0;
    // Bytes that did not reach the block register must not be sent: the
    // host would send the stale byte in their place.
    if (!HalSetIoPortValByte(At(base, kData0), static_cast<uint8_t>(length)) ||
        !HalSetIoPortValByte(At(base, kBlock), data[0]))
        return 0;
    HalSetIoPortValByte(At(base, kControl), kStartBlock);
    for (int i = 1; i < length; ++i) {
        if (!WaitByteDoneOrBusy(base, i == 1)) return 0;
        if (!HalSetIoPortValByte(At(base, kBlock), data[i])) {
            HalSetIoPortValByte(At(base, kControl), kKill);
            ReadAndClear(base);
            return 0;
        }
        ReadAndClear(base);
    }
    HalSetIoPortValByte(At(base, kControl), kKill);
    // A device that refused the block shows it here; the kill itself may
    // raise the failed bit, which says nothing about the device.
    const uint8_t s = ReadAndClear(base);
    HalSetIoPortValByte(At(base, kStatus), 0xFF);
    HalSetIoPortValByte(At(base, kStatus), 0x00);
    ReadAndClear(base);
    return (s & (kDeviceError | kCollision)) ? 0 : 1;
}

// VIA block transfers go through the controller's 32-byte block buffer;
// its index restarts whenever the host control register is accessed.
int CSmBus::BlockRead_VIA(uint8_t address, uint8_t command, uint8_t* buffer, int length,
                          int controller) {
    using namespace piix;
    if (!BlockArgsValid(buffer, length)) return 0;
    const uint16_t base = Base(controller);
    HalSetIoPortValByte(At(base, kStatus), 0xFF);
    HalSetIoPortValByte(At(base, kData0), 0);
    HalSetIoPortValByte(At(base, kControl), 0);
    new_io_delay();
    if (!CheckReady(base)) return 0;
    HalSetIoPortValByte(At(base, kAddress), address | 1);
    HalSetIoPortValByte(At(base, kCommand), command);
    HalSetIoPortValByte(At(base, kControl), kStartBlock);
    new_io_delay();
    uint8_t count = 0;
    HalGetIoPortValByte(At(base, kData0), &count);
    for (int i = 0; i < length; ++i) {
        if (!CheckReady(base) || (i == 0 && HostFailed(base))) return 0;
        new_io_delay();
        HalGetIoPortValByte(At(base, kBlock), &buffer[i]);
    }
    HalSetIoPortValByte(At(base, kStatus), 0xFF);
    return 1;
}

// The whole block is loaded into the buffer before the start: bytes
// written after it would never reach the device.
int CSmBus::BlockWrite_VIA(uint8_t address, uint8_t command, const uint8_t* data, int length,
                           int controller) {
    using namespace piix;
    if (!BlockArgsValid(data, length)) return 0;
    const uint16_t base = Base(controller);
    HalSetIoPortValByte(At(base, kStatus), 0xFF);
    HalSetIoPortValByte(At(base, kData0), 0);
    HalSetIoPortValByte(At(base, kControl), 0);
    new_io_delay();
    if (!CheckReady(base)) return 0;
    // Nothing is started unless address, command, count and every byte
    // reached the controller.
    bool loaded = HalSetIoPortValByte(At(base, kAddress), address & 0xFE) &&
                  HalSetIoPortValByte(At(base, kCommand), command) &&
                  HalSetIoPortValByte(At(base, kData0), static_cast<uint8_t>(length));
    new_io_delay();
    for (int i = 0; i < length && loaded; ++i) {
        loaded = HalSetIoPortValByte(At(base, kBlock), data[i]);
        new_io_delay();
    }
    if (!loaded) return 0;
    HalSetIoPortValByte(At(base, kControl), kStartBlock);
    new_io_delay();
    if (!CheckReady(base) || HostFailed(base)) return 0;
    HalSetIoPortValByte(At(base, kStatus), 0xFF);
    return 1;
}

// --- SiS -------------------------------------------------------------------------

// Sixteen resets of the host; the first burst of a transfer also clears the
// status each time.
int CSmBus::SisReset(uint16_t base, bool clearStatus) {
    for (int i = 0; i < sis::kResetBurst; ++i) {
        HalSetIoPortValByte(At(base, sis::kControl), sis::kReset);
        new_io_delay();
        if (clearStatus) {
            HalSetIoPortValByte(At(base, sis::kStatus), 0xFF);
            new_io_delay();
        }
    }
    return 1;
}

// Polls for the end of a transaction (status bit 3 or 4), at most
// kLongWait times; the status that ended it comes back in status.
int CSmBus::SisWaitDone(uint16_t base, uint8_t& status) {
    for (int i = 0; i < kLongWait; ++i) {
        status = 0;
        HalGetIoPortValByte(At(base, sis::kStatus), &status);
        new_io_delay();
        if (status & sis::kDoneBits) return 1;
    }
    return 0;
}

int CSmBus::ByteRead_SiS(uint8_t address, uint8_t command, uint8_t* value, int controller) {
    using namespace sis;
    if (!value) return 0;
    *value = 0;
    const uint16_t base = Base(controller);
    SisReset(base, true);
    HalSetIoPortValByte(At(base, kAddress), address | 1);
    HalSetIoPortValByte(At(base, kCommand), command);
    HalSetIoPortValByte(At(base, kCount), 1);
    HalSetIoPortValByte(At(base, kControl), kStartBlock);
    new_io_delay();
    Wait(3);
    uint8_t s = 0;
    if (!SisWaitDone(base, s)) return 0;
    HalSetIoPortValByte(At(base, kStatus), s);
    SisReset(base, false);
    uint8_t v = 0;
    const int ok = HalGetIoPortValByte(At(base, kData), &v);
    Wait(1);
    if (!ok) return 0;
    *value = v;
    return 1;
}

int CSmBus::ByteWrite_SiS(uint8_t address, uint8_t command, uint8_t value, int controller) {
    using namespace sis;
    const uint16_t base = Base(controller);
    SisReset(base, true);
    // Nothing is started unless address, command and value reached the host.
    if (!HalSetIoPortValByte(At(base, kAddress), address) ||
        !HalSetIoPortValByte(At(base, kCommand), command) ||
        !HalSetIoPortValByte(At(base, kData), value))
        return 0;
    HalSetIoPortValByte(At(base, kControl), kStartByteWrite);
    new_io_delay();
    Wait(3);
    uint8_t s = 0;
    if (!SisWaitDone(base, s)) return 0;
    HalSetIoPortValByte(At(base, kStatus), s);
    SisReset(base, false);
    Wait(1);
    return 1;
}

int CSmBus::BlockRead_SiS(uint8_t address, uint8_t command, uint8_t* buffer, int length,
                          int controller) {
    using namespace sis;
    if (!BlockArgsValid(buffer, length)) return 0;
    const uint16_t base = Base(controller);
    buffer[0] = 0;
    SisReset(base, true);
    HalSetIoPortValByte(At(base, kAddress), address | 1);
    HalSetIoPortValByte(At(base, kCommand), command);
    HalSetIoPortValByte(At(base, kCount), static_cast<uint8_t>(length));
    HalSetIoPortValByte(At(base, kControl), kStartBlock);
    new_io_delay();
    Wait(3);
    uint8_t s = 0;
    if (!SisWaitDone(base, s)) return 0;
    HalSetIoPortValByte(At(base, kStatus), 0xFF);
    for (int i = 0; i < kResetBurst; ++i)
        HalSetIoPortValByte(At(base, kControl), kReset);
    for (int i = 0; i < length; ++i)
        HalGetIoPortValByte(At(base, kData + i), &buffer[i]);
    return 1;
}

int CSmBus::BlockWrite_SiS(uint8_t address, uint8_t command, const uint8_t* data, int length,
                           int controller) {
    using namespace sis;
    if (!BlockArgsValid(data, length)) return 0;
    const uint16_t base = Base(controller);
    SisReset(base, true);
    // Nothing is started unless address, count, command and every byte
    // reached the host.
    bool loaded = HalSetIoPortValByte(At(base, kAddress), address) &&
                  HalSetIoPortValByte(At(base, kCount), static_cast<uint8_t>(length)) &&
                  HalSetIoPortValByte(At(base, kCommand), command);
    for (int i = 0; i < length && loaded; ++i)
        loaded = HalSetIoPortValByte(At(base, kData + i), data[i]);
    if (!loaded) return 0;
    HalSetIoPortValByte(At(base, kControl), kStartBlock);
    new_io_delay();
    Wait(3);
    uint8_t s = 0;
    if (!SisWaitDone(base, s)) return 0;
    HalSetIoPortValByte(At(base, kStatus), 0xFF);
    for (int i = 0; i < kResetBurst; ++i)
        HalSetIoPortValByte(At(base, kControl), kReset);
    return 1;
}

// --- nVidia ----------------------------------------------------------------------

// Byte-data transfers, repeated until the controller reports a finished
// transaction with status code 0, at most kLongWait attempts.
int CSmBus::NvidiaByteTransfer(uint8_t address, uint8_t command, uint8_t* value, bool read,
                               uint16_t base) {
    using namespace nv;
    if (!value) return 0;
    const uint8_t written = *value;
    if (read) *value = 0;
    new_io_delay();
    bool addressed = HalSetIoPortValByte(At(base, kAddress), address);
    for (int attempt = 0; attempt < kLongWait; ++attempt) {
        new_io_delay();
        Wait(1);
        // An attempt whose address, command or value did not reach the
        // host is not started: it would reach another device or register.
        const bool loaded = addressed && HalSetIoPortValByte(At(base, kCommand), command) &&
                            (read || HalSetIoPortValByte(At(base, kData), written));
        new_io_delay();
        Wait(2);
        if (!loaded) {
            addressed = HalSetIoPortValByte(At(base, kAddress), address);
            continue;
        }
        HalSetIoPortValByte(At(base, kProtocol), read ? kReadByteData : kWriteByteData);
        new_io_delay();
        Wait(2);
        uint8_t data = 0;
        const int dataOk = HalGetIoPortValByte(At(base, kData), &data);
        new_io_delay();
        Wait(2);
        uint8_t s = 0;
        HalGetIoPortValByte(At(base, kStatus), &s);
        new_io_delay();
        if (Succeeded(s) && dataOk) {
            Wait(1);
            if (read) *value = data;
            return 1;
        }
        addressed = HalSetIoPortValByte(At(base, kAddress), address);
    }
    return 0;
}

int CSmBus::ByteRead_nVidia(uint8_t address, uint8_t command, uint8_t* value, int controller) {
    return NvidiaByteTransfer(address, command, value, true, Base(controller));
}

int CSmBus::ByteWrite_nVidia(uint8_t address, uint8_t command, uint8_t value, int controller) {
    return NvidiaByteTransfer(address, command, &value, false, Base(controller));
}

int CSmBus::BlockRead_nVidia(uint8_t address, uint8_t command, uint8_t* buffer, int length,
                             int controller) {
    using namespace nv;
    if (!BlockArgsValid(buffer, length)) return 0;
    const uint16_t base = Base(controller);
    for (int attempt = 0; attempt < kLongWait; ++attempt) {
        HalSetIoPortValByte(At(base, kAddress), address);
        new_io_delay();
        HalSetIoPortValByte(At(base, kCommand), command);
        new_io_delay();
        HalSetIoPortValByte(At(base, kProtocol), kReadBlock);
        new_io_delay();
        Wait(3);
        HalSetIoPortValByte(At(base, kCount), static_cast<uint8_t>(length));
        new_io_delay();
        uint8_t s = 0;
        HalGetIoPortValByte(At(base, kStatus), &s);
        new_io_delay();
        for (int i = 0; i < length; ++i) {
            HalGetIoPortValByte(At(base, kData + i), &buffer[i]);
            new_io_delay();
            new_io_delay();
        }
        if (Succeeded(s)) {
            new_io_delay();
            return 1;
        }
    }
    return 0;
}

int CSmBus::BlockWrite_nVidia(uint8_t address, uint8_t command, const uint8_t* data, int length,
                              int controller) {
    using namespace nv;
    if (!BlockArgsValid(data, length)) return 0;
    const uint16_t base = Base(controller);
    for (int attempt = 0; attempt < kLongWait; ++attempt) {
        // An attempt is started only when address, command, count and
        // every byte reached the host.
        bool loaded = HalSetIoPortValByte(At(base, kAddress), address);
        new_io_delay();
        loaded = HalSetIoPortValByte(At(base, kCommand), command) && loaded;
        new_io_delay();
        loaded = HalSetIoPortValByte(At(base, kCount), static_cast<uint8_t>(length)) && loaded;
        for (int i = 0; i < length; ++i) {
            new_io_delay();
            loaded = HalSetIoPortValByte(At(base, kData + i), data[i]) && loaded;
        }
        if (!loaded) continue;
        HalSetIoPortValByte(At(base, kProtocol), kWriteBlock);
        new_io_delay();
        Wait(3);
        uint8_t s = 0;
        HalGetIoPortValByte(At(base, kStatus), &s);
        new_io_delay();
        if (Succeeded(s)) {
            new_io_delay();
            return 1;
        }
    }
    return 0;
}

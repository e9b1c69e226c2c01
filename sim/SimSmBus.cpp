#include "sim/SimSmBus.h"

#include <algorithm>

namespace sim {

// --- Devices -----------------------------------------------------------------

CSimEeprom::CSimEeprom() : bytes_(DdrModuleSpd()) {}
CSimEeprom::CSimEeprom(const std::array<uint8_t, 256>& contents) : bytes_(contents) {}

std::array<uint8_t, 256> CSimEeprom::DdrModuleSpd() {
    std::array<uint8_t, 256> b{};
    b.fill(0xFF);
    // JEDEC DDR SDRAM layout: one rank of 256 MB, x64, PC3200 (5 ns), CL 2.5/3.
    const uint8_t head[] = {
        0x80, 0x08, 0x07, 0x0D, 0x0A, 0x01, 0x40, 0x00, // bytes, size, type, rows, columns
        0x04, 0x50, 0x70, 0x00, 0x82, 0x08, 0x00, 0x01, // SSTL 2.5, tCK, tAC, non-ECC
        0x0E, 0x04, 0x1C, 0x01, 0x02, 0x20, 0xC1, 0x60, // bursts, banks, CAS latencies
        0x70, 0x75, 0x70, 0x3C, 0x28, 0x3C, 0x28, 0x40, // timings, 256 MB per rank
        0x60, 0x60, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, // setup and hold
        0x00, 0x37, 0x46, 0x30, 0x28, 0x50, 0x00, 0x00, // tRC, tRFC, tCKmax
    };
    std::copy(std::begin(head), std::end(head), b.begin());
    for (int i = static_cast<int>(sizeof head); i < 62; ++i)
        b[i] = 0x00;
    b[62] = 0x10; // SPD revision 1.0
    unsigned sum = 0;
    for (int i = 0; i < 63; ++i)
        sum += b[i];
    b[63] = static_cast<uint8_t>(sum);
    const char part[] = "VELTO-D400-256M   "; // 18 characters, bytes 73-90
    for (int i = 0; i < 18; ++i)
        b[73 + i] = static_cast<uint8_t>(part[i]);
    for (int i = 64; i < 72; ++i)
        b[i] = 0x00; // no JEDEC maker code
    b[72] = 0x01;    // made at site 1
    return b;
}

void CSimSmBusSegment::Attach(uint8_t addressByte, ISimSmBusDevice* device) {
    devices_[addressByte >> 1] = device;
}

ISimSmBusDevice* CSimSmBusSegment::Find(uint8_t addressByte) const {
    auto it = devices_.find(addressByte >> 1);
    return it == devices_.end() ? nullptr : it->second;
}

// --- Host base -----------------------------------------------------------------

CSimSmBusHost::CSimSmBusHost(CSimSmBusSegment& bus, uint16_t size) : bus_(bus), size_(size) {}

uint32_t CSimSmBusHost::In(uint16_t port, unsigned width) {
    if (decodes_ && !decodes_()) return WidthMask(width);
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
        const unsigned offset = static_cast<uint16_t>(port + i - base_);
        const uint8_t b = offset < size_ ? ReadRegister(static_cast<uint8_t>(offset)) : 0xFF;
        v |= static_cast<uint32_t>(b) << (8 * i);
    }
    return v;
}

void CSimSmBusHost::Out(uint16_t port, uint32_t value, unsigned width) {
    if (decodes_ && !decodes_()) return;
    for (unsigned i = 0; i < width; ++i) {
        const unsigned offset = static_cast<uint16_t>(port + i - base_);
        if (offset < size_)
            WriteRegister(static_cast<uint8_t>(offset), static_cast<uint8_t>(value >> (8 * i)));
    }
}

ISimSmBusDevice* CSimSmBusHost::Address(uint8_t addressByte, uint8_t command, bool read,
                                        bool block) {
    ISimSmBusDevice* device = bus_.Find(addressByte);
    const bool ack = device && device->Acknowledges();
    log_.push_back(SmBusTransaction{addressByte, command, read, block, ack});
    return ack ? device : nullptr;
}

bool CSimSmBusHost::Transfer(uint8_t addressByte, uint8_t command, bool read, bool block,
                             uint8_t* data, int count) {
    ISimSmBusDevice* device = Address(addressByte, command, read, block);
    if (!device) return false;
    for (int i = 0; i < count; ++i) {
        const uint8_t offset = static_cast<uint8_t>(command + i);
        if (read)
            data[i] = device->Read(offset);
        else
            device->Write(offset, data[i]);
    }
    return true;
}

void CSimSmBusHost::LogHung(uint8_t addressByte, uint8_t command, bool read, bool block) {
    log_.push_back(SmBusTransaction{addressByte, command, read, block, false});
}

// --- Intel ICH and VIA ---------------------------------------------------------

namespace {
namespace piix {
constexpr uint8_t kStatus = 0, kControl = 2, kCommand = 3, kAddress = 4, kData0 = 5, kBlock = 7;
constexpr uint8_t kBusy = 0x01, kInterrupt = 0x02, kDeviceError = 0x04, kFailed = 0x10,
                  kByteDone = 0x80;
constexpr uint8_t kKill = 0x02, kLastByte = 0x20, kStart = 0x40;
constexpr uint8_t kByteData = 2, kBlockData = 5;
} // namespace piix
} // namespace

CSimPiixSmBus::CSimPiixSmBus(CSimSmBusSegment& bus, Style style)
    : CSimSmBusHost(bus, style == Style::Ich ? 0x20 : 0x10), style_(style) {}

uint8_t CSimPiixSmBus::Status() const {
    const bool busy = busy_ || Fault() == SmBusFault::StuckBusy;
    return static_cast<uint8_t>(status_ | (busy ? piix::kBusy : 0));
}

uint8_t CSimPiixSmBus::ReadRegister(uint8_t offset) {
    using namespace piix;
    switch (offset) {
    case kStatus:
        return Status();
    case kControl:
        if (style_ == Style::Via) index_ = 0; // any access to the host control restarts the buffer
        return static_cast<uint8_t>(regs_[kControl] & ~kStart);
    case kBlock:
        if (style_ == Style::Via) return buffer_[index_++ & 31];
        if (block_ == Block::Read) {
            const uint8_t v = regs_[kBlock];
            taken_ = true;
            Progress();
            return v;
        }
        return regs_[kBlock];
    default:
        return offset < regs_.size() ? regs_[offset] : 0xFF;
    }
}

void CSimPiixSmBus::WriteRegister(uint8_t offset, uint8_t value) {
    using namespace piix;
    switch (offset) {
    case kStatus:
        status_ = static_cast<uint8_t>(status_ & ~(value & 0xFE));
        Progress();
        return;
    case kControl:
        if (style_ == Style::Via) index_ = 0;
        regs_[kControl] = value;
        if (value & kKill) {
            if (busy_) Finish(kFailed);
            return;
        }
        if (busy_ || Fault() == SmBusFault::StuckBusy) {
            // While an ICH block runs, the last-byte bit ends it.
            if (block_ != Block::None && (value & kLastByte)) Finish(kInterrupt);
            return;
        }
        if (value & kStart) Start(value);
        return;
    case kBlock:
        if (style_ == Style::Via) {
            buffer_[index_++ & 31] = value;
            return;
        }
        regs_[kBlock] = value;
        if (block_ == Block::Write) {
            loaded_ = true;
            Progress();
        }
        return;
    default:
        if (offset < regs_.size()) regs_[offset] = value;
    }
}

void CSimPiixSmBus::Start(uint8_t control) {
    using namespace piix;
    const uint8_t protocol = (control >> 2) & 7;
    const uint8_t address = regs_[kAddress];
    const uint8_t command = regs_[kCommand];
    const bool read = address & 1;
    if (Fault() == SmBusFault::NeverComplete) {
        busy_ = true;
        LogHung(address, command, read, protocol == kBlockData);
        return;
    }
    if (protocol == kByteData) {
        uint8_t d = regs_[kData0];
        const bool ok = Transfer(address, command, read, false, &d, 1);
        if (ok && read) regs_[kData0] = d;
        Finish(ok ? kInterrupt : kDeviceError);
        return;
    }
    if (protocol != kBlockData) {
        Finish(kFailed);
        return;
    }
    if (style_ == Style::Via) {
        bool ok;
        if (read) {
            ok = Transfer(address, command, true, true, buffer_.data(), 32);
            if (ok) regs_[kData0] = 32;
        } else {
            const int n = std::min<int>(std::max<int>(regs_[kData0], 1), 32);
            ok = Transfer(address, command, false, true, buffer_.data(), n);
        }
        index_ = 0;
        Finish(ok ? kInterrupt : kDeviceError);
        return;
    }
    device_ = Address(address, command, read, true);
    if (!device_) {
        Finish(kDeviceError);
        return;
    }
    busy_ = true;
    block_ = read ? Block::Read : Block::Write;
    count_ = regs_[kData0] == 0 ? 32 : std::min<int>(regs_[kData0], 32);
    moved_ = 0;
    taken_ = true;  // nothing delivered yet
    loaded_ = true; // a write's first byte is already in the block register
    Progress();
}

// The ICH moves one byte whenever software has cleared byte done and has
// taken (read) or given (write) the byte of the block data register.
void CSimPiixSmBus::Progress() {
    using namespace piix;
    if (!busy_ || block_ == Block::None || (status_ & kByteDone) || !device_) return;
    const uint8_t offset = static_cast<uint8_t>(regs_[kCommand] + moved_);
    if (block_ == Block::Read) {
        if (!taken_ || moved_ >= count_) return;
        regs_[kBlock] = device_->Read(offset);
        ++moved_;
        taken_ = false;
        status_ |= kByteDone;
        return;
    }
    if (!loaded_ || moved_ >= count_) return;
    device_->Write(offset, regs_[kBlock]);
    ++moved_;
    loaded_ = false;
    if (moved_ == count_)
        Finish(kInterrupt);
    else
        status_ |= kByteDone;
}

void CSimPiixSmBus::Finish(uint8_t statusBits) {
    busy_ = false;
    block_ = Block::None;
    device_ = nullptr;
    status_ |= statusBits;
}

// --- SiS -----------------------------------------------------------------------

namespace {
namespace sis {
constexpr uint8_t kStatus = 0, kControl = 3, kAddress = 4, kCommand = 5, kCount = 7, kData = 8;
constexpr uint8_t kBusy = 0x01, kDeviceError = 0x02, kDone = 0x08;
constexpr uint8_t kReset = 0x20, kStart = 0x10;
} // namespace sis
} // namespace

CSimSisSmBus::CSimSisSmBus(CSimSmBusSegment& bus) : CSimSmBusHost(bus, 0x28) {}

uint8_t CSimSisSmBus::ReadRegister(uint8_t offset) {
    if (offset == sis::kStatus)
        return static_cast<uint8_t>(regs_[sis::kStatus] |
                                    (Fault() == SmBusFault::StuckBusy ? sis::kBusy : 0));
    return regs_[offset];
}

void CSimSisSmBus::WriteRegister(uint8_t offset, uint8_t value) {
    using namespace sis;
    if (offset == kStatus) {
        regs_[kStatus] = static_cast<uint8_t>(regs_[kStatus] & ~value);
        return;
    }
    regs_[offset] = value;
    if (offset != kControl || (value & kReset) || !(value & kStart)) return;
    if (Fault() == SmBusFault::StuckBusy) return;
    const uint8_t address = regs_[kAddress];
    const uint8_t command = regs_[kCommand];
    const bool read = address & 1;
    const uint8_t protocol = value & 7;
    if (Fault() == SmBusFault::NeverComplete) {
        LogHung(address, command, read, protocol == 5);
        return;
    }
    bool ok = false;
    if (protocol == 2) {
        ok = Transfer(address, command, read, false, &regs_[kData], 1);
    } else if (protocol == 5) {
        const int n = std::min<int>(std::max<int>(regs_[kCount], 1), 32);
        ok = Transfer(address, command, read, true, &regs_[kData], n);
    }
    regs_[kStatus] |= ok ? kDone : kDeviceError;
}

// --- nVidia --------------------------------------------------------------------

namespace {
namespace nv {
constexpr uint8_t kProtocol = 0, kStatus = 1, kAddress = 2, kCommand = 3, kData = 4, kCount = 0x24;
constexpr uint8_t kUnsupported = 0x19;
} // namespace nv
} // namespace

CSimNvidiaSmBus::CSimNvidiaSmBus(CSimSmBusSegment& bus) : CSimSmBusHost(bus, 0x40) {}

uint8_t CSimNvidiaSmBus::ReadRegister(uint8_t offset) {
    return regs_[offset];
}

void CSimNvidiaSmBus::WriteRegister(uint8_t offset, uint8_t value) {
    using namespace nv;
    if (offset == kStatus) {
        regs_[kStatus] = static_cast<uint8_t>(regs_[kStatus] & ~value);
        return;
    }
    regs_[offset] = value;
    if (offset != kProtocol) return;
    if (Fault() == SmBusFault::StuckBusy) {
        regs_[kStatus] = kHostBusy;
        return;
    }
    const uint8_t address = regs_[kAddress];
    const uint8_t command = regs_[kCommand];
    const bool read = value & 1;
    const uint8_t kind = value & 0x0E;
    if (Fault() == SmBusFault::NeverComplete) {
        regs_[kStatus] = 0;
        LogHung(address, command, read, kind == 0x0A);
        return;
    }
    bool ok = false;
    if (kind == 0x06) {
        ok = Transfer(address, command, read, false, &regs_[kData], 1);
    } else if (kind == 0x0A) {
        // The host takes a full 32-byte block; the count says how many came.
        const int n = read ? 32 : std::min<int>(std::max<int>(regs_[kCount], 1), 32);
        ok = Transfer(address, command, read, true, &regs_[kData], n);
        if (ok && read) regs_[kCount] = 32;
    } else {
        regs_[kStatus] = kDone | kUnsupported;
        return;
    }
    regs_[kStatus] = ok ? kDone : static_cast<uint8_t>(kDone | kNoAck);
}

} // namespace sim

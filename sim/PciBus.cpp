#include "sim/PciBus.h"

namespace sim {

CPciFunction::CPciFunction(uint16_t vendor, uint16_t device) {
    writeMask_.fill(0xFF);
    for (int i = 0; i < 16; ++i)
        writeMask_[i] = 0;
    writeMask_[0x04] = 0xFF; // command register
    writeMask_[0x05] = 0xFF;
    Set16(0x00, vendor);
    Set16(0x02, device);
}

uint16_t CPciFunction::Read16(uint8_t reg) const {
    return static_cast<uint16_t>(Read8(reg) | Read8(static_cast<uint8_t>(reg + 1)) << 8);
}

uint32_t CPciFunction::Read32(uint8_t reg) const {
    return Read16(reg) | static_cast<uint32_t>(Read16(static_cast<uint8_t>(reg + 2))) << 16;
}

void CPciFunction::Set16(uint8_t reg, uint16_t value) {
    Set8(reg, static_cast<uint8_t>(value));
    Set8(static_cast<uint8_t>(reg + 1), static_cast<uint8_t>(value >> 8));
}

void CPciFunction::Set32(uint8_t reg, uint32_t value) {
    Set16(reg, static_cast<uint16_t>(value));
    Set16(static_cast<uint8_t>(reg + 2), static_cast<uint16_t>(value >> 16));
}

void CPciFunction::ConfigWrite8(uint8_t reg, uint8_t value) {
    const uint8_t m = writeMask_[reg];
    space_[reg] = static_cast<uint8_t>((space_[reg] & ~m) | (value & m));
    if (onWrite)
        onWrite(reg);
}

CPciFunction& CPciBus::Add(uint8_t bus, uint8_t device, uint8_t function, uint16_t vendorId,
                           uint16_t deviceId) {
    auto& slot = functions_[Key(bus, device, function)];
    slot = std::make_unique<CPciFunction>(vendorId, deviceId);
    return *slot;
}

CPciFunction* CPciBus::Find(uint8_t bus, uint8_t device, uint8_t function) {
    auto it = functions_.find(Key(bus, device, function));
    return it == functions_.end() ? nullptr : it->second.get();
}

bool CPciBus::Locate(const CPciFunction* fn, uint8_t& device, uint8_t& function) const {
    device = function = 0;
    for (const auto& [key, f] : functions_)
        if (key >> 8 == 0 && f.get() == fn) {
            device = static_cast<uint8_t>(key >> 3 & 0x1F);
            function = static_cast<uint8_t>(key & 7);
            return true;
        }
    return false;
}

CPciFunction* CPciBus::Selected() {
    if (!(address_ & 0x80000000u))
        return nullptr;
    // Device numbers above 31 do not exist on a real bus.
    return Find(static_cast<uint8_t>(address_ >> 16), (address_ >> 11) & 0x1F,
                (address_ >> 8) & 7);
}

uint32_t CPciBus::In(uint16_t port, unsigned width) {
    if (port >= kAddressPort && port < kAddressPort + 4) {
        return (address_ >> (8 * (port - kAddressPort))) & WidthMask(width);
    }
    CPciFunction* f = Selected();
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
        const unsigned lane = (port - kDataPort + i) & 3;
        const uint8_t reg = static_cast<uint8_t>((address_ & 0xFC) | lane);
        v |= static_cast<uint32_t>(f ? f->Read8(reg) : 0xFF) << (8 * i);
    }
    return v;
}

void CPciBus::Out(uint16_t port, uint32_t value, unsigned width) {
    if (port >= kAddressPort && port < kAddressPort + 4) {
        const unsigned shift = 8 * (port - kAddressPort);
        const uint32_t mask = WidthMask(width) << shift;
        address_ = (address_ & ~mask) | ((value << shift) & mask);
        return;
    }
    CPciFunction* f = Selected();
    if (!f)
        return;
    for (unsigned i = 0; i < width; ++i) {
        const unsigned lane = (port - kDataPort + i) & 3;
        f->ConfigWrite8(static_cast<uint8_t>((address_ & 0xFC) | lane),
                        static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace sim

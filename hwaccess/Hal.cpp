// The access function family. Every port access is one driver request (or
// one ring-0 instruction on Windows 9x); memory accesses are map, one
// access, unmap; PCI configuration uses mechanism 1 through the port
// functions, one configuration cycle per byte.
#include "hwaccess/Hal.h"

#include "driver/DriverRequests.h"
#include "hwaccess/BusLock.h"
#include "hwaccess/HalState.h"

#include <cstring>

namespace {

using hal::State;

uint32_t Mask(unsigned width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1u; }

int PortRead(uint16_t port, unsigned width, uint32_t* value) {
    *value = 0;
    if (!State().ready.load())
        return 0;
    if (hal::IDeviceChannel* channel = State().channel.load()) {
        driver::PortRequest r{port, 0, 0, width};
        if (!channel->Control(driver::IOCTL_READ_PORT, &r, sizeof r, sizeof r))
            return 0;
        *value = r.value & Mask(width);
        return 1;
    }
    if (State().nt.load())
        return 0;
    uint32_t v = 0;
    if (!hal::Ring0PortRead(port, width, &v))
        return 0;
    *value = v & Mask(width);
    return 1;
}

int PortWrite(uint16_t port, unsigned width, uint32_t value) {
    if (!State().ready.load())
        return 0;
    value &= Mask(width);
    if (hal::IDeviceChannel* channel = State().channel.load()) {
        driver::PortRequest r{port, 0, value, width};
        return channel->Control(driver::IOCTL_WRITE_PORT, &r, sizeof r, sizeof r) ? 1 : 0;
    }
    if (State().nt.load())
        return 0;
    return hal::Ring0PortWrite(port, width, value);
}

// Map, one access of the width, unmap; the unmap result is not reported.
int MemoryAccess(uint32_t address, unsigned width, uint32_t* value, bool write) {
    if (!State().ready.load())
        return 0;
    hal::IDeviceChannel* channel = State().channel.load();
    if (!channel) {
        if (State().nt.load())
            return 0;
        return write ? hal::DirectMemoryWrite(address, width, *value)
                     : hal::DirectMemoryRead(address, width, value);
    }
    driver::MapRequest map{0, address, width, 0};
    if (!channel->Control(driver::IOCTL_MAP_PHYSICAL_MEMORY, &map, sizeof map, sizeof map))
        return 0;
    const uint32_t access = map.linear + (address - map.physical);
    void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(access));
    // One access of the width; memcpy keeps an unaligned address (the BIOS
    // text starts at an odd one) well defined and is a single move on x86.
    if (write) {
        std::memcpy(p, value, width);
    } else {
        uint32_t v = 0;
        std::memcpy(&v, p, width);
        *value = v;
    }
    driver::UnmapRequest unmap{map.handle, 0, 0, access};
    channel->Control(driver::IOCTL_UNMAP_PHYSICAL_MEMORY, &unmap, sizeof unmap, 0);
    return 1;
}

uint32_t PciAddress(uint16_t bus, uint16_t device, uint16_t function, uint8_t reg) {
    return 0x80000000u | static_cast<uint32_t>(bus & 0xFF) << 16 |
           static_cast<uint32_t>(device & 0xFF) << 11 |
           static_cast<uint32_t>(function & 0xFF) << 8 | (reg & 0xFCu);
}

// Each configuration cycle (the address at 0xCF8, then its data at 0xCFC)
// holds the PCI bus so that no other user's cycle can slip between the two;
// a wide access holds it across all its byte cycles.
int PciReadByte(uint8_t* value, uint16_t device, uint16_t function, uint8_t reg, uint16_t bus) {
    *value = 0;
    CBusGuard pci(Bus::Pci);
    if (!pci)
        return 0;
    if (!HalSetIoPortValDword(0xCF8, PciAddress(bus, device, function, reg)))
        return 0;
    uint32_t dword = 0;
    if (!HalGetIoPortValDword(0xCFC, &dword))
        return 0;
    *value = static_cast<uint8_t>(dword >> ((reg & 3) * 8));
    return 1;
}

int PciWriteByte(uint8_t value, uint16_t device, uint16_t function, uint8_t reg, uint16_t bus) {
    CBusGuard pci(Bus::Pci);
    if (!pci)
        return 0;
    if (!HalSetIoPortValDword(0xCF8, PciAddress(bus, device, function, reg)))
        return 0;
    uint32_t dword = 0;
    if (!HalGetIoPortValDword(0xCFC, &dword))
        return 0;
    const unsigned shift = (reg & 3) * 8;
    dword = (dword & ~(0xFFu << shift)) | static_cast<uint32_t>(value) << shift;
    return HalSetIoPortValDword(0xCFC, dword);
}

// Bytes register+0 .. +n-1 (8-bit wrap), combined little-endian.
int PciReadWide(uint32_t* value, unsigned n, uint16_t device, uint16_t function, uint8_t reg,
                uint16_t bus) {
    *value = 0;
    CBusGuard pci(Bus::Pci);
    if (!pci)
        return 0;
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
        uint8_t b = 0;
        if (!PciReadByte(&b, device, function, static_cast<uint8_t>(reg + i), bus))
            return 0;
        v |= static_cast<uint32_t>(b) << (8 * i);
    }
    *value = v;
    return 1;
}

int PciWriteWide(uint32_t value, unsigned n, uint16_t device, uint16_t function, uint8_t reg,
                 uint16_t bus) {
    CBusGuard pci(Bus::Pci);
    if (!pci)
        return 0;
    for (unsigned i = 0; i < n; ++i)
        if (!PciWriteByte(static_cast<uint8_t>(value >> (8 * i)), device, function,
                          static_cast<uint8_t>(reg + i), bus))
            return 0;
    return 1;
}

bool Ready() { return State().ready.load() != 0; }

} // namespace

extern "C" {

int HalGetIoPortValByte(uint16_t port, uint8_t* value) {
    *value = 0;
    uint32_t v = 0;
    if (!PortRead(port, 1, &v))
        return 0;
    *value = static_cast<uint8_t>(v);
    return 1;
}

int HalGetIoPortValWord(uint16_t port, uint16_t* value) {
    *value = 0;
    uint32_t v = 0;
    if (!PortRead(port, 2, &v))
        return 0;
    *value = static_cast<uint16_t>(v);
    return 1;
}

int HalGetIoPortValDword(uint16_t port, uint32_t* value) { return PortRead(port, 4, value); }

int HalSetIoPortValByte(uint16_t port, uint8_t value) { return PortWrite(port, 1, value); }

int HalSetIoPortValWord(uint16_t port, uint16_t value) { return PortWrite(port, 2, value); }

int HalSetIoPortValDword(uint16_t port, uint32_t value) { return PortWrite(port, 4, value); }

int HalGetIoPortValArray(uint16_t first, uint8_t* buffer, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        if (!HalGetIoPortValByte(static_cast<uint16_t>(first + i), buffer + i))
            return 0;
    return 1;
}

int HalSetIoPortValArray(uint16_t first, const uint8_t* data, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        if (!HalSetIoPortValByte(static_cast<uint16_t>(first + i), data[i]))
            return 0;
    return 1;
}

int HalGetMemoryValByte(uint32_t address, uint8_t* value) {
    *value = 0;
    uint32_t v = 0;
    if (!MemoryAccess(address, 1, &v, false))
        return 0;
    *value = static_cast<uint8_t>(v);
    return 1;
}

int HalGetMemoryValWord(uint32_t address, uint16_t* value) {
    *value = 0;
    uint32_t v = 0;
    if (!MemoryAccess(address, 2, &v, false))
        return 0;
    *value = static_cast<uint16_t>(v);
    return 1;
}

int HalGetMemoryValDword(uint32_t address, uint32_t* value) {
    *value = 0;
    uint32_t v = 0;
    if (!MemoryAccess(address, 4, &v, false))
        return 0;
    *value = v;
    return 1;
}

int HalSetMemoryValByte(uint32_t address, uint8_t value) {
    uint32_t v = value;
    return MemoryAccess(address, 1, &v, true);
}

int HalSetMemoryValWord(uint32_t address, uint16_t value) {
    uint32_t v = value;
    return MemoryAccess(address, 2, &v, true);
}

int HalSetMemoryValDword(uint32_t address, uint32_t value) {
    return MemoryAccess(address, 4, &value, true);
}

int HalGetMemoryValArray(uint32_t address, uint8_t* buffer, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (!HalGetMemoryValByte(address + i, buffer + i))
            return 0;
    return 1;
}

int HalSetMemoryValArray(uint32_t address, const uint8_t* data, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (!HalSetMemoryValByte(address + i, data[i]))
            return 0;
    return 1;
}

int HalGetPciConfigurationValByte(uint8_t* value, uint8_t device, uint8_t function, uint8_t reg,
                                  uint8_t bus) {
    *value = 0;
    return Ready() ? PciReadByte(value, device, function, reg, bus) : 0;
}

int HalGetPciConfigurationValWord(uint16_t* value, uint8_t device, uint8_t function, uint8_t reg,
                                  uint8_t bus) {
    *value = 0;
    return Ready() ? GetPciConfigurationValWord(value, device, function, reg, bus) : 0;
}

int HalGetPciConfigurationValDword(uint32_t* value, uint8_t device, uint8_t function,
                                   uint8_t reg, uint8_t bus) {
    *value = 0;
    return Ready() ? PciReadWide(value, 4, device, function, reg, bus) : 0;
}

int HalGetPciConfigurationValArray(uint8_t* buffer, uint8_t count, uint8_t device,
                                   uint8_t function, uint8_t reg, uint8_t bus) {
    if (!Ready())
        return 0;
    for (uint8_t i = 0; i < count; ++i)
        if (!PciReadByte(buffer + i, device, function, static_cast<uint8_t>(reg + i), bus))
            return 0;
    return 1;
}

int HalSetPciConfigurationValByte(uint8_t value, uint8_t device, uint8_t function, uint8_t reg,
                                  uint8_t bus) {
    return Ready() ? PciWriteByte(value, device, function, reg, bus) : 0;
}

int HalSetPciConfigurationValWord(uint16_t value, uint8_t device, uint8_t function, uint8_t reg,
                                  uint8_t bus) {
    return Ready() ? PciWriteWide(value, 2, device, function, reg, bus) : 0;
}

int HalSetPciConfigurationValDword(uint32_t value, uint8_t device, uint8_t function, uint8_t reg,
                                   uint8_t bus) {
    return Ready() ? PciWriteWide(value, 4, device, function, reg, bus) : 0;
}

int HalSetPciConfigurationValArray(const uint8_t* data, uint8_t count, uint8_t device,
                                   uint8_t function, uint8_t reg, uint8_t bus) {
    if (!Ready())
        return 0;
    for (uint8_t i = 0; i < count; ++i)
        if (!PciWriteByte(data[i], device, function, static_cast<uint8_t>(reg + i), bus))
            return 0;
    return 1;
}

int HalGetCpuMSR(uint32_t index, uint32_t* low, uint32_t* high) {
    *low = 0;
    *high = 0;
    if (!Ready())
        return 0;
    if (hal::IDeviceChannel* channel = State().channel.load()) {
        driver::MsrRequest r{index, 0, 0};
        if (!channel->Control(driver::IOCTL_READ_MSR, &r, sizeof r, sizeof r))
            return 0;
        *low = r.low;
        *high = r.high;
        return 1;
    }
    if (State().nt.load())
        return 0;
    uint32_t lo = 0, hi = 0;
    if (!hal::Ring0ReadMsr(index, &lo, &hi))
        return 0;
    *low = lo;
    *high = hi;
    return 1;
}

int HalSetCpuMSR(uint32_t index, uint32_t low, uint32_t high) {
    if (!Ready())
        return 0;
    hal::IDeviceChannel* channel = State().channel.load();
    // Windows 9x has no MSR write path: not supported.
    if (!State().nt.load() || !channel)
        return 0;
    driver::MsrRequest r{index, low, high};
    return channel->Control(driver::IOCTL_WRITE_MSR, &r, sizeof r, sizeof r) ? 1 : 0;
}

} // extern "C"

int GetPciConfigurationValByte(uint8_t* value, uint16_t device, uint16_t function, uint8_t reg,
                               uint16_t bus) {
    return PciReadByte(value, device, function, reg, bus);
}

int GetPciConfigurationValWord(uint16_t* value, uint16_t device, uint16_t function, uint8_t reg,
                               uint16_t bus) {
    *value = 0;
    uint32_t v = 0;
    if (!PciReadWide(&v, 2, device, function, reg, bus))
        return 0;
    *value = static_cast<uint16_t>(v);
    return 1;
}

int GetPciConfigurationValDword(uint32_t* value, uint16_t device, uint16_t function, uint8_t reg,
                                uint16_t bus) {
    return PciReadWide(value, 4, device, function, reg, bus);
}

int SetPciConfigurationValByte(uint8_t value, uint16_t device, uint16_t function, uint8_t reg,
                               uint16_t bus) {
    return PciWriteByte(value, device, function, reg, bus);
}

int SetPciConfigurationValWord(uint16_t value, uint16_t device, uint16_t function, uint8_t reg,
                               uint16_t bus) {
    return PciWriteWide(value, 2, device, function, reg, bus);
}

int SetPciConfigurationValDword(uint32_t value, uint16_t device, uint16_t function, uint8_t reg,
                                uint16_t bus) {
    return PciWriteWide(value, 4, device, function, reg, bus);
}

// PCI configuration mechanism 1 at 0xCF8 (address) and 0xCFC-0xCFF (data),
// with a 256-byte configuration space per bus/device/function.
#pragma once

#include "sim/PortSpace.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace sim {

class CPciFunction {
public:
    CPciFunction(uint16_t vendor, uint16_t device);

    uint8_t Read8(uint8_t reg) const { return space_[reg]; }
    uint16_t Read16(uint8_t reg) const;
    uint32_t Read32(uint8_t reg) const;
    // Direct writes for building a board; they ignore the write mask.
    void Set8(uint8_t reg, uint8_t value) { space_[reg] = value; }
    void Set16(uint8_t reg, uint16_t value);
    void Set32(uint8_t reg, uint32_t value);
    // Bits that configuration writes may change (all but the first 16 bytes
    // by default); the identification registers stay read-only.
    void SetWriteMask(uint8_t reg, uint8_t mask) { writeMask_[reg] = mask; }

    // A configuration cycle's byte write through the mask; the hook runs
    // afterwards so a device can move I/O blocks behind a base register.
    void ConfigWrite8(uint8_t reg, uint8_t value);
    std::function<void(uint8_t reg)> onWrite;

private:
    std::array<uint8_t, 256> space_{};
    std::array<uint8_t, 256> writeMask_{};
};

class CPciBus : public IPortDevice {
public:
    static constexpr uint16_t kAddressPort = 0xCF8;
    static constexpr uint16_t kDataPort = 0xCFC;

    // Adds (or replaces) a function; the bus owns it.
    CPciFunction& Add(uint8_t bus, uint8_t device, uint8_t function, uint16_t vendorId,
                      uint16_t deviceId);
    CPciFunction* Find(uint8_t bus, uint8_t device, uint8_t function);
    // Where on bus 0 the function sits; false (and both 0) when it is not there.
    bool Locate(const CPciFunction* fn, uint8_t& device, uint8_t& function) const;

    uint32_t In(uint16_t port, unsigned width) override;
    void Out(uint16_t port, uint32_t value, unsigned width) override;

private:
    static uint32_t Key(uint8_t bus, uint8_t device, uint8_t function) {
        return static_cast<uint32_t>(bus) << 8 | (device & 0x1F) << 3 | (function & 7);
    }
    CPciFunction* Selected();

    uint32_t address_ = 0;
    std::map<uint32_t, std::unique_ptr<CPciFunction>> functions_;
};

} // namespace sim

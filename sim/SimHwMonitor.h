// The hardware monitor block behind a Super I/O chip: an address register at
// base + 5 and a data register at base + 6. Winbond parts select one of
// eight banks through register 0x4E (reachable in every bank); ITE parts
// have a single bank. This register file is the base the chip models build
// on: they override ReadRegister / WriteRegister for live registers.
#pragma once

#include "sim/PortSpace.h"

#include <array>
#include <cstdint>

namespace sim {

class CSimHwMonitor : public IPortDevice {
public:
    static constexpr uint8_t kBankSelect = 0x4E;

    // addressPort is base + 5; the data register follows it.
    CSimHwMonitor(bool banked, uint16_t addressPort);
    uint16_t AddressPort() const { return addressPort_; }

    uint32_t In(uint16_t port, unsigned width) override;
    void Out(uint16_t port, uint32_t value, unsigned width) override;

    uint8_t Bank() const;
    uint8_t Address() const { return address_; }
    // Raw register file access for tests and builders (no side effects).
    uint8_t Peek(uint8_t bank, uint8_t reg) const;
    void Poke(uint8_t bank, uint8_t reg, uint8_t value);

protected:
    virtual uint8_t ReadRegister(uint8_t bank, uint8_t reg);
    virtual void WriteRegister(uint8_t bank, uint8_t reg, uint8_t value);

private:
    bool banked_;
    uint16_t addressPort_;
    uint8_t address_ = 0;
    uint8_t bankSelect_ = 0;
    std::array<std::array<uint8_t, 256>, 8> regs_{};
};

} // namespace sim

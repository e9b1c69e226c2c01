#include "sim/SimHwMonitor.h"

namespace sim {

CSimHwMonitor::CSimHwMonitor(bool banked, uint16_t addressPort)
    : banked_(banked), addressPort_(addressPort) {
    if (banked_)
        bankSelect_ = 0x80; // power-on value of the bank register
}

uint8_t CSimHwMonitor::Bank() const { return banked_ ? (bankSelect_ & 0x07) : 0; }

uint8_t CSimHwMonitor::Peek(uint8_t bank, uint8_t reg) const {
    if (banked_ && reg == kBankSelect)
        return bankSelect_;
    return regs_[bank & 7][reg];
}

void CSimHwMonitor::Poke(uint8_t bank, uint8_t reg, uint8_t value) {
    if (banked_ && reg == kBankSelect)
        bankSelect_ = value;
    else
        regs_[bank & 7][reg] = value;
}

uint32_t CSimHwMonitor::In(uint16_t port, unsigned) {
    if (port == addressPort_)
        return address_;
    if (banked_ && address_ == kBankSelect)
        return bankSelect_;
    return ReadRegister(Bank(), address_);
}

void CSimHwMonitor::Out(uint16_t port, uint32_t value, unsigned) {
    const uint8_t b = static_cast<uint8_t>(value);
    if (port == addressPort_) {
        address_ = b;
        return;
    }
    if (banked_ && address_ == kBankSelect) {
        bankSelect_ = b;
        return;
    }
    WriteRegister(Bank(), address_, b);
}

uint8_t CSimHwMonitor::ReadRegister(uint8_t bank, uint8_t reg) { return regs_[bank][reg]; }

void CSimHwMonitor::WriteRegister(uint8_t bank, uint8_t reg, uint8_t value) {
    regs_[bank][reg] = value;
}

} // namespace sim

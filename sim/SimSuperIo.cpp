#include "sim/SimSuperIo.h"

#include <cctype>

namespace sim {

const ChipModelInfo kChipModels[7] = {
    {ChipModel::W83627HF, "W83627HF", false, 0x52, 0x17, 0x0B},
    {ChipModel::W83697HF, "W83697HF", false, 0x60, 0x10, 0x0B},
    {ChipModel::W83637HF, "W83637HF", false, 0x70, 0x80, 0x0B},
    {ChipModel::W83627THF, "W83627THF", false, 0x82, 0x83, 0x0B},
    {ChipModel::W83687THF, "W83687THF", false, 0x85, 0x01, 0x0B},
    {ChipModel::IT8705F, "IT8705F", true, 0x87, 0x05, 0x04},
    {ChipModel::IT8712F, "IT8712F", true, 0x87, 0x12, 0x04},
};

const ChipModelInfo* FindChipModel(const std::string& name) {
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const ChipModelInfo& m : kChipModels)
        if (upper == m.name)
            return &m;
    return nullptr;
}

const ChipModelInfo& InfoOf(ChipModel model) {
    for (const ChipModelInfo& m : kChipModels)
        if (m.model == model)
            return m;
    return kChipModels[0];
}

CSimSuperIo::CSimSuperIo(ChipModel model, uint16_t configPort, uint16_t monitorBase)
    : info_(InfoOf(model)), configPort_(configPort) {
    global_[0x20] = info_.id20;
    global_[0x21] = info_.id21;
    SetLdnRegister(info_.monitorLdn, 0x30, 0x01);
    SetLdnRegister(info_.monitorLdn, 0x60, static_cast<uint8_t>(monitorBase >> 8));
    SetLdnRegister(info_.monitorLdn, 0x61, static_cast<uint8_t>(monitorBase));
}

uint8_t CSimSuperIo::LdnRegister(uint8_t ldn, uint8_t reg) const {
    auto it = ldns_.find(ldn);
    return it == ldns_.end() ? 0 : it->second[reg];
}

void CSimSuperIo::SetLdnRegister(uint8_t ldn, uint8_t reg, uint8_t value) {
    ldns_[ldn][reg] = value;
}

uint16_t CSimSuperIo::MonitorBase() const {
    return static_cast<uint16_t>(LdnRegister(info_.monitorLdn, 0x60) << 8 |
                                 LdnRegister(info_.monitorLdn, 0x61));
}

uint32_t CSimSuperIo::In(uint16_t port, unsigned width) {
    if (!configMode_)
        return 0xFFFFFFFFu;
    uint32_t v = port == configPort_ ? index_ : ReadData();
    return width == 1 ? v : (v | (WidthMask(width) & ~0xFFu));
}

void CSimSuperIo::Out(uint16_t port, uint32_t value, unsigned) {
    const uint8_t b = static_cast<uint8_t>(value);
    if (!configMode_) {
        if (port != configPort_)
            return;
        // The enter key must arrive byte by byte on the index port; any
        // other byte starts the match over (it may begin a new key).
        static const uint8_t kWinbond[] = {0x87, 0x87};
        static const uint8_t kIte2E[] = {0x87, 0x01, 0x55, 0x55};
        static const uint8_t kIte4E[] = {0x87, 0x01, 0x55, 0xAA};
        const uint8_t* key = info_.ite ? (configPort_ == 0x4E ? kIte4E : kIte2E) : kWinbond;
        const unsigned length = info_.ite ? 4 : 2;
        if (b == key[keyPos_]) {
            if (++keyPos_ == length) {
                configMode_ = true;
                keyPos_ = 0;
            }
        } else {
            keyPos_ = b == key[0] ? 1 : 0;
        }
        return;
    }
    if (port == configPort_) {
        if (!info_.ite && b == 0xAA) {
            configMode_ = false;
            return;
        }
        index_ = b;
        return;
    }
    WriteData(b);
}

uint8_t CSimSuperIo::ReadData() {
    if (index_ == 0x07)
        return ldn_;
    if (index_ < 0x30)
        return global_[index_];
    return LdnRegister(ldn_, index_);
}

void CSimSuperIo::WriteData(uint8_t value) {
    if (index_ == 0x07) {
        ldn_ = value;
        return;
    }
    if (info_.ite && index_ == 0x02) {
        // Configure control: bit 1 returns the chip to its wait-for-key state.
        if (value & 0x02)
            configMode_ = false;
        return;
    }
    if (index_ == 0x20 || index_ == 0x21)
        return; // identification is read-only
    if (index_ < 0x30)
        global_[index_] = value;
    else
        SetLdnRegister(ldn_, index_, value);
}

} // namespace sim

// The configuration interface of a simulated Super I/O chip at 0x2E/0x2F or
// 0x4E/0x4F: the vendor's enter key, index/data access to the global and
// per-logical-device registers, and the exit sequence. Outside configuration
// mode the chip ignores the ports and reads as 0xFF, as real parts do.
#pragma once

#include "sim/PortSpace.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace sim {

enum class ChipModel { W83627HF, W83697HF, W83637HF, W83627THF, W83687THF, IT8705F, IT8712F };

struct ChipModelInfo {
    ChipModel model;
    const char* name;
    bool ite;
    uint8_t id20;       // register 0x20
    uint8_t id21;       // register 0x21 (ITE: low byte of the id; Winbond: revision)
    uint8_t monitorLdn; // logical device of the hardware monitor
};

// One row per chip, in the order of the monitor chip codes.
extern const ChipModelInfo kChipModels[7];
const ChipModelInfo* FindChipModel(const std::string& name);
const ChipModelInfo& InfoOf(ChipModel model);

class CSimSuperIo : public IPortDevice {
public:
    CSimSuperIo(ChipModel model, uint16_t configPort, uint16_t monitorBase);

    uint32_t In(uint16_t port, unsigned width) override;
    void Out(uint16_t port, uint32_t value, unsigned width) override;

    ChipModel Model() const { return info_.model; }
    const ChipModelInfo& Info() const { return info_; }
    uint16_t ConfigPort() const { return configPort_; }
    bool InConfigMode() const { return configMode_; }
    uint8_t LdnRegister(uint8_t ldn, uint8_t reg) const;
    void SetLdnRegister(uint8_t ldn, uint8_t reg, uint8_t value);
    uint16_t MonitorBase() const;

private:
    uint8_t ReadData();
    void WriteData(uint8_t value);

    const ChipModelInfo& info_;
    uint16_t configPort_;
    bool configMode_ = false;
    unsigned keyPos_ = 0;
    uint8_t index_ = 0;
    uint8_t ldn_ = 0;
    std::array<uint8_t, 0x30> global_{};
    std::map<uint8_t, std::array<uint8_t, 256>> ldns_;
};

} // namespace sim

#include "platform/CChipset.h"

#include "hwaccess/Hal.h"
#include "platform/SouthBridgeTable.h"

#include <cstring>

using chipset::BaseSource;
using chipset::BaseSources;

namespace {

constexpr uint16_t kNoBase = 0xFFFF;
constexpr uint16_t kDelayPort = 0xEB;

// One base address from its source; a failed configuration read fails.
// Each configuration access is one call here so that it can be guarded.
int ReadBase(const BaseSource& source, uint16_t& base) {
    base = kNoBase;
    if (source.kind == BaseSource::Zero) {
        base = 0;
        return 1;
    }
    if (source.kind != BaseSource::Config) return 0;
    uint16_t raw = 0;
    if (!GetPciConfigurationValWord(&raw, source.device, source.function, source.reg, 0)) return 0;
    base = static_cast<uint16_t>((raw & 0xFFF0) + source.add);
    return 1;
}

void Pause() {
    HalSetIoPortValByte(kDelayPort, 0);
}

} // namespace

CChipset::CChipset()
    : m_valid(0), m_southBridgeCode(chipset::kUnknownCode), m_gpioBase(kNoBase),
      m_acpiBase(kNoBase), m_smbusBase1(kNoBase), m_smbusBase2(kNoBase), m_vendorId(0xFFFF),
      m_deviceId(0xFFFF), m_name{} {
    m_valid = GetID() && getGpioBaseAddr() && getAcpiBaseAddr() && getSmbusBaseAddr() ? 1 : 0;
}

CChipset::~CChipset() = default;

int CChipset::GetIDString(char* name) const {
    if (!name) return 0;
    std::memcpy(name, m_name, sizeof m_name); // always NUL-terminated within kNameSize
    return 1;
}

int CChipset::GetID() {
    for (uint8_t device : chipset::kProbeDevices) {
        uint32_t id = 0;
        if (!GetPciConfigurationValDword(&id, device, 0, 0x00, 0)) continue;
        const uint16_t vendor = static_cast<uint16_t>(id);
        const uint16_t deviceId = static_cast<uint16_t>(id >> 16);
        for (int i = 0; i < chipset::kSouthBridgeCount; ++i) {
            const chipset::SouthBridgeRow& row = chipset::kSouthBridges[i];
            if (row.vendor != vendor || row.device != deviceId) continue;
            m_southBridgeCode = row.code;
            m_vendorId = vendor;
            m_deviceId = deviceId;
            std::memset(m_name, 0, sizeof m_name);
            std::memcpy(m_name, row.name, std::strlen(row.name));
            return 1;
        }
    }
    return 0;
}

int CChipset::getGpioBaseAddr() {
    const BaseSources* s = chipset::FindBaseSources(m_southBridgeCode);
    if (!s) {
        m_gpioBase = kNoBase;
        return 0;
    }
    return ReadBase(s->gpio, m_gpioBase);
}

int CChipset::getAcpiBaseAddr() {
    const BaseSources* s = chipset::FindBaseSources(m_southBridgeCode);
    if (!s) {
        m_acpiBase = kNoBase;
        return 0;
    }
    return ReadBase(s->acpi, m_acpiBase);
}

int CChipset::getSmbusBaseAddr() {
    const BaseSources* s = chipset::FindBaseSources(m_southBridgeCode);
    if (!s) {
        m_smbusBase1 = m_smbusBase2 = kNoBase;
        return 0;
    }
    return ReadBase(s->smbus1, m_smbusBase1) && ReadBase(s->smbus2, m_smbusBase2);
}

// --- Power-management registers ----------------------------------------------

int CChipset::GetPmIoValByte(uint8_t offset, uint8_t* value) {
    return HalGetIoPortValByte(static_cast<uint16_t>(m_acpiBase + offset), value);
}
int CChipset::GetPmIoValWord(uint8_t offset, uint16_t* value) {
    return HalGetIoPortValWord(static_cast<uint16_t>(m_acpiBase + offset), value);
}
int CChipset::GetPmIoValDword(uint8_t offset, uint32_t* value) {
    return HalGetIoPortValDword(static_cast<uint16_t>(m_acpiBase + offset), value);
}
int CChipset::SetPmIoValByte(uint8_t offset, uint8_t value) {
    return HalSetIoPortValByte(static_cast<uint16_t>(m_acpiBase + offset), value);
}
int CChipset::SetPmIoValWord(uint8_t offset, uint16_t value) {
    return HalSetIoPortValWord(static_cast<uint16_t>(m_acpiBase + offset), value);
}
int CChipset::SetPmIoValDword(uint8_t offset, uint32_t value) {
    return HalSetIoPortValDword(static_cast<uint16_t>(m_acpiBase + offset), value);
}

// --- GPIO registers --------------------------------------------------------------

namespace {

int ReadBytes(uint16_t base, uint8_t offset, unsigned count, uint32_t& value) {
    value = 0;
    for (unsigned i = 0; i < count; ++i) {
        uint8_t b = 0;
        if (!HalGetIoPortValByte(static_cast<uint16_t>(base + offset + i), &b)) {
            value = 0;
            return 0;
        }
        value |= static_cast<uint32_t>(b) << (8 * i);
    }
    return 1;
}

int WriteBytes(uint16_t base, uint8_t offset, unsigned count, uint32_t value) {
    for (unsigned i = 0; i < count; ++i)
        if (!HalSetIoPortValByte(static_cast<uint16_t>(base + offset + i),
                                 static_cast<uint8_t>(value >> (8 * i))))
            return 0;
    return 1;
}

} // namespace

int CChipset::GetGPIOValByte(uint8_t offset, uint8_t* value) {
    return HalGetIoPortValByte(static_cast<uint16_t>(m_gpioBase + offset), value);
}

int CChipset::GetGPIOValWord(uint8_t offset, uint16_t* value) {
    if (!value) return 0;
    *value = 0;
    uint32_t v = 0;
    if (!ReadBytes(m_gpioBase, offset, 2, v)) return 0;
    *value = static_cast<uint16_t>(v);
    return 1;
}

int CChipset::GetGPIOValDword(uint8_t offset, uint32_t* value) {
    if (!value) return 0;
    *value = 0;
    return ReadBytes(m_gpioBase, offset, 4, *value);
}

int CChipset::SetGPIOValByte(uint8_t offset, uint8_t value) {
    return HalSetIoPortValByte(static_cast<uint16_t>(m_gpioBase + offset), value);
}
int CChipset::SetGPIOValWord(uint8_t offset, uint16_t value) {
    return WriteBytes(m_gpioBase, offset, 2, value);
}
int CChipset::SetGPIOValDword(uint8_t offset, uint32_t value) {
    return WriteBytes(m_gpioBase, offset, 4, value);
}

// --- GPIO lines ------------------------------------------------------------------

int CChipset::EnableGPIO(int line) {
    const int code = m_southBridgeCode;
    if (chipset::IsIntelCode(code)) return EnableGPIO_Intel(line);
    if (chipset::IsSisCode(code)) return EnableGPIO_SiS(line);
    if (chipset::IsNvidiaCode(code)) return EnableGPIO_nVidia(line);
    return chipset::IsViaGpioNoOpCode(code) ? 1 : 0;
}

int CChipset::DisableGPIO(int line) {
    const int code = m_southBridgeCode;
    if (chipset::IsIntelCode(code)) return DisableGPIO_Intel(line);
    if (chipset::IsSisCode(code)) return DisableGPIO_SiS(line);
    if (chipset::IsNvidiaCode(code)) return DisableGPIO_nVidia(line);
    return chipset::IsViaGpioNoOpCode(code) ? 1 : 0;
}

int CChipset::IsGPIOEnable(int line) {
    const int code = m_southBridgeCode;
    if (chipset::IsIntelCode(code)) return IsGPIOEnable_Intel(line);
    if (chipset::IsSisCode(code)) return IsGPIOEnable_SiS(line);
    if (chipset::IsNvidiaCode(code)) return IsGPIOEnable_nVidia(line);
    return chipset::IsViaGpioNoOpCode(code) ? 1 : -1;
}

// Intel: level registers GP_LVL (0x0C) for lines 0-31, GP_LVL2 (0x38) above.
int CChipset::SetGPIOBit_Intel(int line, bool set) {
    const uint8_t reg = line < 32 ? 0x0C : 0x38;
    const uint32_t bit = 1u << (line & 31);
    uint32_t v = 0;
    if (!GetGPIOValDword(reg, &v)) return 0;
    return SetGPIOValDword(reg, set ? (v | bit) : (v & ~bit));
}

int CChipset::EnableGPIO_Intel(int line) {
    return SetGPIOBit_Intel(line, true);
}
int CChipset::DisableGPIO_Intel(int line) {
    return SetGPIOBit_Intel(line, false);
}

// The input's state from the GPE0 status word, after clearing a stale
// latched event (write the bits back, then read what is still asserted).
int CChipset::IsGPIOEnable_Intel(int line) {
    const uint16_t bit = static_cast<uint16_t>(1u << (line & 31)); // 0 for bits 16-31
    uint16_t inversion = 0, status = 0;
    if (!GetGPIOValWord(0x2C, &inversion) || !GetPmIoValWord(0x2A, &status)) return -1;
    Pause();
    Pause();
    if (!SetPmIoValWord(0x2A, status)) return -1;
    Pause();
    Pause();
    if (!GetPmIoValWord(0x2A, &status)) return -1;
    if (inversion & bit) return (status & bit) ? 0 : 1;
    return (status & bit) ? 1 : 0;
}

// SiS: lines 0-7. Clearing the line's bit at ACPI base + 0x68 (which clears
// bits 8-15 as well) makes it an output; its level is at ACPI base + 0x64.
// Lines outside 0-7 have no bit: refused before any access.
int CChipset::ReleaseGPIOLine_SiS(uint8_t mask) {
    uint16_t v = 0;
    if (!GetPmIoValWord(0x68, &v)) return 0;
    Pause();
    if (!SetPmIoValWord(0x68, static_cast<uint16_t>(v & (~mask & 0x00FF)))) return 0;
    Pause();
    return 1;
}

int CChipset::SetGPIOLine_SiS(int line, bool enable) {
    if (line < 0 || line > 7) return 0;
    const uint8_t mask = static_cast<uint8_t>(1u << line);
    uint16_t v = 0;
    if (!ReleaseGPIOLine_SiS(mask) || !GetPmIoValWord(0x64, &v)) return 0;
    Pause();
    const uint16_t out =
        enable ? static_cast<uint16_t>(v | mask) : static_cast<uint16_t>(v & (~mask & 0x00FF));
    if (!SetPmIoValWord(0x64, out)) return 0;
    Pause();
    return 1;
}

int CChipset::EnableGPIO_SiS(int line) {
    return SetGPIOLine_SiS(line, true);
}
int CChipset::DisableGPIO_SiS(int line) {
    return SetGPIOLine_SiS(line, false);
}

int CChipset::IsGPIOEnable_SiS(int line) {
    if (line < 0 || line > 7) return -1;
    const uint8_t mask = static_cast<uint8_t>(1u << line);
    uint16_t v = 0;
    if (!ReleaseGPIOLine_SiS(mask) || !GetPmIoValWord(0x64, &v)) return -1;
    Pause();
    return (v & mask) ? 1 : 0;
}

// nVidia: one byte register per line at GPIO base + (line - 64).
int CChipset::SetGPIOLine_nVidia(int line, uint8_t keep, uint8_t set) {
    const uint16_t port = static_cast<uint16_t>(m_gpioBase + (line - 64));
    uint8_t v = 0;
    if (!HalGetIoPortValByte(port, &v)) return 0;
    return HalSetIoPortValByte(port, static_cast<uint8_t>((v & keep) | set));
}

int CChipset::EnableGPIO_nVidia(int line) {
    return SetGPIOLine_nVidia(line, 0xF5, 0x05);
}
int CChipset::DisableGPIO_nVidia(int line) {
    return SetGPIOLine_nVidia(line, 0xF4, 0x04);
}

int CChipset::IsGPIOEnable_nVidia(int line) {
    const uint16_t port = static_cast<uint16_t>(m_gpioBase + (line - 64));
    uint8_t v = 0;
    if (!HalGetIoPortValByte(port, &v) || !HalSetIoPortValByte(port, v & 0xF3) ||
        !HalGetIoPortValByte(port, &v))
        return -1;
    return (v >> 5) & 1;
}

int CChipset::IsNvidiaOndieVgaUse() {
    uint8_t v = 0;
    if (!GetPciConfigurationValByte(&v, 30, 0, 0x4C, 0)) return -1;
    return v & 1;
}

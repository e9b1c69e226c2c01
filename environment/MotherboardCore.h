// What the 8-bit and the UTF-16 motherboard objects have in common, written
// once over the record and the character type: the chip-id table (driver
// class, monitor chip code, duty full scale), the fan mode table, the
// voltage scaling selectors and the readings by logical index. Internal to
// the environment library.
#pragma once

#include "environment/EnvironmentData.h"
#include "hwmonitor/CITE_IT8705F.h"
#include "hwmonitor/CITE_IT8712F.h"
#include "hwmonitor/CWinbond_W83627HF.h"
#include "hwmonitor/CWinbond_W83627THF.h"
#include "hwmonitor/CWinbond_W83637HF.h"
#include "hwmonitor/CWinbond_W83687THF.h"
#include "hwmonitor/CWinbond_W83697HF.h"
#include "hwmonitor/IHwMonitor.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

namespace mbcore {

struct ChipRow {
    uint32_t chipId;
    int code;
    int maxDuty;
    IHwMonitor* (*create)();
};
template <class T> IHwMonitor* Make() {
    return new T();
}
inline constexpr ChipRow kChips[] = {
    {0x0021, 0x10000, 255, &Make<CWinbond_W83627HF>},
    {0x0060, 0x10001, 255, &Make<CWinbond_W83697HF>},
    {0x0080, 0x10002, 255, &Make<CWinbond_W83637HF>},
    {0x0090, 0x10003, 255, &Make<CWinbond_W83627THF>},
    {0x8541, 0x10004, 255, &Make<CWinbond_W83687THF>},
    {0x8705, 0x10005, 127, &Make<CITE_IT8705F>},
    {0x8712, 0x10006, 127, &Make<CITE_IT8712F>},
};

constexpr bool UniqueChips() {
    for (size_t i = 0; i < std::size(kChips); ++i)
        for (size_t j = i + 1; j < std::size(kChips); ++j)
            if (kChips[i].chipId == kChips[j].chipId || kChips[i].code == kChips[j].code)
                return false;
    return true;
}
static_assert(UniqueChips(), "one row per chip id and monitor chip code");

inline const ChipRow* FindChip(uint32_t chipId) {
    for (const ChipRow& r : kChips)
        if (r.chipId == chipId) return &r;
    return nullptr;
}
// A new driver object for the chip id, or null for an unknown id.
inline IHwMonitor* CreateChip(uint32_t chipId) {
    const ChipRow* r = FindChip(chipId);
    return r ? r->create() : nullptr;
}
// Monitor chip code 0x10000-0x10006, -1 for an unknown id.
inline int ChipCode(uint32_t chipId) {
    const ChipRow* r = FindChip(chipId);
    return r ? r->code : -1;
}
inline int MaxDuty(uint32_t chipId) {
    const ChipRow* r = FindChip(chipId);
    return r ? r->maxDuty : 0;
}

// Board-level fan modes and the chip's mode and output codes for each.
enum : int {
    kModeManualFirstOutput = 0x20000,
    kModeManualSecondOutput = 0x20001,
    kModeSpeedCruise = 0x20002,
    kModeThermalCruise = 0x20003,
    kModeIteOnOff = 0x20004,
    kModeIteSmartGuardian = 0x20005,
};
struct ModeRow {
    int mode;
    uint32_t chipId;
    int chipMode;
    int output;
};
inline constexpr ModeRow kModes[] = {
    {0x20000, 0x0090, 0x10411, 0x10417}, {0x20000, 0x8541, 0x10512, 0x10518},
    {0x20001, 0x0090, 0x10411, 0x10418}, {0x20001, 0x8541, 0x10512, 0x10519},
    {0x20002, 0x0090, 0x10412, 0},       {0x20002, 0x8541, 0x10513, 0},
    {0x20003, 0x0090, 0x10413, 0},       {0x20003, 0x8541, 0x10514, 0},
    {0x20004, 0x8705, 0x10618, 0},       {0x20004, 0x8712, 0x10718, 0},
    {0x20005, 0x8705, 0x10619, 0},       {0x20005, 0x8712, 0x10719, 0},
};

constexpr bool UniqueModes() {
    for (size_t i = 0; i < std::size(kModes); ++i)
        for (size_t j = i + 1; j < std::size(kModes); ++j)
            if (kModes[i].mode == kModes[j].mode && kModes[i].chipId == kModes[j].chipId)
                return false;
    return true;
}
static_assert(UniqueModes(), "one row per mode and chip");

// The board-level mode of a chip's mode and output codes, or -1.
inline int BoardMode(int chipMode, int output) {
    switch (chipMode) {
    case 0x10411:
    case 0x10512:
        if (output == 0x10417 || output == 0x10518) return kModeManualFirstOutput;
        if (output == 0x10418 || output == 0x10519) return kModeManualSecondOutput;
        return -1;
    case 0x10412:
    case 0x10513:
        return kModeSpeedCruise;
    case 0x10413:
    case 0x10514:
        return kModeThermalCruise;
    case 0x10618:
    case 0x10718:
        return kModeIteOnOff;
    case 0x10619:
    case 0x10719:
        return kModeIteSmartGuardian;
    default:
        return -1;
    }
}

// Voltage scaling selector by label and voltage chip; labels compare
// without regard to (ASCII) case, and every other chip takes selector 0.
struct ScaleRow {
    const char* label;
    int w83627thf, w83687thf, it8705f, it8712f;
};
inline constexpr ScaleRow kScales[] = {
    {"Vcore", 0, 0, 0x10610, 0x10710},
    {"+3.3V", 0x10419, 0x1051A, 0x10611, 0x10711},
    {"Dual3.3V", 0x10419, 0x1051A, 0x10611, 0x10711},
    {"+2.5V", 0x1041C, 0x1051D, 0x10612, 0x10712},
    {"+5V", 0x1041A, 0x1051B, 0x10613, 0x10713},
    {"+12V", 0x1041B, 0x1051C, 0x10614, 0x10714},
    {"-12V", 0, 0, 0x10616, 0x10716},
    {"-5V", 0, 0, 0x10615, 0x10715},
    {"Vsb", 0, 0, 0x10617, 0x10717},
};

template <class Ch> uint32_t Lower(Ch c) {
    const uint32_t u = static_cast<uint32_t>(static_cast<typename std::make_unsigned<Ch>::type>(c));
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

template <class Ch> bool SameText(const Ch* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    return *a == Ch(0) && *b == '\0';
}

template <class Ch> int ScaleSelector(const Ch* label, uint32_t chipId) {
    for (const ScaleRow& r : kScales) {
        if (!SameText(label, r.label)) continue;
        switch (chipId) {
        case 0x0090:
            return r.w83627thf;
        case 0x8541:
            return r.w83687thf;
        case 0x8705:
            return r.it8705f;
        case 0x8712:
            return r.it8712f;
        default:
            return 0;
        }
    }
    return 0;
}

// Label of a record slot into a caller's buffer (at most 15 characters and
// a NUL); nothing for a null buffer.
template <class Ch> void CopyLabel(Ch* buffer, const Ch (&label)[kEnvLabelSize]) {
    if (!buffer) return;
    int n = 0;
    while (n < kEnvLabelSize - 1 && label[n])
        ++n;
    for (int i = 0; i < n; ++i)
        buffer[i] = label[i];
    buffer[n] = Ch(0);
}

// The readings and commands by logical index over a record R (8-bit or
// UTF-16). An index outside the record gives the failure result and leaves
// the label as it was.
template <class R> struct Readings {
    using Ch = typename std::remove_all_extents<decltype(R::FanLabel)>::type;

    static int SetFanSpeed(IHwMonitor* chip, const R* r, int fan, int value) {
        if (!chip || !r || fan < 1 || fan > kEnvFanCount) return 0;
        // Callers send 255 as "full speed" on every chip (the value crosses
        // as 8 bits): a duty above the chip's full scale is its full scale,
        // never the low bits of it, which could stop the fan. A negative
        // duty means nothing and is refused.
        const int full = MaxDuty(r->FanChip);
        if (value < 0 || full <= 0) return 0;
        if (value > full) value = full;
        return chip->SetFanSpeed(static_cast<int>(r->FanPin[fan - 1]), static_cast<uint8_t>(value),
                                 0) >= 0
                   ? 1
                   : 0;
    }

    static double GetTemperatureC(IHwMonitor* chip, const R* r, int index, Ch* label) {
        if (!chip || !r || index < 1 || index > kEnvTempCount) return -1.0;
        CopyLabel(label, r->TempLabel[index - 1]);
        double celsius = -1.0;
        if (chip->GetTemperatureC(static_cast<int>(r->TempPin[index - 1]), &celsius) < 0)
            return -1.0;
        return celsius;
    }

    static double GetVoltage(IHwMonitor* chip, const R* r, int index, Ch* label) {
        if (!r || index < 1 || index > kEnvVinCount) return -1.0;
        CopyLabel(label, r->VinLabel[index - 1]);
        if (!chip) return -1.0;
        Ch own[kEnvLabelSize];
        CopyLabel(own, r->VinLabel[index - 1]);
        double volts = -1.0;
        if (chip->GetVoltage(static_cast<int>(r->VinPin[index - 1]), &volts,
                             ScaleSelector(own, r->VinChip)) < 0)
            return -1.0;
        return volts;
    }

    static int SetFanMode(IHwMonitor* chip, const R* r, int fan, int mode) {
        if (!chip || !r || fan < 1 || fan > kEnvFanCount) return 1;
        for (const ModeRow& m : kModes)
            if (m.mode == mode && m.chipId == r->FanChip)
                chip->SetFanMode(static_cast<int>(r->FanPin[fan - 1]), m.chipMode, m.output);
        return 1;
    }

    static int GetFanMode(IHwMonitor* chip, const R* r, int fan) {
        if (!chip || !r || fan < 1 || fan > kEnvFanCount) return -1;
        int mode = 0, output = 0;
        chip->GetFanMode(static_cast<int>(r->FanPin[fan - 1]), &mode, &output);
        return BoardMode(mode, output);
    }

    // The fans' start-up modes: a fan with a mode gets divisor, mode and (on
    // a W83627THF) its tolerance, then every present fan its mode with the
    // record's active level.
    static void InitHardware(IHwMonitor* chip, const R* r, int divisor) {
        if (!chip || !r) return;
        for (int slot = 0; slot < kEnvFanCount; ++slot) {
            const int pin = static_cast<int>(r->FanPin[slot]);
            const int mode = static_cast<int>(r->FanD4Mode[slot]);
            const uint32_t tolerance = r->FanD4Tolerance[slot];
            const int active = static_cast<int>(r->FanD4Active);
            if (pin && mode) {
                chip->SetFanDivisor(pin, divisor);
                chip->SetFanMode(pin, mode, 0);
                if (chip->SuperIo().GetChipId() == 0x0090 && tolerance)
                    chip->SetFanSpeed(pin, static_cast<uint8_t>(tolerance), 0x10415);
            }
            if (pin) chip->SetFanMode(pin, mode, active ? active : 0);
        }
    }
};

} // namespace mbcore

// The south bridges CChipset knows, and where each keeps the I/O bases of
// its GPIO, power-management and SMBus blocks. Internal to the library and
// its tests (the simulated boards build their bridges from the same rows).
#pragma once

#include <cstdint>
#include <cstring>

namespace chipset {

// One row as it is stored: 40 bytes, the name NUL-terminated in 32.
struct SouthBridgeRow {
    int32_t code;
    uint16_t vendor;
    uint16_t device;
    char name[32];
};
static_assert(sizeof(SouthBridgeRow) == 40, "rows are 40 bytes");

constexpr uint16_t kVendorIntel = 0x8086;
constexpr uint16_t kVendorVia = 0x1106;
constexpr uint16_t kVendorSis = 0x1039;
constexpr uint16_t kVendorNvidia = 0x10DE;

// "Unlisted" rows carry device 0xFFFF, which no present device reports, so
// they never match; they keep the vendor's code range in one place.
constexpr SouthBridgeRow kSouthBridges[] = {
    {0, kVendorIntel, 0x2641, "Intel ICH6 Mobile"},
    {1, kVendorIntel, 0x2640, "Intel ICH6 Desktop"},
    {2, kVendorIntel, 0x24DC, "Intel ICH5 Mobile"},
    {3, kVendorIntel, 0x24D0, "Intel ICH5 Desktop"},
    {4, kVendorIntel, 0x24C0, "Intel ICH4 Desktop"},
    {5, kVendorIntel, 0x24CC, "Intel ICH4 Mobile"},
    {6, kVendorIntel, 0x248C, "Intel ICH3 Mobile"},
    {7, kVendorIntel, 0x2440, "Intel ICH2 Desktop"},
    {8, kVendorIntel, 0xFFFF, "Intel Unlisted NB"},
    {9, kVendorVia, 0x3227, "VIA VT8237"},
    {10, kVendorVia, 0x3177, "VIA VT8235"},
    {11, kVendorVia, 0x3147, "VIA VT8233"},
    {12, kVendorVia, 0x0686, "VIA VT686B"},
    {13, kVendorVia, 0xFFFF, "VIA Unlisted NB"},
    {14, kVendorSis, 0x0008, "SiS 961/962/963"},
    {15, kVendorSis, 0x0964, "SiS 964"},
    {16, kVendorSis, 0xFFFF, "SiS Unlisted NB"},
    {17, kVendorNvidia, 0x0060, "nVidia MCP2/MCP2a"},
    {18, kVendorNvidia, 0x00D0, "nVidia Crush K8"},
    {19, kVendorNvidia, 0xFFFF, "nVidia Unlisted NB"},
    {20, 0, 0, "Unknown"},
};
constexpr int kSouthBridgeCount = 20; // rows searched; the last row ends the table
constexpr int kUnknownCode = 20;

constexpr bool RowsNumberedInOrder() {
    for (int i = 0; i <= kSouthBridgeCount; ++i)
        if (kSouthBridges[i].code != i) return false;
    return true;
}
static_assert(RowsNumberedInOrder(), "a row's code is its position");
static_assert(sizeof(kSouthBridges) / sizeof(kSouthBridges[0]) == kSouthBridgeCount + 1,
              "twenty bridges and the end row");

// PCI devices (bus 0, function 0) probed for the bridge, in this order.
constexpr uint8_t kProbeDevices[] = {1, 17, 31, 2, 7};

// Where one base address comes from: a 16-bit configuration read, masked
// with 0xFFF0, plus an offset; or the constant 0; or nothing (no such base).
struct BaseSource {
    enum Kind : uint8_t { None, Config, Zero } kind;
    uint8_t device;
    uint8_t function;
    uint8_t reg;
    uint16_t add;
};

struct BaseSources {
    int firstCode;
    int lastCode;
    BaseSource gpio, acpi, smbus1, smbus2;
};

constexpr BaseSource Cfg(uint8_t device, uint8_t function, uint8_t reg, uint16_t add = 0) {
    return BaseSource{BaseSource::Config, device, function, reg, add};
}
constexpr BaseSource kZero{BaseSource::Zero, 0, 0, 0, 0};

constexpr BaseSources kBaseSources[] = {
    {0, 7, Cfg(31, 0, 0x58), Cfg(31, 0, 0x40), Cfg(31, 3, 0x20), kZero},          // Intel ICH
    {9, 11, Cfg(17, 0, 0x88), Cfg(17, 0, 0x88), Cfg(17, 0, 0xD0), kZero},         // VIA VT823x
    {12, 12, Cfg(17, 0, 0x48), Cfg(17, 0, 0x48), Cfg(17, 0, 0x48), kZero},        // VIA VT686B
    {14, 14, Cfg(2, 0, 0x74), Cfg(2, 0, 0x74), Cfg(2, 1, 0x20), kZero},           // SiS 96x
    {15, 15, Cfg(2, 0, 0x74), Cfg(2, 0, 0x74), Cfg(2, 0, 0x74, 0xE0), kZero},     // SiS 964
    {17, 17, Cfg(1, 0, 0x64), Cfg(1, 0, 0x60), Cfg(1, 1, 0x50), Cfg(1, 1, 0x54)}, // MCP2
    {18, 18, Cfg(1, 0, 0xD4), Cfg(1, 0, 0xD0), Cfg(1, 1, 0x50), Cfg(1, 1, 0x54)}, // Crush K8
};

constexpr const BaseSources* FindBaseSources(int code) {
    for (const BaseSources& s : kBaseSources)
        if (code >= s.firstCode && code <= s.lastCode) return &s;
    return nullptr;
}

constexpr bool SourcesOnlyForRealDevices() {
    for (const BaseSources& s : kBaseSources)
        for (int c = s.firstCode; c <= s.lastCode; ++c)
            if (c < 0 || c >= kSouthBridgeCount || kSouthBridges[c].device == 0xFFFF) return false;
    return true;
}
static_assert(SourcesOnlyForRealDevices(), "unlisted rows have no base addresses");

// Codes whose GPIO lines are switched by each vendor's routine.
constexpr bool IsIntelCode(int code) {
    return code >= 0 && code <= 7;
}
constexpr bool IsViaGpioNoOpCode(int code) {
    return code == 12;
}
constexpr bool IsSisCode(int code) {
    return code == 14 || code == 15;
}
constexpr bool IsNvidiaCode(int code) {
    return code == 17 || code == 18;
}

} // namespace chipset

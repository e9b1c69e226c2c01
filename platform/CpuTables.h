// The processor tables: vendor texts of CPUID leaf 0 and the type table
// (type code, vendor name, type name, code name). The texts are the ones
// the information tab has always shown, spelling included, so that settings
// and board database entries keyed on them keep matching.
#pragma once

#include "platform/CCpu.h"

#include <cstddef>
#include <cstdint>

namespace cpu {

struct VendorRow {
    const char* text; // 12 characters of EBX, EDX, ECX
    uint32_t code;
};

inline constexpr VendorRow kVendors[] = {
    {"AuthenticAMD", kCpuVendorAmd},
    {"GenuineIntel", kCpuVendorIntel},
    {"CyrixInstead", kCpuVendorCyrix},
    {"CentaurHauls", kCpuVendorCentaur},
};

struct TypeRow {
    uint32_t code;
    const char* vendor;
    const char* type;
    const char* codeName;
};

// Searched by type code up to the end row. 0x30105 (an AMD family 5 model
// above 8) has no row.
inline constexpr TypeRow kTypes[] = {
    {0x30101, "AMD", "486", ""},
    {0x30102, "AMD", "5X85", ""},
    {0x30103, "AMD", "K6", ""},
    {0x30104, "AMD", "K6-2", ""},
    {0x30106, "AMD", "Athlon", ""},
    {0x30107, "AMD", "Athlon", "Thunderbird"},
    {0x30108, "AMD", "Duron", "Spitfire"},
    {0x30109, "AMD", "Athlon XP", "Palomino"},
    {0x3010A, "AMD", "Duron", "Morgan"},
    {0x3010B, "AMD", "Athlon XP", "Barton"},
    {0x3010C, "AMD", "Athlon 64", "ClawHammer"},
    {0x3010D, "AMD", "Opteron", ""},
    {0x301FF, "AMD", "Unknown Type", ""},
    {0x30201, "Intel", "", ""},
    {0x30202, "Intel", "", ""},
    {0x30203, "Intel", "", ""},
    {0x30204, "Intel", "", ""},
    {0x30205, "Intel", "", ""},
    {0x30206, "Intel", "", ""},
    {0x30207, "Intel", "", ""},
    {0x30208, "Intel", "Pentuim", ""},
    {0x30209, "Intel", "Pentium with MMX", ""},
    {0x3020A, "Intel", "Pentuim Pro", ""},
    {0x3020B, "Intel", "Pentium-II", ""},
    {0x3020C, "Intel", "Celeron", ""},
    {0x3020D, "Intel", "Pentium III", ""},
    {0x3020E, "Intel", "Pentium III", "Tualatin"},
    {0x3020F, "Intel", "Pentium 4", "Willamette"},
    {0x30210, "Intel", "Pentium 4", "Northwood"},
    {0x30211, "Intel(R)", "Celeron", ""},
    {0x30212, "Intel(R)", "Pentium 4 Exterme", "Prescott"},
    {0x302FF, "Intel", "Unknown Type", ""},
    {0x30301, "VIA", "Cyrix III", "Samuel 1"},
    {0x30302, "VIA", "Cyrix III", "Samuel 2"},
    {kCpuUnknown, "Unknown CPU", "", ""},
};

// Each text of a row holds at most 31 characters.
constexpr bool FitsRow(const char* s) {
    std::size_t n = 0;
    while (s[n])
        ++n;
    return n <= 31;
}

constexpr bool TypeTableSound() {
    constexpr std::size_t n = sizeof kTypes / sizeof kTypes[0];
    for (std::size_t i = 0; i < n; ++i) {
        if (!FitsRow(kTypes[i].vendor) || !FitsRow(kTypes[i].type) || !FitsRow(kTypes[i].codeName))
            return false;
        for (std::size_t j = i + 1; j < n; ++j)
            if (kTypes[i].code == kTypes[j].code) return false;
        if (kTypes[i].code == 0x30105) return false;
    }
    return kTypes[n - 1].code == kCpuUnknown;
}
static_assert(TypeTableSound(), "type codes unique, texts short, end row last");

constexpr bool VendorTableSound() {
    for (const VendorRow& v : kVendors) {
        std::size_t n = 0;
        while (v.text[n])
            ++n;
        if (n != 12) return false;
    }
    return true;
}
static_assert(VendorTableSound(), "vendor texts are 12 characters");

// The row of a type code; null for a code without a row. The end row only
// closes the table: 0xFFFFFFFF has no row of its own either.
const TypeRow* FindType(uint32_t code);
// Type code from leaf 1 EAX and EBX for a vendor code.
uint32_t TypeCode(uint32_t vendor, uint32_t eax, uint32_t ebx);

} // namespace cpu

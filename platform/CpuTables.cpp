#include "platform/CpuTables.h"

namespace cpu {

const TypeRow* FindType(uint32_t code) {
    for (const TypeRow& row : kTypes) {
        if (row.code == kCpuUnknown) break;
        if (row.code == code) return &row;
    }
    return nullptr;
}

namespace {

uint32_t AmdType(uint32_t family, uint32_t model) {
    switch (family) {
    case 4:
        return 0x30101;
    case 5:
        if (model <= 3) return 0x30102;
        if (model <= 7) return 0x30103;
        return model == 8 ? 0x30104 : 0x30105;
    case 6:
        switch (model) {
        case 0:
        case 1:
        case 2:
            return 0x30106;
        case 3:
            return 0x30108;
        case 4:
            return 0x30107;
        case 5:
        case 6:
        case 8:
            return 0x30109;
        case 7:
            return 0x3010A;
        case 9:
        case 10:
            return 0x3010B;
        default:
            return kCpuUnknown;
        }
    case 15:
        return model <= 4 ? 0x3010C : 0x3010D;
    default:
        return 0x301FF;
    }
}

// Family 6 model 9 to 12: the brand index tells Celeron from Pentium III.
uint32_t IntelFamily6Type(uint32_t model, uint32_t brandIndex) {
    switch (model) {
    case 1:
        return 0x3020A;
    case 3:
    case 5:
        return 0x3020B;
    case 6:
        return 0x3020C;
    case 7:
        return 0x3020D;
    case 8:
        if (brandIndex <= 1) return 0x3020C;
        return brandIndex == 2 ? 0x3020D : kCpuUnknown;
    case 9:
    case 10:
    case 11:
    case 12:
        if (brandIndex == 1 || brandIndex == 3 || brandIndex == 7) return 0x3020C;
        if (brandIndex == 2 || brandIndex == 4 || brandIndex == 6) return 0x3020E;
        return 0x302FF;
    case 13:
    case 14:
    case 15:
        return kCpuUnknown;
    default: // 0, 2, 4
        return 0x302FF;
    }
}

uint32_t IntelType(uint32_t family, uint32_t model, uint32_t stepping, uint32_t brandIndex) {
    switch (family) {
    case 4:
        switch (model) {
        case 0:
        case 1:
            return 0x30201;
        case 2:
            return 0x30202;
        case 3:
            return 0x30203;
        case 4:
            return 0x30204;
        case 5:
            return 0x30205;
        case 7:
            return 0x30206;
        case 8:
            return 0x30207;
        default:
            return 0x302FF;
        }
    case 5:
        if (model >= 1 && model <= 3) return 0x30208;
        return model == 4 ? 0x30209 : 0x302FF;
    case 6:
        return IntelFamily6Type(model, brandIndex);
    case 15:
        switch (model) {
        case 0:
            return 0x3020F;
        case 1:
            return stepping <= 2 ? 0x3020F : 0x30211;
        case 2:
            return 0x30210;
        case 3:
            return 0x30212;
        default:
            return 0x302FF;
        }
    default:
        return 0x302FF;
    }
}

} // namespace

uint32_t TypeCode(uint32_t vendor, uint32_t eax, uint32_t ebx) {
    const uint32_t family = eax >> 8 & 0xF;
    const uint32_t model = eax >> 4 & 0xF;
    const uint32_t stepping = eax & 0xF;
    switch (vendor) {
    case kCpuVendorAmd:
        return AmdType(family, model);
    case kCpuVendorIntel:
        return IntelType(family, model, stepping, ebx & 0xFF);
    case kCpuVendorCyrix:
        if (family == 6 && model == 6) return 0x30301;
        if (family == 6 && model == 7) return 0x30302;
        return kCpuUnknown;
    default:
        return kCpuUnknown;
    }
}

} // namespace cpu

// The built-in sources of the board model name and the CPU brand text that
// the parser asks for: the BIOS identification text in physical memory and
// CPUID's extended brand leaves.
#include "environment/CEnvParserSources.h"

#include "hwaccess/Hal.h"
#include "platform/Cpuid.h"

#include <cstring>

namespace envdb {

namespace {
TextSource g_modelName = nullptr;
TextSource g_cpuBrand = nullptr;
} // namespace

void SetModelNameSource(TextSource source) {
    g_modelName = source;
}
void SetCpuBrandSource(TextSource source) {
    g_cpuBrand = source;
}
int ModelName(char* buffer, int size) {
    return (g_modelName ? g_modelName : ReadBiosModelName)(buffer, size);
}
int CpuBrand(char* buffer, int size) {
    return (g_cpuBrand ? g_cpuBrand : ReadCpuBrandText)(buffer, size);
}

int ReadBiosModelName(char* buffer, int size) {
    constexpr uint32_t kBiosText = 0xFE0C1;
    constexpr int kBiosLength = 80;
    constexpr int kModelMax = 77;
    if (buffer == nullptr || size <= 0) return 0;
    uint8_t bios[kBiosLength];
    for (int i = 0; i < kBiosLength; ++i)
        if (!HalGetMemoryValByte(kBiosText + static_cast<uint32_t>(i), &bios[i])) return 0;
    // The model ends where the version begins: space, 'R', any byte, '.'.
    int end = kModelMax;
    for (int p = 0; p < kModelMax; ++p)
        if (bios[p] == ' ' && bios[p + 1] == 'R' && bios[p + 3] == '.') {
            end = p;
            break;
        }
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (end + 1 > size) return 0;
    std::memcpy(buffer, bios, static_cast<size_t>(end));
    return 1;
}

int ReadCpuBrandText(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    CpuidRegs r{};
    if (!Cpuid().Query(0x80000000u, r) || r.eax < 0x80000004u) return 0;
    char text[49] = {};
    for (uint32_t leaf = 0; leaf < 3; ++leaf) {
        if (!Cpuid().Query(0x80000002u + leaf, r)) return 0;
        const uint32_t regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
        std::memcpy(text + 16 * leaf, regs, sizeof regs);
    }
    const char* start = text;
    while (*start == ' ')
        ++start;
    const size_t n = std::strlen(start);
    if (n + 1 > static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, start, n + 1);
    return 1;
}

} // namespace envdb

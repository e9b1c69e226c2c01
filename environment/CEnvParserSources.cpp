// The sources of the board model name and the CPU brand text that the
// parser asks for: the BIOS identification text in physical memory and the
// processor's brand text.
#include "environment/CEnvParserSources.h"

#include "hwaccess/Hal.h"
#include "platform/CCpu.h"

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
    return (g_cpuBrand ? g_cpuBrand : CCpu::GetCpuBrandNameIntel)(buffer, size);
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

} // namespace envdb

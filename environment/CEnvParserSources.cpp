// The board model name and the CPU brand text that the parser asks for:
// the motherboard object's reading of the BIOS identification text and the
// processor's brand text, unless a caller put other sources in place.
#include "environment/CEnvParserSources.h"

#include "environment/CVeltoMotherboard.h"
#include "platform/CCpu.h"

namespace envdb {

namespace {
TextSource g_modelName = nullptr;
TextSource g_cpuBrand = nullptr;
ChipIdSource g_chipId = nullptr;
} // namespace

void SetChipIdSource(ChipIdSource source) {
    g_chipId = source;
}
ChipIdSource ChipIdOverride() {
    return g_chipId;
}

void SetModelNameSource(TextSource source) {
    g_modelName = source;
}
void SetCpuBrandSource(TextSource source) {
    g_cpuBrand = source;
}
int ModelName(char* buffer, int size) {
    return (g_modelName ? g_modelName : CVeltoMotherboard::GetModelName)(buffer, size);
}
int CpuBrand(char* buffer, int size) {
    return (g_cpuBrand ? g_cpuBrand : CCpu::GetCpuBrandNameIntel)(buffer, size);
}

} // namespace envdb

// Where the parser takes the board model name (the motherboard object's
// reading of the BIOS text), the CPU brand text (CCpu) and the board's chip
// id from. Internal to
// the environment library.
#pragma once

#include <cstdint>

namespace envdb {

typedef int (*TextSource)(char* buffer, int size);
typedef uint32_t (*ChipIdSource)();

// The sources in force: the built-in ones unless replaced (null restores).
void SetModelNameSource(TextSource source);
void SetCpuBrandSource(TextSource source);
void SetChipIdSource(ChipIdSource source);
int ModelName(char* buffer, int size);
int CpuBrand(char* buffer, int size);
// The replacing chip id source, or null for detection on the board.
ChipIdSource ChipIdOverride();

} // namespace envdb

// Where the parser takes the board model name (the motherboard object's
// reading of the BIOS text) and the CPU brand text (CCpu) from. Internal to
// the environment library.
#pragma once

namespace envdb {

typedef int (*TextSource)(char* buffer, int size);

// The sources in force: the built-in ones unless replaced (null restores).
void SetModelNameSource(TextSource source);
void SetCpuBrandSource(TextSource source);
int ModelName(char* buffer, int size);
int CpuBrand(char* buffer, int size);

} // namespace envdb

// The built-in model name and CPU brand sources of the parser. Internal to
// the environment library.
#pragma once

namespace envdb {

typedef int (*TextSource)(char* buffer, int size);

// The sources in force: the built-in ones unless replaced (null restores).
void SetModelNameSource(TextSource source);
void SetCpuBrandSource(TextSource source);
int ModelName(char* buffer, int size);
int CpuBrand(char* buffer, int size);

// The board model from the BIOS identification text; 0 when it cannot be
// read or does not fit with its NUL.
int ReadBiosModelName(char* buffer, int size);

} // namespace envdb

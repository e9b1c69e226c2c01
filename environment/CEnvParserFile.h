// Reading the database file whole, for the 8-bit and the UTF-16 parser.
// Internal to the environment library.
#pragma once

#include <cstdint>
#include <vector>

namespace envdb {

enum class FileResult { Read, CannotOpen, CannotRead };

// Opens an existing file for shared reading and reads all of it.
FileResult ReadWholeFile(const char* path, std::vector<uint8_t>& bytes);
FileResult ReadWholeFile(const char16_t* path, std::vector<uint8_t>& bytes);

} // namespace envdb

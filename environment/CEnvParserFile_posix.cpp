// Database file reading through the C library; UTF-16 paths as UTF-8.
#include "environment/CEnvParserCore.h"
#include "environment/CEnvParserFile.h"

#include <cstdio>
#include <new>
#include <sys/stat.h>

namespace envdb {

FileResult ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return FileResult::CannotOpen;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return FileResult::CannotOpen;
    FileResult result = FileResult::CannotRead;
    try {
        bytes.assign(static_cast<size_t>(info.st_size), 0);
        if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size())
            result = FileResult::Read;
    } catch (const std::bad_alloc&) {
    }
    if (result != FileResult::Read) bytes.clear();
    std::fclose(file);
    return result;
}

FileResult ReadWholeFile(const char16_t* path, std::vector<uint8_t>& bytes) {
    return ReadWholeFile(MessageText(path).c_str(), bytes);
}

} // namespace envdb

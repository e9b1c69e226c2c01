// Database file reading through the Win32 file services.
#include "environment/CEnvParserFile.h"

#include <windows.h>

#include <new>
#include <string>

namespace envdb {
namespace {

FileResult ReadOpened(HANDLE file, std::vector<uint8_t>& bytes) {
    FileResult result = FileResult::CannotRead;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    if (!(size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) && high == 0) {
        try {
            bytes.assign(size, 0);
            DWORD done = 0;
            DWORD total = 0;
            bool ok = true;
            while (total < size && ok) {
                ok = ReadFile(file, bytes.data() + total, size - total, &done, nullptr) && done;
                total += done;
            }
            if (ok) result = FileResult::Read;
        } catch (const std::bad_alloc&) {
        }
    }
    if (result != FileResult::Read) bytes.clear();
    CloseHandle(file);
    return result;
}

} // namespace

FileResult ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileResult::CannotOpen;
    return ReadOpened(file, bytes);
}

FileResult ReadWholeFile(const char16_t* path, std::vector<uint8_t>& bytes) {
    std::wstring wide;
    for (const char16_t* p = path; *p; ++p)
        wide.push_back(static_cast<wchar_t>(*p));
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FileResult::CannotOpen;
    return ReadOpened(file, bytes);
}

} // namespace envdb

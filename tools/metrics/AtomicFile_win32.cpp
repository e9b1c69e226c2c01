#include "tools/metrics/Metrics.h"

#include <windows.h>

#include <cstdio>

namespace metrics {

namespace {
std::string LastError() {
    return "system error " + std::to_string(GetLastError());
}
} // namespace

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    const std::string temp = path + ".tmp-" + std::to_string(GetCurrentProcessId());
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = temp + ": " + LastError();
        return false;
    }
    DWORD written = 0;
    const bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size() && FlushFileBuffers(h);
    if (!ok) error = temp + ": " + LastError();
    CloseHandle(h);
    if (!ok) {
        DeleteFileA(temp.c_str());
        return false;
    }
    // Replaces the old file in one step where the file system allows it.
    if (!MoveFileExA(temp.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = path + ": " + LastError();
        DeleteFileA(temp.c_str());
        return false;
    }
    return true;
}

} // namespace metrics

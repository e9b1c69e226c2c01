// Shell services on Windows.
#include "os/Os.h"

#include <shlobj.h>
#include <windows.h>

namespace os {

std::string COsServices::SpecialFolderPath(int folder) {
    char buf[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathA(nullptr, buf, folder, FALSE)) return std::string();
    return buf;
}

std::string COsServices::WindowsDirectory() {
    char buf[MAX_PATH + 1] = {};
    const UINT n = GetWindowsDirectoryA(buf, MAX_PATH);
    if (n == 0 || n > MAX_PATH) return std::string();
    return std::string(buf, n);
}

bool COsServices::FileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool COsServices::FileModifiedDate(const std::string& path, int& year, int& month, int& day) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    FILETIME local;
    SYSTEMTIME t;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !FileTimeToSystemTime(&local, &t))
        return false;
    year = t.wYear;
    month = t.wMonth;
    day = t.wDay;
    return true;
}

bool COsServices::SetEnvironment(const std::string& name, const std::string& value) {
    return SetEnvironmentVariableA(name.c_str(), value.c_str()) != 0;
}

} // namespace os

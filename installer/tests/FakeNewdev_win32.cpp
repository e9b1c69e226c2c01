// A stand-in for the new-device library, put beside drvsetup.exe by the
// scenario tests. It records every driver update to the file named by
// QUARN_NEWDEV_LOG ("<hardware id>|<file name of the description file>|<flags>")
// and, while QUARN_NEWDEV_FAIL holds a Win32 error code, fails with it, so
// that the installer's handling of a failed update can be watched.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool ReadSetting(const char* name, char* value, DWORD size) {
    const DWORD n = GetEnvironmentVariableA(name, value, size);
    return n > 0 && n < size;
}

} // namespace

extern "C" __declspec(dllexport) BOOL WINAPI
    UpdateDriverForPlugAndPlayDevicesA(HWND, LPCSTR hardwareId, LPCSTR fullInfPath,
                                       DWORD installFlags, PBOOL rebootRequired) {
    char log[MAX_PATH];
    if (ReadSetting("QUARN_NEWDEV_LOG", log, sizeof log)) {
        if (FILE* f = std::fopen(log, "ab")) {
            const char* name = fullInfPath ? std::strrchr(fullInfPath, '\\') : nullptr;
            std::fprintf(f, "%s|%s|%lu\n", hardwareId ? hardwareId : "(null)",
                         name ? name + 1 : "(none)", static_cast<unsigned long>(installFlags));
            std::fclose(f);
        }
    }
    if (rebootRequired) *rebootRequired = FALSE;
    char fail[32];
    if (ReadSetting("QUARN_NEWDEV_FAIL", fail, sizeof fail)) {
        SetLastError(static_cast<DWORD>(std::strtoul(fail, nullptr, 0)));
        return FALSE;
    }
    return TRUE;
}

// drvsetup: puts the folder named on the command line on the system-wide
// search path and, on the NT line, installs the kernel I/O driver as a
// root-enumerated device. Run once by the suite's setup; it ends with exit
// code 0 whatever happens and speaks only when a registry step fails.
#include "installer/DriverInstall.h"
#include "os/Os.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char kEnvironmentKey[] =
    "System\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char kPathValue[] = "Path";
// The first read goes into a buffer of this size; a longer value is read
// again, whole, into a buffer of its own size.
constexpr DWORD kFirstBuffer = 1023;
// Folders of this many characters or fewer are never added.
constexpr size_t kShortestAdded = 10;
// How long one window may take to answer the environment broadcast.
constexpr UINT kBroadcastTimeoutMs = 5000;

// A box with no owner and no caption and an OK button, or, while
// QUARN_MSGBOX_LOG names a file, a line in that file so that nobody has to
// be there to close it.
void Say(const char* text) {
    std::string log;
    if (os::Os().GetEnvironment("QUARN_MSGBOX_LOG", log) && !log.empty()) {
        os::AppendMessageLog(log, "", text);
        return;
    }
    MessageBoxA(nullptr, text, nullptr, MB_OK);
}

void BringSetupToFront() {
    if (HWND setup = FindWindowA(nullptr, "Setup")) SetForegroundWindow(setup);
}

enum class PathRead { Read, Missing, Failed };

// Reads "Path" whole: a size query, then the read into a buffer of at least
// that size, again with a larger one while the value keeps growing. The text
// ends at its first NUL or at the size the read returned.
PathRead ReadPath(HKEY key, std::string& text) {
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExA(key, kPathValue, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) {
        Say("Query Value failed");
        return rc == ERROR_FILE_NOT_FOUND ? PathRead::Missing : PathRead::Failed;
    }
    std::vector<char> buffer((size > kFirstBuffer ? size : kFirstBuffer) + 1, '\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        DWORD got = static_cast<DWORD>(buffer.size() - 1);
        rc = RegQueryValueExA(key, kPathValue, nullptr, &type,
                              reinterpret_cast<BYTE*>(buffer.data()), &got);
        if (rc == ERROR_SUCCESS) {
            buffer[got] = '\0';
            text = buffer.data();
            return PathRead::Read;
        }
        if (rc != ERROR_MORE_DATA) break;
        buffer.assign((got > buffer.size() ? got : buffer.size() * 2) + 1, '\0');
    }
    Say("Query Value failed");
    return PathRead::Failed;
}

// Adds the folder to "Path" unless it is short or already named there, and
// tells every top-level window that the environment changed.
void AddToPath(HKEY key, const std::string& folder) {
    std::string path;
    const PathRead read = ReadPath(key, path);
    // A value that could not be read is never replaced: writing would lose it.
    if (read == PathRead::Failed) return;
    if (folder.size() <= kShortestAdded || path.find(folder) != std::string::npos) return;
    if (!path.empty()) path += ';';
    path += folder;
    path += "\\.";
    if (RegSetValueExA(key, kPathValue, 0, REG_EXPAND_SZ,
                       reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1)) != ERROR_SUCCESS) {
        Say("Set Value failed");
        return;
    }
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                        reinterpret_cast<LPARAM>("Environment"), SMTO_ABORTIFHUNG,
                        kBroadcastTimeoutMs, &answer);
}

bool OnNtLine() {
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    BringSetupToFront();
    // The whole command line is the folder, exactly as given.
    const std::string folder = commandLine ? commandLine : "";
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        Say("Open Key failed");
    } else {
        AddToPath(key, folder);
        RegCloseKey(key);
        if (OnNtLine()) drvsetup::InstallKernelDriver();
    }
    BringSetupToFront();
    return 0;
}

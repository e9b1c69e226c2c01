// Root device installation through SetupAPI and the new-device library.
#include "installer/DriverInstall.h"

#include <windows.h>

#include <setupapi.h>

#include <newdev.h>

#include <cstring>
#include <string>
#include <vector>

namespace drvsetup {

namespace {

// Room for a device class name with its NUL (class names have at most 31
// characters).
constexpr DWORD kClassNameSize = 32;

// Restores the thread's last error when it goes out of scope unless told to
// keep the error in force then.
class CLastErrorKeeper {
public:
    CLastErrorKeeper() : error_(GetLastError()) {}
    ~CLastErrorKeeper() { SetLastError(error_); }
    void Keep(DWORD error) { error_ = error; }
    CLastErrorKeeper(const CLastErrorKeeper&) = delete;
    CLastErrorKeeper& operator=(const CLastErrorKeeper&) = delete;

private:
    DWORD error_;
};

// Owns a device information list.
class CDeviceList {
public:
    explicit CDeviceList(HDEVINFO set) : set_(set) {}
    ~CDeviceList() {
        if (Valid()) SetupDiDestroyDeviceInfoList(set_);
    }
    CDeviceList(const CDeviceList&) = delete;
    CDeviceList& operator=(const CDeviceList&) = delete;
    bool Valid() const { return set_ != INVALID_HANDLE_VALUE; }
    HDEVINFO Get() const { return set_; }

private:
    HDEVINFO set_;
};

// A list of one string as the registry keeps it: the string, its NUL and the
// list's closing NUL.
std::string OneStringList(const char* id) {
    std::string list(id);
    list.push_back('\0');
    list.push_back('\0');
    return list;
}

// Hardware-id list of one device, in a zero-filled buffer that grows until the
// list fits. The buffer keeps two zero bytes beyond what the call may fill, so
// the list always ends even when the stored one does not. 1 read, 0 no such
// property, -1 failed (last error set).
int ReadHardwareIds(HDEVINFO set, SP_DEVINFO_DATA& device, std::vector<char>& ids) {
    DWORD size = 256;
    for (;;) {
        ids.assign(size + 2, '\0');
        DWORD need = 0;
        if (SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID, nullptr,
                                              reinterpret_cast<BYTE*>(ids.data()), size, &need))
            return 1;
        const DWORD error = GetLastError();
        if (error == ERROR_INVALID_DATA) return 0;
        if (error != ERROR_INSUFFICIENT_BUFFER) return -1;
        size = need > size ? need : size * 2;
    }
}

bool ListHolds(const std::vector<char>& ids, const char* id) {
    for (const char* s = ids.data(); *s; s += std::strlen(s) + 1)
        if (std::strcmp(s, id) == 0) return true;
    return false;
}

bool UpdateDriver(const char* id, const char* infPath) {
    BOOL reboot = FALSE;
    return UpdateDriverForPlugAndPlayDevicesA(nullptr, id, infPath, INSTALLFLAG_FORCE, &reboot) !=
           FALSE;
}

// Removes a device just created, on the whole system.
void RemoveDevice(HDEVINFO set, SP_DEVINFO_DATA& device) {
    SP_REMOVEDEVICE_PARAMS params;
    std::memset(&params, 0, sizeof params);
    params.ClassInstallHeader.cbSize = sizeof params.ClassInstallHeader;
    params.ClassInstallHeader.InstallFunction = DIF_REMOVE;
    params.Scope = DI_REMOVEDEVICE_GLOBAL;
    SetupDiSetClassInstallParamsA(set, &device, &params.ClassInstallHeader, sizeof params);
    SetupDiCallClassInstaller(DIF_REMOVE, set, &device);
}

} // namespace

Search FindDeviceByHardwareId(const char* id) {
    CLastErrorKeeper lastError;
    CDeviceList list(
        SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES));
    if (!list.Valid()) {
        lastError.Keep(GetLastError());
        return Search::Failed;
    }
    SP_DEVINFO_DATA device;
    std::vector<char> ids;
    for (DWORD i = 0;; ++i) {
        std::memset(&device, 0, sizeof device);
        device.cbSize = sizeof device;
        if (!SetupDiEnumDeviceInfo(list.Get(), i, &device)) {
            const DWORD error = GetLastError();
            if (error == ERROR_NO_MORE_ITEMS) return Search::NotFound;
            lastError.Keep(error);
            return Search::Failed;
        }
        const int read = ReadHardwareIds(list.Get(), device, ids);
        if (read < 0) {
            lastError.Keep(GetLastError());
            return Search::Failed;
        }
        if (read > 0 && ListHolds(ids, id)) return Search::Found;
    }
}

bool CreateRootDevice(const char* id, const char* infPath) {
    CLastErrorKeeper lastError;
    auto fail = [&lastError]() {
        lastError.Keep(GetLastError());
        return false;
    };
    GUID classGuid;
    char className[kClassNameSize];
    if (!SetupDiGetINFClassA(infPath, &classGuid, className, sizeof className, nullptr))
        return fail();
    CDeviceList list(SetupDiCreateDeviceInfoList(&classGuid, nullptr));
    if (!list.Valid()) return fail();
    SP_DEVINFO_DATA device;
    std::memset(&device, 0, sizeof device);
    device.cbSize = sizeof device;
    if (!SetupDiCreateDeviceInfoA(list.Get(), className, &classGuid, nullptr, nullptr,
                                  DICD_GENERATE_ID, &device))
        return fail();
    const std::string ids = OneStringList(id);
    const BYTE* data = reinterpret_cast<const BYTE*>(ids.data());
    const DWORD size = static_cast<DWORD>(ids.size());
    if (!SetupDiSetDeviceRegistryPropertyA(list.Get(), &device, SPDRP_HARDWAREID, data, size) ||
        !SetupDiSetDeviceRegistryPropertyA(list.Get(), &device, SPDRP_SERVICE, data, size))
        return fail();
    if (!SetupDiCallClassInstaller(DIF_REGISTERDEVICE, list.Get(), &device)) return fail();
    if (!UpdateDriver(id, infPath)) {
        // A registered device without its driver would be found by the next
        // run and never created properly; take it away again.
        const DWORD error = GetLastError();
        RemoveDevice(list.Get(), device);
        SetLastError(error);
        return fail();
    }
    return true;
}

bool InstallKernelDriver() {
    char exe[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    std::string infPath(exe, n);
    const size_t slash = infPath.find_last_of('\\');
    infPath.erase(slash == std::string::npos ? 0 : slash + 1);
    infPath += kInfName;
    const DWORD attributes = GetFileAttributesA(infPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    switch (FindDeviceByHardwareId(kHardwareId)) {
    case Search::Found:
        return UpdateDriver(kHardwareId, infPath.c_str());
    case Search::NotFound:
        return CreateRootDevice(kHardwareId, infPath.c_str());
    case Search::Failed:
        // Without a complete search a second device could be created beside
        // the first.
        return false;
    }
    return false;
}

} // namespace drvsetup

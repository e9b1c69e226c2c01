// The Win32 services, used by the Windows build on Windows and under Wine.
#include "os/Os.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstring>
#include <vector>

namespace os {

namespace {
HKEY HiveKey(RegHive hive) {
    return hive == RegHive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}
} // namespace

bool COsServices::GetVersion(OsVersionInfo& out) {
    OSVERSIONINFOA info;
    static_assert(sizeof info == sizeof out, "version record layout");
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return false;
    std::memcpy(&out, &info, sizeof out);
    return true;
}

std::string COsServices::ModulePath(const void* addressInModule) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(addressInModule), &module))
        return ExecutablePath();
    char buf[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(module, buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    return std::string(buf, n);
}

std::string COsServices::LoadedModulePath(const std::string& moduleName) {
    HMODULE module = GetModuleHandleA(moduleName.c_str());
    if (!module)
        return std::string();
    char buf[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(module, buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    return std::string(buf, n);
}

std::string COsServices::ExecutablePath() {
    char buf[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    return std::string(buf, n);
}

void COsServices::ShowMessage(const std::string& text, const std::string& caption) {
    if (GetMessageOutput() == MessageOutput::StandardError) {
        WriteMessageLine(caption, text);
        return;
    }
    std::string log;
    if (GetEnvironment("QUARN_MSGBOX_LOG", log) && !log.empty()) {
        AppendMessageLog(log, caption, text);
        return;
    }
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

void COsServices::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

uint32_t COsServices::TickCount() { return GetTickCount(); }

uint64_t COsServices::PerformanceCounter() {
    LARGE_INTEGER v;
    return QueryPerformanceCounter(&v) ? static_cast<uint64_t>(v.QuadPart) : 0;
}

uint64_t COsServices::PerformanceFrequency() {
    LARGE_INTEGER v;
    return QueryPerformanceFrequency(&v) ? static_cast<uint64_t>(v.QuadPart) : 0;
}

std::string COsServices::UserName() {
    char buf[257];
    DWORD size = sizeof buf;
    if (!GetUserNameA(buf, &size))
        return std::string();
    return buf;
}

uint16_t COsServices::DefaultLanguageId() { return GetSystemDefaultLangID(); }

bool COsServices::GetEnvironment(const std::string& name, std::string& value) {
    DWORD need = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (need == 0)
        return false;
    std::vector<char> buf(need + 1);
    DWORD n = GetEnvironmentVariableA(name.c_str(), buf.data(), need + 1);
    if (n == 0 || n > need)
        return false;
    value.assign(buf.data(), n);
    return true;
}

long COsServices::QueryPerformanceData(const char* valueName, uint8_t* buffer, uint32_t* size) {
    DWORD type = 0;
    DWORD n = size ? *size : 0;
    LONG rc = RegQueryValueExA(HKEY_PERFORMANCE_DATA, valueName, nullptr, &type, buffer, &n);
    if (size)
        *size = n;
    return rc;
}

long COsServices::RegistryGet(RegHive hive, const std::string& key, const std::string& name,
                              uint32_t* type, std::string& data) {
    HKEY k;
    LONG rc = RegOpenKeyExA(HiveKey(hive), key.c_str(), 0, KEY_QUERY_VALUE, &k);
    if (rc != ERROR_SUCCESS)
        return rc;
    DWORD t = 0, n = 0;
    rc = RegQueryValueExA(k, name.c_str(), nullptr, &t, nullptr, &n);
    std::vector<BYTE> buf(n + 2);
    while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
        n = static_cast<DWORD>(buf.size());
        rc = RegQueryValueExA(k, name.c_str(), nullptr, &t, buf.data(), &n);
        if (rc != ERROR_MORE_DATA)
            break;
        buf.resize(buf.size() * 2 + 64);
    }
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type)
        *type = t;
    if ((t == REG_SZ || t == REG_EXPAND_SZ) && n > 0 && buf[n - 1] == 0)
        --n;
    data.assign(reinterpret_cast<const char*>(buf.data()), n);
    return kOk;
}

long COsServices::RegistrySet(RegHive hive, const std::string& key, const std::string& name,
                              uint32_t type, const std::string& data) {
    HKEY k;
    LONG rc = RegCreateKeyExA(HiveKey(hive), key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &k, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    const bool text = type == REG_SZ || type == REG_EXPAND_SZ;
    rc = RegSetValueExA(k, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>(data.size() + (text ? 1 : 0)));
    RegCloseKey(k);
    return rc;
}

long COsServices::RegistryDeleteTree(RegHive hive, const std::string& key) {
    return static_cast<long>(SHDeleteKeyA(HiveKey(hive), key.c_str()));
}

long COsServices::RegistryDeleteValue(RegHive hive, const std::string& key,
                                      const std::string& name) {
    HKEY k;
    LONG rc = RegOpenKeyExA(HiveKey(hive), key.c_str(), 0, KEY_SET_VALUE, &k);
    if (rc != ERROR_SUCCESS)
        return rc;
    rc = RegDeleteValueA(k, name.c_str());
    RegCloseKey(k);
    return rc;
}

} // namespace os

// Portable stand-ins used by the native build: the version record comes from
// QUARN_OS_VERSION (default: Windows XP), message boxes go to standard error,
// the registry lives in memory.
#include "os/Os.h"
#include "os/RegistryMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

namespace os {

namespace {
CMemoryRegistry& Registry() {
    static CMemoryRegistry registry;
    return registry;
}
} // namespace

bool COsServices::GetVersion(OsVersionInfo& out) {
    std::string setting;
    if (GetEnvironment("QUARN_OS_VERSION", setting) && ParseVersionSetting(setting, out))
        return true;
    return ParseVersionSetting("winxp", out);
}

std::string COsServices::ModulePath(const void* addressInModule) {
    Dl_info info;
    if (dladdr(addressInModule, &info) && info.dli_fname && info.dli_fname[0] == '/')
        return info.dli_fname;
    return ExecutablePath();
}

std::string COsServices::ExecutablePath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    buf[n] = '\0';
    return buf;
}

void COsServices::ShowMessage(const std::string& text, const std::string& caption) {
    std::string log;
    if (GetEnvironment("QUARN_MSGBOX_LOG", log) && !log.empty())
        AppendMessageLog(log, caption, text);
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void COsServices::Sleep(uint32_t milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

uint32_t COsServices::TickCount() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

uint64_t COsServices::PerformanceCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t COsServices::PerformanceFrequency() { return 1000000000ull; }

std::string COsServices::UserName() {
    if (const passwd* pw = getpwuid(geteuid()))
        return pw->pw_name;
    std::string user;
    return GetEnvironment("USER", user) ? user : std::string();
}

uint16_t COsServices::DefaultLanguageId() { return 0x0409; }

bool COsServices::GetEnvironment(const std::string& name, std::string& value) {
    const char* v = std::getenv(name.c_str());
    if (!v)
        return false;
    value = v;
    return true;
}

long COsServices::QueryPerformanceData(const char*, uint8_t*, uint32_t* size) {
    if (size)
        *size = 0;
    return kErrFileNotFound;
}

long COsServices::RegistryGet(RegHive hive, const std::string& key, const std::string& name,
                              uint32_t* type, std::string& data) {
    return Registry().Get(hive, key, name, type, data);
}

long COsServices::RegistrySet(RegHive hive, const std::string& key, const std::string& name,
                              uint32_t type, const std::string& data) {
    return Registry().Set(hive, key, name, type, data);
}

long COsServices::RegistryDeleteTree(RegHive hive, const std::string& key) {
    return Registry().DeleteTree(hive, key);
}

} // namespace os

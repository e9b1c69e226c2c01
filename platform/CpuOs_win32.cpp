#include "platform/CpuOs.h"

#include <windows.h>

namespace cpuos {

uint32_t GetProcessPriorityClass() {
    return GetPriorityClass(GetCurrentProcess());
}

bool SetProcessPriorityClass(uint32_t priorityClass) {
    return SetPriorityClass(GetCurrentProcess(), priorityClass) != 0;
}

int GetCurrentThreadPriority() {
    return GetThreadPriority(GetCurrentThread());
}

bool SetCurrentThreadPriority(int priority) {
    return SetThreadPriority(GetCurrentThread(), priority) != 0;
}

bool EnablePerformanceCounters() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                      "SYSTEM\\CurrentControlSet\\Services\\PerfOS\\Performance", 0, KEY_ALL_ACCESS,
                      &key) != ERROR_SUCCESS)
        return false;
    DWORD zero = 0;
    const LONG rc = RegSetValueExA(key, "Disable Performance Counters", 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

} // namespace cpuos

#include "platform/CpuOs.h"

namespace cpuos {

// Raising the scheduling priority needs privileges a monitor does not have
// here; the measurements run at the caller's priority.
uint32_t GetProcessPriorityClass() {
    return kNormalPriorityClass;
}
bool SetProcessPriorityClass(uint32_t) {
    return false;
}
int GetCurrentThreadPriority() {
    return kNormalThreadPriority;
}
bool SetCurrentThreadPriority(int) {
    return false;
}

// The kernel's processor statistics are always on.
bool EnablePerformanceCounters() {
    return false;
}

} // namespace cpuos

// The few operating-system calls of the processor measurements that the OS
// layer does not carry: process and thread priorities and the switch that
// turns the NT performance counters on. Priority values are Win32's; the
// native build keeps its priorities and reports the normal ones.
#pragma once

#include <cstdint>

namespace cpuos {

constexpr uint32_t kNormalPriorityClass = 0x20;
constexpr uint32_t kHighPriorityClass = 0x80;
constexpr int kNormalThreadPriority = 0;

uint32_t GetProcessPriorityClass();
bool SetProcessPriorityClass(uint32_t priorityClass);
int GetCurrentThreadPriority();
bool SetCurrentThreadPriority(int priority);

// Sets "Disable Performance Counters" to 0 under the PerfOS performance key
// when that key can be opened for all access; writes nothing otherwise.
// True when the value was written.
bool EnablePerformanceCounters();

} // namespace cpuos

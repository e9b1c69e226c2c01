// Windows-only pieces of the processor measurements: the performance
// counter switch in the registry, priorities around a measurement, and the
// registry's own performance data.
#include "platform/CCpu.h"
#include "platform/CpuOs.h"
#include "platform/CpuUsage.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

namespace {

const char* const kPerfOs = "SYSTEM\\CurrentControlSet\\Services\\PerfOS\\Performance";

bool KeyExists() {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPerfOs, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

bool ReadSwitch(DWORD& value) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPerfOs, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof value;
    const LONG rc = RegQueryValueExA(k, "Disable Performance Counters", nullptr, &type,
                                     reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS && type == REG_DWORD;
}

TEST(CpuWin32, CountersSwitchedOnOnlyWhereTheKeyExists) {
    const bool existed = KeyExists();
    if (!existed) {
        EXPECT_FALSE(cpuos::EnablePerformanceCounters());
        EXPECT_FALSE(KeyExists()); // nothing is created
        HKEY k;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPerfOs, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPerfOs, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExA(k, "Disable Performance Counters", 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(k);

    EXPECT_TRUE(cpuos::EnablePerformanceCounters());
    DWORD value = 7;
    ASSERT_TRUE(ReadSwitch(value));
    EXPECT_EQ(value, 0u);
    if (!existed) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kPerfOs);
}

TEST(CpuWin32, PrioritiesAreRestoredAfterMeasuring) {
    const DWORD before = GetPriorityClass(GetCurrentProcess());
    const int thread = GetThreadPriority(GetCurrentThread());
    CCpu cpu;
    EXPECT_GT(cpu.GetCpuSpeed(2, 20, THREAD_PRIORITY_HIGHEST, HIGH_PRIORITY_CLASS), 0.0);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), before);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), thread);
    EXPECT_GT(CCpu::GetCpuSpeedEx(), 0.0);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), before);
}

TEST(CpuWin32, ConcurrentMeasurementsLeaveTheNormalPriority) {
    const DWORD before = GetPriorityClass(GetCurrentProcess());
    double a = 0, b = 0;
    std::thread first([&a] { a = CCpu::GetCpuSpeedEx(); });
    Sleep(20); // the second starts while the first runs at high priority
    std::thread second([&b] { b = CCpu::GetCpuSpeedEx(); });
    first.join();
    second.join();
    EXPECT_GT(a, 0.0);
    EXPECT_GT(b, 0.0);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), before);
}

TEST(CpuWin32, RegistryPerformanceDataGivesAnHonestAnswer) {
    // Real Windows answers a Processor object; Wine a header without
    // objects. Either way the first reading is 0 or the failure -1.
    cpu::CCpuUsage usage;
    const int first = usage.SystemLoad();
    EXPECT_TRUE(first == 0 || first == -1) << first;
    Sleep(50);
    const int second = usage.SystemLoad();
    EXPECT_GE(second, -1);
    EXPECT_LE(second, 100);
}

} // namespace

// The processor: vendor, type and code name from a fixed table, brand text,
// hyper-threading, clock measured against the time-stamp counter, and the
// processor load from the operating system's performance counters. CPUID
// answers and the time-stamp counter come from the sources in platform/Cpuid.h,
// so that tests and simulated boards can stand in for the processor.
#pragma once

#include "hwaccess/QuarnHwApi.h"

#include <climits>
#include <cstdint>

// Vendor codes (CPUID leaf 0 vendor text).
constexpr uint32_t kCpuVendorAmd = 0x30001;
constexpr uint32_t kCpuVendorIntel = 0x30002;
constexpr uint32_t kCpuVendorCyrix = 0x30003;
constexpr uint32_t kCpuVendorCentaur = 0x30004;
// Unknown vendor, or a type without a type code.
constexpr uint32_t kCpuUnknown = 0xFFFFFFFFu;

class QUARN_HWA_API CCpu {
public:
    CCpu();
    virtual ~CCpu() = default;

    // A fresh vendor code from CPUID leaf 0 (kCpuVendor... or kCpuUnknown).
    uint32_t GetCpuBrand();
    // Type code (0x301xx AMD, 0x302xx Intel, 0x303xx VIA) or 0xFFFFFFFF.
    uint32_t GetType();
    // EAX of CPUID leaf 1 (family, model, stepping).
    uint32_t CpuId();

    // Texts are copied only when they fit with their NUL; 1 when copied.
    // The vendor text of the vendor code ("GenuineIntel"); needs 13 characters.
    int GetCpuInternalStr(char* buffer, int size);
    // Vendor, type and code name of the type's table row (empty when the
    // type has no row); GetCpuCodeName returns 0 for an empty code name.
    int GetCpuVendorStr(char* buffer, int size);
    int GetCpuTypeStr(char* buffer, int size);
    int GetCpuCodeName(char* buffer, int size);
    // The processor's brand text (AMD and Intel); 0 when it has none.
    int GetCpuBrandName(char* buffer, int size);
    // Brand text from CPUID leaves 0x80000002..4, leading spaces skipped.
    // 0 when the processor has no brand text (brand index and CLFLUSH size
    // of leaf 1 EBX below 8) or it does not fit; a size of 0 only asks
    // whether a brand text exists.
    static int GetCpuBrandNameIntel(char* buffer, int size);
    static int GetCpuBrandNameCyrix(char* buffer, int size);
    // The brand text, or vendor name, a space and type name.
    int GetCpuString(char* buffer, int size);
    // 1 for an Intel processor that reports more than one logical processor.
    int IsHyperThreadingCPU();

    // Clock in MHz: cycles spent in busy waits of ms milliseconds, less the
    // cost of the wait's set-up, averaged over rounds. A priority class of 0
    // and a thread priority of INT_MAX leave the priorities unchanged.
    double GetCpuSpeed(unsigned rounds, unsigned ms, int threadPriority = INT_MAX,
                       uint32_t priorityClass = 0);
    // Clock in MHz over four 125 ms rounds at high priority (the first
    // discarded), with three decimals. Takes about half a second.
    static double GetCpuSpeedEx();

    // Whole-system processor load in percent since the previous call (0 on
    // the first call), or -1 when the operating system cannot say.
    static int GetCpuUsage();
    // Load of the process with the given performance instance name ("Zaza").
    int GetCpuUsage(const char* instanceName);

    // Always -1.0: the board database gives the core voltage.
    double GetD4Voltage();

protected:
    uint32_t getCpuVendor();
    uint32_t getCpuType();
    static void ReadTimeStampCounter(uint32_t* high, uint32_t* low);
    // Time-stamp counter cycles spent in one call of fn(arg).
    static uint64_t GetCyclesDifference(void (*fn)(void*), void* arg);

private:
    uint32_t vendor_;
};

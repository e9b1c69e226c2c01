#include "platform/CCpu.h"

#include "os/Os.h"
#include "platform/CpuOs.h"
#include "platform/CpuTables.h"
#include "platform/CpuUsage.h"
#include "platform/Cpuid.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// Copies text with its NUL when it fits; 1 when copied.
int CopyText(const char* text, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const size_t n = std::strlen(text);
    if (n + 1 > static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, text, n + 1);
    return 1;
}

bool Leaf(uint32_t leaf, CpuidRegs& r) {
    r = CpuidRegs{0, 0, 0, 0};
    return Cpuid().Query(leaf, r);
}

// Measurements that raise priorities take turns: two at once would each
// restore what the other had set and could leave the process at high
// priority.
std::mutex& MeasurementMutex() {
    static std::mutex m;
    return m;
}

// Restores the process priority class and the thread priority on every
// way out of a measurement.
class CPriorityScope {
public:
    CPriorityScope(uint32_t priorityClass, int threadPriority) {
        if (priorityClass != 0) {
            oldClass_ = cpuos::GetProcessPriorityClass();
            classSet_ = cpuos::SetProcessPriorityClass(priorityClass);
        }
        if (threadPriority != INT_MAX) {
            oldThread_ = cpuos::GetCurrentThreadPriority();
            threadSet_ = cpuos::SetCurrentThreadPriority(threadPriority);
        }
    }
    ~CPriorityScope() {
        if (threadSet_) cpuos::SetCurrentThreadPriority(oldThread_);
        if (classSet_) cpuos::SetProcessPriorityClass(oldClass_);
    }
    CPriorityScope(const CPriorityScope&) = delete;
    CPriorityScope& operator=(const CPriorityScope&) = delete;

private:
    uint32_t oldClass_ = 0;
    int oldThread_ = 0;
    bool classSet_ = false;
    bool threadSet_ = false;
};

// A busy wait on the performance counter; with ticks 0 it does the same
// set-up and returns at once, which is the cost subtracted from a round.
struct BusyWait {
    uint64_t ticks;
};

void RunBusyWait(void* arg) {
    const BusyWait& w = *static_cast<const BusyWait*>(arg);
    os::COsServices& o = os::Os();
    const uint64_t start = o.PerformanceCounter();
    if (w.ticks == 0) return;
    while (o.PerformanceCounter() - start < w.ticks) {
    }
}

} // namespace

CCpu::CCpu() : vendor_(getCpuVendor()) {}

uint32_t CCpu::getCpuVendor() {
    CpuidRegs r;
    if (!Leaf(0, r)) return kCpuUnknown;
    char text[12];
    std::memcpy(text, &r.ebx, 4);
    std::memcpy(text + 4, &r.edx, 4);
    std::memcpy(text + 8, &r.ecx, 4);
    for (const cpu::VendorRow& v : cpu::kVendors)
        if (std::memcmp(text, v.text, 12) == 0) return v.code;
    return kCpuUnknown;
}

uint32_t CCpu::GetCpuBrand() {
    return getCpuVendor();
}

uint32_t CCpu::getCpuType() {
    CpuidRegs r;
    if (!Leaf(1, r)) return kCpuUnknown;
    return cpu::TypeCode(vendor_, r.eax, r.ebx);
}

uint32_t CCpu::GetType() {
    return getCpuType();
}

uint32_t CCpu::CpuId() {
    CpuidRegs r;
    Leaf(1, r);
    return r.eax;
}

int CCpu::GetCpuInternalStr(char* buffer, int size) {
    if (size < 13) return 0;
    for (const cpu::VendorRow& v : cpu::kVendors)
        if (v.code == vendor_) return CopyText(v.text, buffer, size);
    return 0;
}

int CCpu::GetCpuVendorStr(char* buffer, int size) {
    const cpu::TypeRow* row = cpu::FindType(getCpuType());
    return CopyText(row ? row->vendor : "", buffer, size);
}

int CCpu::GetCpuTypeStr(char* buffer, int size) {
    const cpu::TypeRow* row = cpu::FindType(getCpuType());
    return CopyText(row ? row->type : "", buffer, size);
}

int CCpu::GetCpuCodeName(char* buffer, int size) {
    const cpu::TypeRow* row = cpu::FindType(getCpuType());
    const char* name = row ? row->codeName : "";
    if (!CopyText(name, buffer, size)) return 0;
    return name[0] != '\0' ? 1 : 0;
}

int CCpu::GetCpuBrandName(char* buffer, int size) {
    switch (vendor_) {
    case kCpuVendorAmd:
    case kCpuVendorIntel:
        return GetCpuBrandNameIntel(buffer, size);
    case kCpuVendorCyrix:
    case kCpuVendorCentaur:
        return GetCpuBrandNameCyrix(buffer, size);
    default:
        return 0;
    }
}

int CCpu::GetCpuBrandNameIntel(char* buffer, int size) {
    CpuidRegs r;
    if (!Leaf(1, r) || (r.ebx & 0xFFFF) < 8) return 0;
    if (size == 0) return 1;
    char text[49];
    for (uint32_t i = 0; i < 3; ++i) {
        CpuidRegs b;
        if (!Leaf(0x80000002u + i, b)) return 0;
        std::memcpy(text + 16 * i, &b.eax, 4);
        std::memcpy(text + 16 * i + 4, &b.ebx, 4);
        std::memcpy(text + 16 * i + 8, &b.ecx, 4);
        std::memcpy(text + 16 * i + 12, &b.edx, 4);
    }
    text[48] = '\0';
    const char* start = text;
    while (*start == ' ')
        ++start;
    return CopyText(start, buffer, size);
}

int CCpu::GetCpuBrandNameCyrix(char*, int) {
    return 0;
}

int CCpu::GetCpuString(char* buffer, int size) {
    if (GetCpuBrandName(buffer, size)) return 1;
    char vendor[32], type[32];
    if (!GetCpuVendorStr(vendor, sizeof vendor) || !GetCpuTypeStr(type, sizeof type)) return 0;
    const std::string text = std::string(vendor) + " " + type;
    return CopyText(text.c_str(), buffer, size);
}

int CCpu::IsHyperThreadingCPU() {
    if (vendor_ != kCpuVendorIntel) return 0;
    CpuidRegs r;
    if (!Leaf(1, r)) return 0;
    return (r.ebx >> 16 & 0xFF) > 1 ? 1 : 0;
}

void CCpu::ReadTimeStampCounter(uint32_t* high, uint32_t* low) {
    const uint64_t t = TimeStamp().Read();
    if (high) *high = static_cast<uint32_t>(t >> 32);
    if (low) *low = static_cast<uint32_t>(t);
}

uint64_t CCpu::GetCyclesDifference(void (*fn)(void*), void* arg) {
    uint32_t h0, l0, h1, l1;
    ReadTimeStampCounter(&h0, &l0);
    fn(arg);
    ReadTimeStampCounter(&h1, &l1);
    const uint64_t t0 = static_cast<uint64_t>(h0) << 32 | l0;
    const uint64_t t1 = static_cast<uint64_t>(h1) << 32 | l1;
    return t1 - t0;
}

double CCpu::GetCpuSpeed(unsigned rounds, unsigned ms, int threadPriority, uint32_t priorityClass) {
    if (rounds == 0 || ms == 0) return 0;
    const uint64_t frequency = os::Os().PerformanceFrequency();
    if (frequency == 0) return 0;
    BusyWait wait{frequency * ms / 1000};
    BusyWait setUp{0};
    if (wait.ticks == 0) return 0;
    uint64_t busy = 0, overhead = 0;
    {
        std::lock_guard<std::mutex> turn(MeasurementMutex());
        CPriorityScope priorities(priorityClass, threadPriority);
        for (unsigned i = 0; i < rounds; ++i) {
            busy += GetCyclesDifference(RunBusyWait, &wait);
            overhead += GetCyclesDifference(RunBusyWait, &setUp);
        }
    }
    if (busy <= overhead) return 0;
    return static_cast<double>(busy - overhead) / rounds / ms * 0.001;
}

double CCpu::GetCpuSpeedEx() {
    os::COsServices& o = os::Os();
    uint64_t thousandths[4];
    {
        std::lock_guard<std::mutex> turn(MeasurementMutex());
        CPriorityScope priority(cpuos::kHighPriorityClass, INT_MAX);
        for (uint64_t& round : thousandths) {
            const uint32_t t0 = o.TickCount();
            const uint64_t c0 = TimeStamp().Read();
            uint32_t t = t0;
            do {
                o.Sleep(1);
                t = o.TickCount();
            } while (t - t0 < 125);
            // The whole difference: a round stretched by a busy system must
            // not wrap a 32-bit count on a fast processor.
            const uint64_t cycles = TimeStamp().Read() - c0;
            const uint64_t us = static_cast<uint64_t>(t - t0) * 1000;
            round = cycles / us * 1000 + cycles % us * 1000 / us;
        }
    }
    const uint64_t mean = (thousandths[1] + thousandths[2] + thousandths[3]) / 3;
    return static_cast<double>(mean / 1000) + static_cast<double>(mean % 1000) * 0.001;
}

int CCpu::GetCpuUsage() {
    return cpu::CCpuUsage::Process().SystemLoad();
}

int CCpu::GetCpuUsage(const char* instanceName) {
    return cpu::CCpuUsage::Process().ProcessLoad(instanceName);
}

double CCpu::GetD4Voltage() {
    return -1.0;
}

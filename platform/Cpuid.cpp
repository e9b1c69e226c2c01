#include "platform/Cpuid.h"

#include "hwaccess/DeviceChannel.h"
#include "hwaccess/HalState.h"
#include "sim/SimCpu.h"
#include "sim/SimMachine.h"

#include <atomic>
#include <cpuid.h>
#include <x86intrin.h>

namespace {

class CProcessorCpuid : public ICpuidSource {
public:
    bool Query(uint32_t leaf, CpuidRegs& out) override {
        unsigned a = 0, b = 0, c = 0, d = 0;
        __cpuid_count(leaf, 0, a, b, c, d);
        out = CpuidRegs{a, b, c, d};
        return true;
    }
};

// The processor of the simulated board that accesses go to, if it has one.
sim::CSimCpu* BoardCpu() {
    auto* channel = dynamic_cast<hal::CSimDeviceChannel*>(hal::State().channel.load());
    return channel ? channel->Machine().Cpu() : nullptr;
}

// Adapters over the processor of the board in use, looked up at every call
// (a test may attach another board between calls). They hold no state: a
// per-thread object with a virtual table does not survive a DLL being
// unloaded and loaded again in one process.
struct CBoardCpuid : ICpuidSource {
    bool Query(uint32_t leaf, CpuidRegs& out) override {
        const sim::CSimCpu* cpu = BoardCpu();
        if (!cpu || !cpu->HasLeaves()) {
            unsigned a = 0, b = 0, c = 0, d = 0;
            __cpuid_count(leaf, 0, a, b, c, d);
            out = CpuidRegs{a, b, c, d};
            return true;
        }
        sim::CpuidAnswer a;
        if (!cpu->Cpuid(leaf, a)) return false;
        out = CpuidRegs{a.eax, a.ebx, a.ecx, a.edx};
        return true;
    }
};

struct CBoardTimeStamp : ITimeStampSource {
    uint64_t Read() override {
        const sim::CSimCpu* cpu = BoardCpu();
        return cpu && cpu->ClockMhz() > 0 ? cpu->TimeStamp() : __rdtsc();
    }
};

class CProcessorTimeStamp : public ITimeStampSource {
public:
    uint64_t Read() override { return __rdtsc(); }
};

std::atomic<ICpuidSource*> g_cpuid{nullptr};
std::atomic<ITimeStampSource*> g_timeStamp{nullptr};

} // namespace

ICpuidSource& Cpuid() {
    static CProcessorCpuid processor;
    if (ICpuidSource* o = g_cpuid.load(std::memory_order_acquire)) return *o;
    sim::CSimCpu* board = BoardCpu();
    if (board && board->HasLeaves()) {
        static CBoardCpuid adapter;
        return adapter;
    }
    return processor;
}

void SetCpuidSource(ICpuidSource* source) {
    g_cpuid.store(source, std::memory_order_release);
}

ScopedCpuid::ScopedCpuid(ICpuidSource& source) : previous_(g_cpuid.load()) {
    SetCpuidSource(&source);
}

ScopedCpuid::~ScopedCpuid() {
    SetCpuidSource(previous_);
}

ITimeStampSource& TimeStamp() {
    static CProcessorTimeStamp processor;
    if (ITimeStampSource* o = g_timeStamp.load(std::memory_order_acquire)) return *o;
    sim::CSimCpu* board = BoardCpu();
    if (board && board->ClockMhz() > 0) {
        static CBoardTimeStamp adapter;
        return adapter;
    }
    return processor;
}

void SetTimeStampSource(ITimeStampSource* source) {
    g_timeStamp.store(source, std::memory_order_release);
}

ScopedTimeStamp::ScopedTimeStamp(ITimeStampSource& source) : previous_(g_timeStamp.load()) {
    SetTimeStampSource(&source);
}

ScopedTimeStamp::~ScopedTimeStamp() {
    SetTimeStampSource(previous_);
}

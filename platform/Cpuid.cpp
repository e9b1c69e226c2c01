#include "platform/Cpuid.h"

#include <atomic>
#include <cpuid.h>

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

std::atomic<ICpuidSource*> g_override{nullptr};

} // namespace

ICpuidSource& Cpuid() {
    static CProcessorCpuid processor;
    ICpuidSource* o = g_override.load(std::memory_order_acquire);
    return o ? *o : processor;
}

void SetCpuidSource(ICpuidSource* source) { g_override.store(source, std::memory_order_release); }

ScopedCpuid::ScopedCpuid(ICpuidSource& source) : previous_(g_override.load()) {
    SetCpuidSource(&source);
}

ScopedCpuid::~ScopedCpuid() { SetCpuidSource(previous_); }

#include "sim/SimCpu.h"

namespace sim {

CSimCpu::CSimCpu() : origin_(std::chrono::steady_clock::now()) {}

bool CSimCpu::Cpuid(uint32_t leaf, CpuidAnswer& out) const {
    auto it = leaves_.find(leaf);
    if (it == leaves_.end()) return false;
    out = it->second;
    return true;
}

uint64_t CSimCpu::TimeStamp() const {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - origin_)
                        .count();
    // MHz cycles per microsecond; split to keep the product in range.
    const double cycles = static_cast<double>(ns) * mhz_ / 1000.0;
    return static_cast<uint64_t>(cycles);
}

} // namespace sim

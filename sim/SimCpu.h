// The board's processor, when its profile describes one: the CPUID answers
// of a period processor and a time-stamp counter running at its clock.
// Leaves the profile does not give cannot be asked.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>

namespace sim {

struct CpuidAnswer {
    uint32_t eax, ebx, ecx, edx;
};

class CSimCpu {
public:
    CSimCpu();

    void SetLeaf(uint32_t leaf, const CpuidAnswer& answer) { leaves_[leaf] = answer; }
    bool HasLeaves() const { return !leaves_.empty(); }
    // False for a leaf the processor does not answer.
    bool Cpuid(uint32_t leaf, CpuidAnswer& out) const;

    // 0 when the board gives no clock: the counter is then not simulated.
    void SetClockMhz(double mhz) { mhz_ = mhz; }
    double ClockMhz() const { return mhz_; }
    // Cycles since the processor was built, at the clock, in real time.
    uint64_t TimeStamp() const;

private:
    std::map<uint32_t, CpuidAnswer> leaves_;
    double mhz_ = 0;
    std::chrono::steady_clock::time_point origin_;
};

} // namespace sim

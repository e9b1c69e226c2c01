// Where CPUID answers come from: the processor itself (compiler intrinsic),
// unless a test supplies its own answers or the simulated board in use
// carries a processor of its own.
#pragma once

#include "hwaccess/QuarnHwApi.h"

#include <cstdint>

struct CpuidRegs {
    uint32_t eax, ebx, ecx, edx;
};

class QUARN_HWA_API ICpuidSource {
public:
    virtual ~ICpuidSource() = default;
    // Fills the registers for a leaf (ECX = 0); false if the leaf cannot be asked.
    virtual bool Query(uint32_t leaf, CpuidRegs& out) = 0;
};

// The source in force: a test's own, else the processor of the simulated
// board in use when its profile describes one, else the host's processor.
QUARN_HWA_API ICpuidSource& Cpuid();
// Replaces the source (nullptr restores the default); the caller keeps it alive.
QUARN_HWA_API void SetCpuidSource(ICpuidSource* source);

class QUARN_HWA_API ScopedCpuid {
public:
    explicit ScopedCpuid(ICpuidSource& source);
    ~ScopedCpuid();
    ScopedCpuid(const ScopedCpuid&) = delete;
    ScopedCpuid& operator=(const ScopedCpuid&) = delete;

private:
    ICpuidSource* previous_;
};

// The time-stamp counter, read the same way: the host's RDTSC unless a test
// supplies a counter or the simulated board in use gives its processor a
// clock (a counter running at that clock).
class QUARN_HWA_API ITimeStampSource {
public:
    virtual ~ITimeStampSource() = default;
    virtual uint64_t Read() = 0;
};

QUARN_HWA_API ITimeStampSource& TimeStamp();
QUARN_HWA_API void SetTimeStampSource(ITimeStampSource* source);

class QUARN_HWA_API ScopedTimeStamp {
public:
    explicit ScopedTimeStamp(ITimeStampSource& source);
    ~ScopedTimeStamp();
    ScopedTimeStamp(const ScopedTimeStamp&) = delete;
    ScopedTimeStamp& operator=(const ScopedTimeStamp&) = delete;

private:
    ITimeStampSource* previous_;
};

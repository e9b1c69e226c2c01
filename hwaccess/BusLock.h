// Bus locks: a chip operation is a sequence of port accesses (configuration
// key, index, data; bank, address, data; 0xCF8 then 0xCFC; an SMBus
// transfer) that must not interleave with another user of the same bus. A
// CBusGuard holds the bus for one whole operation: an in-process lock that
// every object reaching that bus shares and, on Windows, the system-wide
// named mutex that hardware-monitoring programs share for it, so another
// monitoring program cannot interleave either.
//
// Guards nest on one thread (an operation built from smaller ones takes the
// bus once). Waits are bounded: a guard that could not take the bus within
// its timeout is not held, and the caller must fail the operation and say
// so, never skip it silently.
#pragma once

#include "hwaccess/QuarnHwApi.h"

#include <cstdint>

enum class Bus : unsigned { SuperIo = 0, SmBus = 1, Pci = 2 };

class QUARN_HWA_API CBusGuard {
public:
    static constexpr uint32_t kDefaultTimeoutMs = 250;

    explicit CBusGuard(Bus bus, uint32_t timeoutMs = kDefaultTimeoutMs);
    ~CBusGuard();
    CBusGuard(const CBusGuard&) = delete;
    CBusGuard& operator=(const CBusGuard&) = delete;

    bool Held() const { return held_; }
    explicit operator bool() const { return held_; }

    // Names of the shared system-wide mutexes, by bus.
    static const char* SystemName(Bus bus);
    // Guards that gave up waiting, since the process started (all buses).
    static uint64_t Timeouts();

private:
    Bus bus_;
    bool held_;
    bool outermost_;
    bool systemOnly_;
};

namespace buslock {
// The system-wide part of a bus lock: a no-op natively, the named mutex on
// Windows. Called only by the outermost guard of a thread, with the
// in-process lock already held.
bool AcquireSystem(Bus bus, uint32_t timeoutMs);
void ReleaseSystem(Bus bus);

// For the last words of an ending process, once the system has ended every
// other thread (one of them may have died holding an in-process lock, and
// will never give it back). From this call on every guard takes only the
// system-wide part, with its bounded wait, and guards nest by a plain
// count, one thread being left. There is no way back.
QUARN_HWA_API void EnterProcessEnd();
} // namespace buslock

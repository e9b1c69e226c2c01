// Bus locks: a chip operation is a sequence of port accesses (configuration
// key, index, data; bank, address, data; 0xCF8 then 0xCFC; an SMBus
// transfer) that must not interleave with another user of the same bus. A
// CBusGuard holds the bus for one whole operation: an in-process lock that
// every object reaching that bus shares, then the system-wide parts: on
// Windows the named mutex that hardware-monitoring programs share for it,
// and on a simulated board shared through a state file the bus lock in
// that file, which native programs and Windows programs under Wine on the
// same file share. So no other program on the board interleaves either.
//
// Guards nest on one thread (an operation built from smaller ones takes the
// bus once). Waits are bounded: a guard that could not take the bus within
// its timeout is not held, and the caller must fail the operation and say
// so, never skip it silently.
#pragma once

#include "hwaccess/QuarnHwApi.h"

#include <cstdint>

namespace sim {
class IHwStateStore;
}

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
    // Holds of a system-wide lock (a named mutex or a state file's bus
    // lock, once per hold), since the process started (all buses).
    static uint64_t SystemAcquisitions();
    // Non-zero while the calling thread holds the bus: a number of its own
    // for each outermost hold, so that what a hold learnt about a chip (the
    // bank it selected) is forgotten with the hold.
    static uint64_t HoldId(Bus bus);

private:
    Bus bus_;
    bool held_;
    bool outermost_;
    bool systemOnly_;
    bool mutex_ = false;
    sim::IHwStateStore* store_ = nullptr;
};

// Only the system-wide part of a bus lock, without the in-process lock: for
// the end of a program, when other threads of the program may have been
// stopped while holding the in-process lock (a Windows program's threads
// are gone when its libraries detach). Takes the named mutex (Windows) and
// the state file's bus lock (a shared simulated board), each within the
// bounded wait; Held() is false when either could not be taken, and the
// caller must then report the failure. With atProgramExit a state-file
// lock held by this very program counts as free (its holder thread is
// gone). On a thread that already holds the bus it holds nothing more.
class QUARN_HWA_API CSystemBusGuard {
public:
    explicit CSystemBusGuard(Bus bus, uint32_t timeoutMs = CBusGuard::kDefaultTimeoutMs,
                             bool atProgramExit = false);
    ~CSystemBusGuard();
    CSystemBusGuard(const CSystemBusGuard&) = delete;
    CSystemBusGuard& operator=(const CSystemBusGuard&) = delete;

    bool Held() const { return held_; }
    explicit operator bool() const { return held_; }

private:
    Bus bus_;
    bool held_ = false;
    bool mutex_ = false;
    sim::IHwStateStore* store_ = nullptr;
};

namespace buslock {
// The shared state whose bus locks join this program's guards (the board
// in use is shared through a state file), or null. The store must stay
// valid until it is replaced.
QUARN_HWA_API void UseStateFile(sim::IHwStateStore* store);

// The system-wide part of a bus lock: a no-op natively, the named mutex on
// Windows. Called only by the outermost guard of a thread, with the
// in-process lock already held.
bool AcquireSystem(Bus bus, uint32_t timeoutMs);
void ReleaseSystem(Bus bus);
// Whether AcquireSystem takes anything (a named mutex exists).
bool HasSystemMutex(Bus bus);

// For the last words of an ending process, once the system has ended every
// other thread (one of them may have died holding an in-process lock, and
// will never give it back). From this call on every guard takes only the
// system-wide parts, with its bounded wait (a state-file lock this program
// holds counts as free: its holder is gone), and guards nest by a plain
// count, one thread being left. There is no way back.
QUARN_HWA_API void EnterProcessEnd();
} // namespace buslock

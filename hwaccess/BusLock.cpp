#include "hwaccess/BusLock.h"

#include "sim/SimHwState.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

constexpr unsigned kBuses = 3;

// A lock with a bounded wait, built on a condition variable.
class CTimedLock {
public:
    bool TryLock() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_)
            return false;
        held_ = true;
        return true;
    }
    bool TryLockFor(uint32_t ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!free_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !held_; }))
            return false;
        held_ = true;
        return true;
    }
    void Unlock() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        free_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable free_;
    bool held_ = false;
};

// Never destroyed: as a process ends, a thread the system has ended may
// have been waiting on one of them, and the destruction of its condition
// variable would then wait for that thread for ever.
CTimedLock& Lock(Bus bus) {
    static CTimedLock* const locks = new CTimedLock[kBuses];
    return locks[static_cast<unsigned>(bus)];
}

// How deep this thread's guards nest, by bus, and the number of its
// present outermost hold (one thread-local object: one look-up a guard).
struct ThreadHolds {
    unsigned depth[kBuses];
    uint64_t hold[kBuses];
    uint64_t count; // this thread's outermost holds so far
};
thread_local ThreadHolds t_holds = {};

std::atomic<uint64_t> g_timeouts{0};
std::atomic<uint64_t> g_systemHolds{0};
std::atomic<sim::IHwStateStore*> g_stateFile{nullptr};

// Set as the process ends; the nesting of the one thread left, by bus.
std::atomic<bool> g_processEnd{false};
unsigned g_endDepth[kBuses] = {};

using Clock = std::chrono::steady_clock;

uint32_t Left(Clock::time_point start, uint32_t timeoutMs) {
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return spent >= timeoutMs ? 0 : timeoutMs - static_cast<uint32_t>(spent);
}

// The system-wide parts, in their one order (named mutex, then the state
// file's lock) so that two programs never wait for each other in a ring.
// False, with nothing held, when one of them could not be taken in time.
// timeoutMs is what is left of the guard's wait; the clock is read only
// when there is a wait to account for.
bool TakeSystemParts(Bus bus, uint32_t timeoutMs, bool atProgramExit, bool& mutex,
                     sim::IHwStateStore*& store) {
    mutex = false;
    store = nullptr;
    uint32_t left = timeoutMs;
    if (buslock::HasSystemMutex(bus)) {
        const Clock::time_point start = Clock::now();
        if (!buslock::AcquireSystem(bus, timeoutMs))
            return false;
        mutex = true;
        left = Left(start, timeoutMs);
    }
    if (sim::IHwStateStore* s = g_stateFile.load(std::memory_order_acquire)) {
        if (!sim::AcquireStateBusLock(*s, static_cast<unsigned>(bus), left, atProgramExit)) {
            if (mutex)
                buslock::ReleaseSystem(bus);
            mutex = false;
            return false;
        }
        store = s;
    }
    if (mutex || store)
        ++g_systemHolds;
    return true;
}

void ReleaseSystemParts(Bus bus, bool mutex, sim::IHwStateStore* store) {
    if (store)
        sim::ReleaseStateBusLock(*store, static_cast<unsigned>(bus));
    if (mutex)
        buslock::ReleaseSystem(bus);
}

} // namespace

CBusGuard::CBusGuard(Bus bus, uint32_t timeoutMs)
    : bus_(bus), held_(false), outermost_(false), systemOnly_(false) {
    if (g_processEnd.load()) {
        systemOnly_ = true;
        unsigned& depth = g_endDepth[static_cast<unsigned>(bus)];
        if (depth == 0 && !TakeSystemParts(bus, timeoutMs, true, mutex_, store_)) {
            ++g_timeouts;
            return;
        }
        outermost_ = depth == 0;
        ++depth;
        held_ = true;
        return;
    }
    const unsigned b = static_cast<unsigned>(bus);
    ThreadHolds& t = t_holds;
    unsigned& depth = t.depth[b];
    if (depth > 0) {
        ++depth;
        held_ = true;
        return;
    }
    // The uncontended case takes the lock without reading the clock.
    uint32_t left = timeoutMs;
    if (!Lock(bus).TryLock()) {
        const Clock::time_point start = Clock::now();
        if (!Lock(bus).TryLockFor(timeoutMs)) {
            ++g_timeouts;
            return;
        }
        left = Left(start, timeoutMs);
    }
    if (buslock::HasSystemMutex(bus) || g_stateFile.load(std::memory_order_acquire)) {
        if (!TakeSystemParts(bus, left, false, mutex_, store_)) {
            Lock(bus).Unlock();
            ++g_timeouts;
            return;
        }
    }
    depth = 1;
    t.hold[b] = ++t.count;
    held_ = true;
    outermost_ = true;
}

CBusGuard::~CBusGuard() {
    if (!held_)
        return;
    if (systemOnly_) {
        --g_endDepth[static_cast<unsigned>(bus_)];
        if (outermost_)
            ReleaseSystemParts(bus_, mutex_, store_);
        return;
    }
    const unsigned b = static_cast<unsigned>(bus_);
    ThreadHolds& t = t_holds;
    --t.depth[b];
    if (outermost_) {
        t.hold[b] = 0;
        ReleaseSystemParts(bus_, mutex_, store_);
        Lock(bus_).Unlock();
    }
}

CSystemBusGuard::CSystemBusGuard(Bus bus, uint32_t timeoutMs, bool atProgramExit) : bus_(bus) {
    if (t_holds.depth[static_cast<unsigned>(bus)] > 0) {
        held_ = true; // this thread holds the whole lock already
        return;
    }
    held_ = TakeSystemParts(bus, timeoutMs, atProgramExit, mutex_, store_);
    if (!held_)
        ++g_timeouts;
}

CSystemBusGuard::~CSystemBusGuard() {
    if (held_)
        ReleaseSystemParts(bus_, mutex_, store_);
}

const char* CBusGuard::SystemName(Bus bus) {
    static const char* const kNames[kBuses] = {
        "Global\\Access_ISABUS.HTP.Method",
        "Global\\Access_SMBUS.HTP.Method",
        "Global\\Access_PCI",
    };
    return kNames[static_cast<unsigned>(bus)];
}

uint64_t CBusGuard::Timeouts() { return g_timeouts.load(); }

uint64_t CBusGuard::SystemAcquisitions() { return g_systemHolds.load(); }

uint64_t CBusGuard::HoldId(Bus bus) { return t_holds.hold[static_cast<unsigned>(bus)]; }

namespace buslock {

void EnterProcessEnd() { g_processEnd.store(true); }

void UseStateFile(sim::IHwStateStore* store) {
    g_stateFile.store(store && store->Shared() ? store : nullptr, std::memory_order_release);
}

} // namespace buslock

#include "hwaccess/BusLock.h"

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

CTimedLock& Lock(Bus bus) {
    static CTimedLock locks[kBuses];
    return locks[static_cast<unsigned>(bus)];
}

// How deep this thread's guards nest, by bus.
thread_local unsigned t_depth[kBuses] = {};

std::atomic<uint64_t> g_timeouts{0};

// Set as the process ends; the nesting of the one thread left, by bus.
std::atomic<bool> g_processEnd{false};
unsigned g_endDepth[kBuses] = {};

} // namespace

CBusGuard::CBusGuard(Bus bus, uint32_t timeoutMs)
    : bus_(bus), held_(false), outermost_(false), systemOnly_(false) {
    if (g_processEnd.load()) {
        systemOnly_ = true;
        unsigned& depth = g_endDepth[static_cast<unsigned>(bus)];
        if (depth == 0 && !buslock::AcquireSystem(bus, timeoutMs)) {
            ++g_timeouts;
            return;
        }
        outermost_ = depth == 0;
        ++depth;
        held_ = true;
        return;
    }
    unsigned& depth = t_depth[static_cast<unsigned>(bus)];
    if (depth > 0) {
        ++depth;
        held_ = true;
        return;
    }
    // The uncontended case takes the lock without reading the clock.
    uint32_t left = timeoutMs;
    if (!Lock(bus).TryLock()) {
        const auto start = std::chrono::steady_clock::now();
        if (!Lock(bus).TryLockFor(timeoutMs)) {
            ++g_timeouts;
            return;
        }
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        left = spent >= timeoutMs ? 0 : timeoutMs - static_cast<uint32_t>(spent);
    }
    if (!buslock::AcquireSystem(bus, left)) {
        Lock(bus).Unlock();
        ++g_timeouts;
        return;
    }
    depth = 1;
    held_ = true;
    outermost_ = true;
}

CBusGuard::~CBusGuard() {
    if (!held_)
        return;
    if (systemOnly_) {
        --g_endDepth[static_cast<unsigned>(bus_)];
        if (outermost_)
            buslock::ReleaseSystem(bus_);
        return;
    }
    unsigned& depth = t_depth[static_cast<unsigned>(bus_)];
    --depth;
    if (outermost_) {
        buslock::ReleaseSystem(bus_);
        Lock(bus_).Unlock();
    }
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

void buslock::EnterProcessEnd() { g_processEnd.store(true); }

#include "hwaccess/BusLock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

constexpr unsigned kBuses = 3;

std::timed_mutex& Lock(Bus bus) {
    static std::timed_mutex locks[kBuses];
    return locks[static_cast<unsigned>(bus)];
}

// How deep this thread's guards nest, by bus.
thread_local unsigned t_depth[kBuses] = {};

std::atomic<uint64_t> g_timeouts{0};

} // namespace

CBusGuard::CBusGuard(Bus bus, uint32_t timeoutMs) : bus_(bus), held_(false), outermost_(false) {
    unsigned& depth = t_depth[static_cast<unsigned>(bus)];
    if (depth > 0) {
        ++depth;
        held_ = true;
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!Lock(bus).try_lock_for(std::chrono::milliseconds(timeoutMs))) {
        ++g_timeouts;
        return;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    const uint32_t left = spent >= timeoutMs ? 0 : timeoutMs - static_cast<uint32_t>(spent);
    if (!buslock::AcquireSystem(bus, left)) {
        Lock(bus).unlock();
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
    unsigned& depth = t_depth[static_cast<unsigned>(bus_)];
    --depth;
    if (outermost_) {
        buslock::ReleaseSystem(bus_);
        Lock(bus_).unlock();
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

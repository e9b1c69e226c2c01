#include "sim/SimHwState.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

namespace sim {

namespace {

class CLocalStore : public IHwStateStore {
public:
    CLocalStore() : state_(new HwLiveState()) {}
    HwLiveState* State() override { return state_.get(); }
    bool Shared() const override { return false; }

private:
    std::unique_ptr<HwLiveState> state_;
};

// A random number drawn once, mixed with the process id so that a forked
// child (which inherits the number) is still a program of its own.
uint32_t ProcessTag() {
    static const uint64_t base = [] {
        std::random_device rd;
        return (static_cast<uint64_t>(rd()) << 32) ^ rd() ^
               static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }();
    uint64_t mix = (base ^ CurrentProcessNumber()) * 0xBF58476D1CE4E5B9ull;
    mix ^= mix >> 31;
    const uint32_t t = static_cast<uint32_t>(mix ^ (mix >> 32));
    return t ? t : 1u;
}

uint32_t ThreadNumber() {
    static std::atomic<uint32_t> next{1};
    thread_local const uint32_t number = next.fetch_add(1);
    return number;
}

std::mutex& OverrideMutex() {
    static std::mutex m;
    return m;
}
bool g_overridden = false;
std::string g_override;

} // namespace

std::unique_ptr<IHwStateStore> MakeLocalStateStore() {
    return std::make_unique<CLocalStore>();
}

uint64_t WallClockMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

uint64_t AccessorId() {
    return static_cast<uint64_t>(ProcessTag()) << 32 | ThreadNumber();
}

uint32_t LockId() {
    // Mixes both halves so that ids of threads of different processes differ.
    uint32_t id = ProcessTag() * 0x9E3779B1u + ThreadNumber() * 0x85EBCA77u;
    return id ? id : 1u;
}

CHwStateLock::CHwStateLock(HwLiveState& state) : state_(state), id_(LockId()) {
    uint32_t seenOwner = 0;
    uint32_t seenSince = 0;
    for (unsigned spins = 0;; ++spins) {
        uint32_t expected = 0;
        if (__atomic_compare_exchange_n(&state_.lockOwner, &expected, id_, false, __ATOMIC_ACQUIRE,
                                        __ATOMIC_RELAXED))
            break;
        const uint32_t now = static_cast<uint32_t>(WallClockMs());
        if (expected != seenOwner) {
            // A new holder: time it from now, whatever its stamp says (the
            // stamp may come from a clock of another origin).
            seenOwner = expected;
            seenSince = now;
        } else if (now - seenSince > kDeadAfterMs) {
            if (__atomic_compare_exchange_n(&state_.lockOwner, &expected, id_, false,
                                            __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
                recovered_ = true;
                break;
            }
        }
        if (spins < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    __atomic_store_n(&state_.lockStamp, static_cast<uint32_t>(WallClockMs()), __ATOMIC_RELAXED);
}

CHwStateLock::~CHwStateLock() {
    uint32_t expected = id_;
    // Leaves a lock alone that someone took over meanwhile.
    __atomic_compare_exchange_n(&state_.lockOwner, &expected, 0u, false, __ATOMIC_RELEASE,
                                __ATOMIC_RELAXED);
}

std::string StateFileSetting() {
    {
        std::lock_guard<std::mutex> lock(OverrideMutex());
        if (g_overridden) return g_override;
    }
    const char* v = std::getenv("QUARN_SIM_STATE");
    return v ? std::string(v) : std::string();
}

void OverrideStateFile(const char* path) {
    std::lock_guard<std::mutex> lock(OverrideMutex());
    g_overridden = path != nullptr;
    g_override = path ? path : "";
}

} // namespace sim

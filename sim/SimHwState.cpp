#include "sim/SimHwState.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

using Clock = std::chrono::steady_clock;

// A holder seen for this long is asked whether its program still runs (a
// question to the operating system, so not at every spin).
constexpr auto kLivenessAfter = std::chrono::milliseconds(5);

// Waits a little longer the longer the wait has lasted.
void Backoff(unsigned spins) {
    if (spins < 64)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::microseconds(spins < 256 ? 20 : 100));
}

bool Cas(uint32_t& word, uint32_t& expected, uint32_t desired) {
    return __atomic_compare_exchange_n(&word, &expected, desired, false, __ATOMIC_ACQUIRE,
                                       __ATOMIC_RELAXED);
}

// Takes the lock word for this program, or over from a program that has
// died; gives up after timeoutMs (never when null), the clock read only
// once the word was not free. Returns whether it holds
// the word; recovered says it was taken over.
bool TakeWord(IHwStateStore& store, uint32_t& word, const uint32_t* timeoutMs,
              bool ownProgramGone, bool& recovered) {
    store.Join();
    const uint32_t tag = ProgramTag();
    uint32_t seenOwner = 0;
    Clock::time_point lastAsked{};
    Clock::time_point deadline{};
    for (unsigned spins = 0;; ++spins) {
        uint32_t expected = 0;
        if (Cas(word, expected, tag)) return true;
        if (expected == tag && ownProgramGone) return true; // its threads are gone
        const Clock::time_point now = Clock::now();
        if (spins == 0 && timeoutMs) deadline = now + std::chrono::milliseconds(*timeoutMs);
        const bool late = timeoutMs && now >= deadline;
        if (expected != seenOwner) {
            seenOwner = expected;
            lastAsked = now;
        }
        // A holder of another program that has been there a while (or the
        // last chance before the deadline): is its program still running?
        if (expected != tag && (late || now - lastAsked >= kLivenessAfter)) {
            lastAsked = now;
            if (!store.HolderAlive(expected) && Cas(word, expected, tag)) {
                recovered = true;
                return true;
            }
        }
        if (late) return false;
        Backoff(spins);
    }
}

bool InRange(double v, double lo, double hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
}

} // namespace

std::unique_ptr<IHwStateStore> MakeLocalStateStore() {
    return std::make_unique<CLocalStore>();
}

uint64_t WallClockMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

// A random number drawn once, mixed with the process id so that a forked
// child (which inherits the number) is a program of its own.
uint32_t ProgramTag() {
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

uint64_t AccessorId() {
    return static_cast<uint64_t>(ProgramTag()) << 32 | ThreadNumber();
}

CHwStateLock::CHwStateLock(IHwStateStore& store) : state_(*store.State()) {
    // Held for microseconds by a running program: waits until it is free or
    // its holder's program is gone.
    TakeWord(store, state_.lockOwner, nullptr, false, recovered_);
    if (recovered_) __atomic_fetch_add(&state_.lockTakeovers, 1u, __ATOMIC_RELAXED);
}

CHwStateLock::~CHwStateLock() {
    uint32_t expected = ProgramTag();
    __atomic_compare_exchange_n(&state_.lockOwner, &expected, 0u, false, __ATOMIC_RELEASE,
                                __ATOMIC_RELAXED);
}

bool AcquireStateBusLock(IHwStateStore& store, unsigned bus, uint32_t timeoutMs,
                         bool ownProgramGone, bool* recovered) {
    if (bus >= HwLiveState::kBusLocks) return false;
    HwStateBusLock& lock = store.State()->busLocks[bus];
    bool taken = false;
    if (!TakeWord(store, lock.owner, &timeoutMs, ownProgramGone, taken)) return false;
    if (taken) __atomic_fetch_add(&lock.takeovers, 1u, __ATOMIC_RELAXED);
    if (recovered) *recovered = taken;
#ifdef _WIN32
    lock.windowsPid = CurrentProcessNumber();
    lock.unixPid = 0;
#else
    lock.windowsPid = 0;
    lock.unixPid = CurrentProcessNumber();
#endif
    return true;
}

void ReleaseStateBusLock(IHwStateStore& store, unsigned bus) {
    if (bus >= HwLiveState::kBusLocks) return;
    HwStateBusLock& lock = store.State()->busLocks[bus];
    uint32_t expected = ProgramTag();
    // Leaves a lock alone that is not this program's (taken over meanwhile).
    __atomic_compare_exchange_n(&lock.owner, &expected, 0u, false, __ATOMIC_RELEASE,
                                __ATOMIC_RELAXED);
}

StateCheck CheckState(const HwLiveState& s, std::string* why) {
    auto damaged = [why](const char* what) {
        if (why) *why = what;
        return StateCheck::Damaged;
    };
    if (s.magic == 0 && s.version == 0 && s.size == 0 && s.boardHash == 0) return StateCheck::Empty;
    if (s.magic != HwLiveState::kMagic) return damaged("not a board state");
    if (s.version != HwLiveState::kVersion) return damaged("a state of another version");
    if (s.size != sizeof(HwLiveState)) return damaged("a state of another size");
    if (std::memchr(s.boardName, 0, sizeof s.boardName) == nullptr)
        return damaged("the board name has no end");
    if (s.lastMs < s.originMs) return damaged("the board's time runs before its start");
    if (s.rng == 0) return damaged("the noise generator is stuck at 0");
    for (int i = 0; i < 3; ++i) {
        if (!InRange(s.fanRpm[i], 0, 1e6)) return damaged("a fan speed is out of range");
        if (!InRange(s.fanDrive[i], 0, 1)) return damaged("a fan drive is out of range");
        if (!InRange(s.chipDuty[i], 0, 1)) return damaged("a chip duty is out of range");
        if (!InRange(s.tempC[i], -300, 1000)) return damaged("a temperature is out of range");
        if (s.stepRemainderMs[i] >= kChipStepMs) return damaged("a step remainder is out of range");
        if (s.fanTurning[i] > 1) return damaged("a fan's turning flag is neither 0 nor 1");
    }
    return StateCheck::Valid;
}

std::string StateBoardName(const HwLiveState& s) {
    const void* end = std::memchr(s.boardName, 0, sizeof s.boardName);
    if (!end) return std::string();
    return std::string(s.boardName, static_cast<const char*>(end));
}

namespace {
std::atomic<void (*)(const char*)> g_report{nullptr};
}

void SetStateFileReport(void (*report)(const char* line)) {
    g_report.store(report);
}

void ReportStateFile(const std::string& line) {
    if (void (*report)(const char*) = g_report.load())
        report(line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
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

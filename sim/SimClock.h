// Time of the simulated machine: real (milliseconds since the machine was
// built) or manual, stepped by tests so that physics runs without waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace sim {

class CSimClock {
public:
    CSimClock() : origin_(std::chrono::steady_clock::now()) {}
    uint64_t NowMs() const {
        if (manual_.load())
            return manualMs_.load();
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - origin_)
                                         .count());
    }
    // Freezes the clock at its present reading; Advance moves it on.
    void SetManual() {
        manualMs_.store(NowMs());
        manual_.store(true);
    }
    void Advance(uint64_t ms) { manualMs_.fetch_add(ms); }
    bool Manual() const { return manual_.load(); }

private:
    std::chrono::steady_clock::time_point origin_;
    std::atomic<bool> manual_{false};
    std::atomic<uint64_t> manualMs_{0};
};

} // namespace sim

// Test support for the smart fan workers: a manual clock with a chosen CPU
// load and a readable log, and the simulated W83627HF board they run on.
#pragma once

#include "SmartFanBig5.h"
#include "environment/CSmartFanWorker.h"
#include "environment/CVeltoMotherboard.h"
#include "hwaccess/HalState.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace smartfantest {

// Time that passes only when the test says so, a CPU load the test chooses
// and a log the test reads. Every Advance moves the board's clock with it.
class ManualServices : public CSmartFanServices {
public:
    explicit ManualServices(sim::CSimClock& board) : board_(board) {}

    bool Wait(CSmartFanStop& stop, uint32_t ms) override {
        uint64_t until;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            until = now_ + ms;
            waiters_[&stop] = {until, ms};
            waits_.push_back(ms);
        }
        changed_.notify_all();
        // The predicate reads the time without the lock: Advance holds it
        // while it wakes the waiters.
        while (stop.WaitFor(1000, [&] { return now_.load() >= until; }) && now_.load() < until) {
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiters_.erase(&stop);
        }
        changed_.notify_all();
        return !stop.Requested();
    }
    int CpuUsage() override { return cpu_.load(); }
    void Log(const char* line) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.emplace_back(line);
        }
        if (platformLog_.load()) CSmartFanServices::Log(line);
    }
    // Also hands every line to the platform's log target.
    void AlsoLogToPlatform() { platformLog_.store(true); }

    void SetCpu(int percent) { cpu_.store(percent); }
    uint64_t Now() const { return now_.load(); }
    // Waits (in real time, bounded) until n workers sit in waits that
    // have not yet ended; returns the length of the wait that ends first.
    uint32_t AwaitIdle(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        const bool idle = changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            if (waiters_.size() != n) return false;
            for (const auto& w : waiters_)
                if (w.second.until <= now_) return false;
            return true;
        });
        EXPECT_TRUE(idle) << "the workers did not come to rest";
        if (!idle || waiters_.empty()) return 0;
        auto first =
            std::min_element(waiters_.begin(), waiters_.end(), [](const auto& a, const auto& b) {
                return a.second.until < b.second.until;
            });
        return first->second.ms;
    }
    // Moves time on to the end of the first pending wait.
    void AdvanceToNextWake() {
        uint64_t step = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            uint64_t until = UINT64_MAX;
            for (const auto& w : waiters_)
                until = std::min(until, w.second.until);
            if (until == UINT64_MAX) return;
            step = until - now_;
        }
        Advance(step);
    }
    void Advance(uint64_t ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += ms;
        board_.Advance(ms);
        // Held while waking, so that no waiter leaves (and its worker ends)
        // in between.
        for (const auto& w : waiters_)
            w.first->Wake();
    }
    // One worker: lets its CPU samples pass and returns once it rests
    // between rounds, with the length of that pause.
    uint32_t AwaitRoundEnd() {
        for (;;) {
            const uint32_t ms = AwaitIdle(1);
            if (ms != kSmartFanCpuSampleMs) return ms;
            AdvanceToNextWake();
        }
    }
    // One worker at rest between rounds: runs its next round.
    uint32_t NextRound() {
        AdvanceToNextWake();
        return AwaitRoundEnd();
    }

    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    std::vector<std::string> TakeLines() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        out.swap(lines_);
        return out;
    }
    std::vector<uint32_t> TakeWaits() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<uint32_t> out;
        out.swap(waits_);
        return out;
    }

private:
    struct Pending {
        uint64_t until;
        uint32_t ms;
    };
    sim::CSimClock& board_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<uint64_t> now_{0};
    std::map<CSmartFanStop*, Pending> waiters_;
    std::vector<uint32_t> waits_;
    std::vector<std::string> lines_;
    std::atomic<int> cpu_{10};
    std::atomic<bool> platformLog_{false};
};

// A simulated board with the shipped database, by default the W83627HF
// one: fans 1 and 2 on the PWM outputs 0x5A and 0x5B, temperature 1 on
// VTIN2.
struct SmartBoard {
    // The built-in board, or one described by a profile text.
    explicit SmartBoard(const std::string& profile = "", const std::string& builtin = "w83627hf") {
        std::string error;
        machine = profile.empty() ? sim::CSimMachine::Load(builtin, error)
                                  : sim::CSimMachine::FromText(profile, "smartfan.board");
        EXPECT_NE(machine, nullptr) << error;
        machine->Clock().SetManual();
        hal::UseMachine(machine.get());
        services = std::make_unique<ManualServices>(machine->Clock());
        scoped = std::make_unique<ScopedSmartFanServices>(*services);
        mb = std::make_unique<CVeltoMotherboard>();
        FindRegisters();
    }
    ~SmartBoard() {
        mb.reset();
        scoped.reset();
        hal::UseMachine(nullptr);
    }
    sim::CSimHwMonitor& Chip() { return *machine->HwMonitor(); }

    // The source temperature held at c (whole or half degrees).
    void SetTemperature(int index, double c) {
        const sim::ChipTempLayout& t = tempRegs[index - 1];
        const uint8_t bank = static_cast<uint8_t>(t.reg >> 8), reg = static_cast<uint8_t>(t.reg);
        const double whole = std::floor(c);
        Chip().Poke(bank, reg, static_cast<uint8_t>(static_cast<int>(whole)));
        if (t.half) Chip().Poke(bank, static_cast<uint8_t>(reg + 1), c > whole ? 0x80 : 0x00);
    }
    uint8_t Duty(int fan) { return Chip().Peek(0, dutyRegs[fan - 1]); }

    std::unique_ptr<sim::CSimMachine> machine;
    std::unique_ptr<ManualServices> services;
    std::unique_ptr<ScopedSmartFanServices> scoped;
    std::unique_ptr<CVeltoMotherboard> mb;
    sim::ChipTempLayout tempRegs[3] = {};
    uint8_t dutyRegs[2] = {};

private:
    // Which chip input each of the record's temperatures and fans is, found
    // through the board object the way a user would see it: the output
    // register that changes between duty 0 and full scale. Fan 2 is left
    // at 0x39, fan 1 at 0x38 (or what the chip makes of it).
    void FindRegisters() {
        const sim::HwChipLayout& layout = sim::LayoutOf(machine->SuperIo()->Model());
        for (int index = 1; index <= 3; ++index)
            for (const sim::ChipTempLayout& t : layout.temps) {
                if (!t.reg) continue;
                const uint8_t bank = static_cast<uint8_t>(t.reg >> 8);
                const uint8_t reg = static_cast<uint8_t>(t.reg);
                Chip().Poke(bank, reg, 99);
                const double c = mb->GetTemperatureC(index, nullptr);
                Chip().Release(bank, reg);
                if (std::fabs(c - 99.0) < 0.6) tempRegs[index - 1] = t;
            }
        for (int fan = 1; fan <= 2; ++fan) {
            if (mb->IsFanControllable(fan) != 1) continue;
            EXPECT_EQ(mb->SetFanSpeed(fan, 0), 1);
            std::vector<uint8_t> low;
            for (const sim::ChipFanLayout& f : layout.fans)
                low.push_back(f.outReg ? Chip().Peek(0, f.outReg) : 0);
            EXPECT_EQ(mb->SetFanSpeed(fan, mb->MaxDuty()), 1);
            for (size_t i = 0; i < low.size(); ++i) {
                const uint8_t reg = layout.fans[i].outReg;
                if (reg && Chip().Peek(0, reg) != low[i]) dutyRegs[fan - 1] = reg;
            }
            EXPECT_EQ(mb->SetFanSpeed(fan, 0x37 + fan), 1);
        }
        ASSERT_NE(dutyRegs[0], 0) << "fan 1";
        ASSERT_NE(tempRegs[0].reg, 0);
    }
};

inline const _FANSTEPTABLE_ kTable = {0, {0x20, 0x50, 0x80, 0xB0, 0xFF}};

inline std::vector<std::string> Readable(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        const std::string utf8 = SmartFanBig5ToUtf8(l);
        out.push_back(utf8.empty() ? l : utf8);
    }
    return out;
}

} // namespace smartfantest

#include "environment/CSmartFanWorker.h"
#include "hwaccess/BusLock.h"

#include "environment/CSmartFanWorkerTexts.h"
#include "environment/LibraryThread.h"
#include "environment/MotherboardCore.h"
#include "hwmonitor/IHwMonitor.h"
#include "platform/CCpu.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

// --- Stop signal ---------------------------------------------------------------

void CSmartFanStop::Request() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requested_.store(true);
    }
    cv_.notify_all();
}

bool CSmartFanStop::WaitFor(uint32_t ms, const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::milliseconds(ms),
                 [&] { return requested_.load() || (done && done()); });
    return !requested_.load();
}

void CSmartFanStop::Wake() {
    { std::lock_guard<std::mutex> lock(mutex_); }
    cv_.notify_all();
}

// --- Services --------------------------------------------------------------------

bool CSmartFanServices::Wait(CSmartFanStop& stop, uint32_t ms) {
    return stop.WaitFor(ms, nullptr);
}

int CSmartFanServices::CpuUsage() {
    return CCpu::GetCpuUsage();
}

void CSmartFanServices::Log(const char* line) {
    SmartFanLogWrite(line);
}

namespace {
std::atomic<CSmartFanServices*> g_replacement{nullptr};
} // namespace

CSmartFanServices& SmartFanServices() {
    static CSmartFanServices platform;
    CSmartFanServices* r = g_replacement.load();
    return r ? *r : platform;
}

ScopedSmartFanServices::ScopedSmartFanServices(CSmartFanServices& replacement)
    : previous_(g_replacement.exchange(&replacement)) {}

ScopedSmartFanServices::~ScopedSmartFanServices() {
    g_replacement.store(previous_);
}

std::string SmartFanFormat(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buffer);
}

// --- The rules -------------------------------------------------------------------

namespace {

// Samples whose load is known and below the bound.
bool AllIdle(const int* cpu, int below) {
    if (!cpu) return false;
    for (int i = 0; i < kSmartFanCpuSamples; ++i)
        if (cpu[i] < 0 || cpu[i] >= below) return false;
    return true;
}

bool AllBusy(const int* cpu, int atLeast) {
    if (!cpu) return false;
    for (int i = 0; i < kSmartFanCpuSamples; ++i)
        if (cpu[i] < atLeast) return false;
    return true;
}

} // namespace

bool SmartFanNeedsCpuCheck(int level, double previous, double current) {
    return current - previous > 0 ? level == 1 : level == 3;
}

// The range [Min, Max] falls into a safe third below T1, a warning third
// below T2 and a danger third. Each rule that moves the step works on the
// step the rules before it left.
SmartFanDecision SmartFanDecide(const _SMARTFANPARAM_& block, int step, double previous,
                                double current, const int* cpu) {
    const double min = block.MinTemp, max = block.MaxTemp;
    const double t1 = min + (max - min) / 3;
    const double t2 = min + 2 * (max - min) / 3;
    const int level = block.SilentLevel;
    const int half = block.Interval / 2;
    const double t = current;
    const double d = current - previous;
    const int s = step;

    SmartFanDecision out{step, {}};
    int& n = out.step;
    auto log = [&out](const char* line) { out.lines.emplace_back(line); };

    if (d == 0) {
        if (level == 3) {
            if (AllIdle(cpu, 60) && s > 0) {
                n = s - 1;
                log(kSmartFanSteadyCpuDown);
            } else {
                log(kSmartFanSteadyCpuKeep);
            }
        }
        if (t >= t2) {
            if (n < 3) {
                n += 2;
                log(kSmartFanDangerUpTwo);
            }
        } else if (t >= t1) {
            if (n < 4) {
                n += 1;
                log(kSmartFanSteadyWarningUp);
            }
        } else if (n > 0) {
            n -= 1;
            log(kSmartFanSafeDown);
        }
        out.lines.push_back(SmartFanFormat(kSmartFanSteadyTemp, t));
    } else if (d > 0) {
        if (level == 1) {
            if (AllBusy(cpu, 70) && s < 4) {
                n = s + 1;
                log(kSmartFanRisingCpuUp);
            } else {
                log(kSmartFanRisingCpuKeep);
            }
        }
        if (level == 1 || level == 2) {
            if (d > half && n < 4) {
                n += 1;
                log(kSmartFanRisingRateUp);
            } else {
                log(kSmartFanRisingRateKeep);
            }
        }
        if (t >= t2 && n < 3) {
            n += 2;
            log(kSmartFanDangerUpTwo);
        } else if (t >= t1) {
            if (n < 4) {
                n += 1;
                log(kSmartFanRisingWarningUp);
            }
        } else if (n > 1) {
            log(kSmartFanRisingSafeKeep);
        }
        out.lines.push_back(SmartFanFormat(kSmartFanRisingTemp, t, d));
    } else {
        const double fall = previous - current;
        if (level == 3) {
            if (AllIdle(cpu, 70) && s > 0) {
                n = s - 1;
                log(kSmartFanFallingCpuDown);
            } else {
                log(kSmartFanFallingCpuKeep);
            }
        }
        if (level == 2 || level == 3) {
            if (fall > half && n > 0) {
                n -= 1;
                log(kSmartFanFallingRateDown);
            } else {
                log(kSmartFanFallingRateKeep);
            }
        }
        if (t < t1 && n > 1) {
            n -= 1;
            log(kSmartFanSafeDown);
        } else if (t < t2) {
            if (n > 0) log(kSmartFanFallingWarningKeep);
        } else if (n < 4) {
            log(kSmartFanFallingDangerKeep);
        }
        out.lines.push_back(SmartFanFormat(kSmartFanFallingTemp, t, fall));
    }
    return out;
}

// --- The worker ------------------------------------------------------------------

uint8_t SmartFanStepDuty(const _SMARTFANPARAM_& block, int step) {
    if (step < 0) step = 0;
    if (step > kSmartFanTopStep) step = kSmartFanTopStep;
    const uint8_t value = block.StepTable.Steps[step];
    if (!block.StepTable.LimitFlag) return value;
    // A level of 0 to 15 scaled to the chip's full scale, rounded: 15 is
    // full speed, and on a 4-bit output each level keeps its own value.
    const _ENVIRONMENTDATA_* r = block.Parser ? block.Parser->ReadEnvData() : nullptr;
    int full = r ? mbcore::MaxDuty(r->FanChip) : 0;
    if (full <= 0) full = 255;
    const int level = value > 15 ? 15 : value;
    return static_cast<uint8_t>((level * full + 7) / 15);
}

CSmartFanWorker::CSmartFanWorker(const _SMARTFANPARAM_& block, CSmartFanServices& services)
    : block_(block), services_(services), step_(block.InitialStep) {}

namespace {
std::atomic<int> g_alive{0};
// The given-up workers whose threads have not yet written their top step:
// each takes a free place when it is given up and leaves it once its top
// step is written, before it frees itself.
std::atomic<CSmartFanWorker*> g_abandoned[CSmartFanWorker::kAbandonedSlots];

void Remember(CSmartFanWorker* worker) {
    for (auto& slot : g_abandoned) {
        CSmartFanWorker* none = nullptr;
        if (slot.compare_exchange_strong(none, worker)) return;
    }
}

void Forget(CSmartFanWorker* worker) {
    for (auto& slot : g_abandoned) {
        CSmartFanWorker* self = worker;
        slot.compare_exchange_strong(self, nullptr);
    }
}
} // namespace

int CSmartFanWorker::AbandonedTopStepsAtProcessEnd() {
    int failed = 0;
    bool any = false;
    for (auto& slot : g_abandoned) {
        CSmartFanWorker* w = slot.load();
        if (!w) continue;
        if (!any) buslock::EnterProcessEnd();
        any = true;
        if (w->WriteTopStep() != 1) ++failed;
    }
    return failed;
}

int CSmartFanWorker::Alive() {
    return g_alive.load();
}

void CSmartFanWorker::Entry(void* self) {
    static_cast<CSmartFanWorker*>(self)->Run();
    g_alive.fetch_sub(1);
}

bool CSmartFanWorker::Start() {
    {
        std::lock_guard<std::mutex> lock(endMutex_);
        if (started_ || stop_.Requested()) return false;
        started_ = true;
    }
    refs_.fetch_add(1);
    g_alive.fetch_add(1);
    if (envthread::StartDetached(&CSmartFanWorker::Entry, this)) return true;
    g_alive.fetch_sub(1);
    refs_.fetch_sub(1);
    std::lock_guard<std::mutex> lock(endMutex_);
    started_ = false;
    return false;
}

void CSmartFanWorker::Stop() {
    stop_.Request();
    std::unique_lock<std::mutex> lock(endMutex_);
    ended_.wait(lock, [this] { return !started_ || finished_; });
}

void CSmartFanWorker::Unref() {
    if (refs_.fetch_sub(1) == 1) delete this;
}

void CSmartFanWorker::Release(CSmartFanWorker* worker) {
    if (worker) worker->Unref();
}

void CSmartFanWorker::Abandon(CSmartFanWorker* worker, void (*last)(void*), void* context) {
    if (!worker) return;
    bool running;
    {
        std::lock_guard<std::mutex> lock(worker->endMutex_);
        running = worker->started_ && !worker->finished_;
        if (running) {
            worker->abandoned_ = true;
            worker->last_ = last;
            worker->lastContext_ = context;
            Remember(worker);
        }
    }
    worker->stop_.Request();
    // A worker whose thread has already ended (it left its fan at the top
    // step on its way out) has nothing more to do.
    worker->Unref();
    if (!running && last) last(context);
}

int CSmartFanWorker::WriteTopStep() {
    // A write that meets a busy bus is tried again this many times in all
    // before the caller hears that the fan may not be at its top step.
    constexpr int kAttempts = 3;
    if (!block_.FanChip) return 0;
    const int pin = static_cast<int>(FanPin());
    const uint8_t duty = SmartFanStepDuty(block_, kSmartFanTopStep);
    int written = 0;
    for (int attempt = 0; attempt < kAttempts && written != 1; ++attempt)
        written = block_.FanChip->SetFanSpeed(pin, duty, 0);
    return written == 1 ? 1 : 0;
}

uint32_t CSmartFanWorker::FanPin() const {
    const _ENVIRONMENTDATA_* r = block_.Parser ? block_.Parser->ReadEnvData() : nullptr;
    return r ? r->FanPin[block_.FanIndex - 1] : 0;
}

uint32_t CSmartFanWorker::TempPin() const {
    const _ENVIRONMENTDATA_* r = block_.Parser ? block_.Parser->ReadEnvData() : nullptr;
    return r ? r->TempPin[block_.TempIndex - 1] : 0;
}

void CSmartFanWorker::Run() {
    int step = block_.InitialStep;
    double previous = block_.FirstTemp;
    try {
        while (!stop_.Requested()) {
            uint32_t wait = 0;
            if (!Round(step, previous, wait)) break;
            if (!services_.Wait(stop_, wait)) break;
        }
    } catch (...) {
        // Out of memory for a log line: nothing may leave the thread, and a
        // fan that is no longer driven is left at its top step.
        WriteTopStep();
    }
    bool abandoned;
    void (*last)(void*);
    void* context;
    {
        std::lock_guard<std::mutex> lock(endMutex_);
        finished_ = true;
        abandoned = abandoned_;
        last = last_;
        context = lastContext_;
        ended_.notify_all();
    }
    if (abandoned) {
        // Nobody waits for this worker: its own last round is over, so the
        // top step it writes now stays. The write comes first: the log may
        // have to wait for the unload to finish, after which the program
        // may end at once.
        WriteTopStep();
        Forget(this);
        try {
            Log(kSmartFanKilled);
        } catch (...) {
        }
    }
    Unref();
    if (abandoned && last) last(context);
}

bool CSmartFanWorker::Round(int& step, double& previous, uint32_t& wait) {
    IHwMonitor& chip = *block_.FanChip;
    const int fanPin = static_cast<int>(FanPin());
    Log(kSmartFanSeparator);

    double t = 0;
    const bool read = chip.GetTemperatureC(static_cast<int>(TempPin()), &t) == 1;
    if (!read || t > block_.MaxTemp) {
        // Too hot, or no telling: the top step now, and a look again soon;
        // the remembered step and temperature stay.
        chip.SetFanSpeed(fanPin, SmartFanStepDuty(block_, kSmartFanTopStep), 0);
        Log(read ? kSmartFanOverMax : kSmartFanUnreadable);
        wait = kSmartFanOverMaxPauseMs;
        return !stop_.Requested();
    }
    Log(kSmartFanWithinMax);

    int cpu[kSmartFanCpuSamples];
    const int* samples = nullptr;
    if (SmartFanNeedsCpuCheck(block_.SilentLevel, previous, t)) {
        for (int& sample : cpu) {
            sample = services_.CpuUsage();
            if (!services_.Wait(stop_, kSmartFanCpuSampleMs)) return false;
        }
        samples = cpu;
    }

    const SmartFanDecision decision = SmartFanDecide(block_, step, previous, t, samples);
    for (const std::string& line : decision.lines)
        Log(line.c_str());
    if (stop_.Requested()) return false;
    const uint8_t duty = SmartFanStepDuty(block_, decision.step);
    chip.SetFanSpeed(fanPin, duty, 0);
    Log(SmartFanFormat(kSmartFanStepWritten, decision.step, duty).c_str());
    Log(kSmartFanSeparator);

    previous = t;
    step = decision.step;
    step_.store(step);
    wait = static_cast<uint32_t>(block_.Interval) * 1000u;
    return true;
}

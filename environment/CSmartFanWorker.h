// The smart fan worker: a thread that drives one fan through the five duty
// steps of its step table by the source temperature, its rise and fall and
// the CPU load, one round per interval. The motherboard object starts one per
// fan in smart mode and owns it. The thread is detached and keeps the
// library loaded while it runs, so that a worker may also be given up
// (Abandon) and end by itself after its owner is gone.
//
// The decision of a round is a pure function of the parameter block, the
// step, the previous and present temperatures and the CPU samples
// (SmartFanDecide); the worker adds the chip accesses, the waits and the log.
// Time, CPU load and the log target are reached through CSmartFanServices so
// that tests can make time pass on command and choose the load.
#pragma once

#include "environment/CEnvParser.h"
#include "environment/FanStepTable.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class IHwMonitor;

// The worker's parameters, fixed for its life (64 bytes in the 32-bit build).
struct _SMARTFANPARAM_ {
    IHwMonitor* FanChip;      // the motherboard's fan chip object
    CEnvParser* Parser;       // for the record's FanPin and TempPin
    int TempIndex;            // 1 to 3
    int FanIndex;             // 1 to 3
    double MinTemp;           // Min, degrees C
    double MaxTemp;           // Max, degrees C
    int SilentLevel;          // 1 (reacts fastest) to 3 (most silent)
    _FANSTEPTABLE_ StepTable; // a copy of the caller's table
    int InitialStep;          // 0 to 4
    int Interval;             // seconds between rounds, 1 to 10
    double FirstTemp;         // the source temperature when smart mode began
};
static_assert(sizeof(void*) != 4 || sizeof(_SMARTFANPARAM_) == 64, "parameter block layout");

constexpr int kSmartFanSteps = 5;
constexpr int kSmartFanTopStep = kSmartFanSteps - 1;
constexpr int kSmartFanCpuSamples = 3;
// Wait after each CPU sample.
constexpr uint32_t kSmartFanCpuSampleMs = 400;
// Above Max the next round follows without the interval; this short pause
// keeps the worker from spinning on the bus and flooding the log.
constexpr uint32_t kSmartFanOverMaxPauseMs = 250;

// A stop request with the means to wait for it. Request wakes every wait on
// the signal; once requested it stays requested.
class CSmartFanStop {
public:
    void Request();
    bool Requested() const { return requested_.load(); }
    // Waits until the stop is requested, done() holds or ms of real time
    // pass, whichever is first; done is evaluated under the signal's lock.
    // False when the stop is requested.
    bool WaitFor(uint32_t ms, const std::function<bool()>& done);
    // Makes a waiter evaluate its done() again.
    void Wake();

private:
    std::atomic<bool> requested_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
};

// What a worker needs of the world around the chips.
class CSmartFanServices {
public:
    virtual ~CSmartFanServices() = default;
    // Waits ms milliseconds, returning early when stop is requested; false
    // when it is (then the caller ends its round at once).
    virtual bool Wait(CSmartFanStop& stop, uint32_t ms);
    // Whole-system processor load in percent; -1 when unknown.
    virtual int CpuUsage();
    // One log line (Big5 or ASCII text) to the platform's log target.
    // Never blocks the caller.
    virtual void Log(const char* line);
};

// The services in force: the platform's own unless a test replaced them.
// Workers keep the services they were created with.
CSmartFanServices& SmartFanServices();
// Replaces the services for one scope; the replacement must outlive every
// worker created meanwhile.
class ScopedSmartFanServices {
public:
    explicit ScopedSmartFanServices(CSmartFanServices& replacement);
    ~ScopedSmartFanServices();
    ScopedSmartFanServices(const ScopedSmartFanServices&) = delete;
    ScopedSmartFanServices& operator=(const ScopedSmartFanServices&) = delete;

private:
    CSmartFanServices* previous_;
};

// The platform's log target. On Windows each line becomes a new item of the
// list box with identifier 1 of the foreground window, delivered by a thread
// of its own so that a busy or hung window never holds up the caller. The
// native build keeps the last kSmartFanLogKept lines for reading back.
constexpr size_t kSmartFanLogKept = 4096;
void SmartFanLogWrite(const char* line);
// The kept lines, oldest first (always empty on Windows).
std::vector<std::string> SmartFanLogLines();
void SmartFanLogClear();

// printf into a string (the log lines are short).
std::string SmartFanFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether a round needs the CPU check: level 3 when the temperature stays or
// falls, level 1 when it rises.
bool SmartFanNeedsCpuCheck(int level, double previous, double current);

// One round below Max: the step to write and the lines to log, in order
// (rule lines, then the temperature line).
struct SmartFanDecision {
    int step;
    std::vector<std::string> lines;
};
// step is the remembered step (0 to 4), previous and current the
// temperatures; cpu holds kSmartFanCpuSamples loads when the round needs the
// CPU check, else may be null. A sample of -1 (load unknown) counts neither
// as idle nor as busy.
SmartFanDecision SmartFanDecide(const _SMARTFANPARAM_& block, int step, double previous,
                                double current, const int* cpu);

// The duty a step stands for. A table without the limit flag holds raw
// duties, written as they are. With the flag its steps are levels 0 to 15
// of the fan's speed: level 15 is the chip's full scale and the levels keep
// their order on every output (an 8-bit, a 7-bit or a 4-bit one).
uint8_t SmartFanStepDuty(const _SMARTFANPARAM_& block, int step);

class CSmartFanWorker {
public:
    // Takes a copy of the block; the thread starts with Start.
    CSmartFanWorker(const _SMARTFANPARAM_& block, CSmartFanServices& services);
    CSmartFanWorker(const CSmartFanWorker&) = delete;
    CSmartFanWorker& operator=(const CSmartFanWorker&) = delete;

    // Starts the thread; false when it cannot be created. At most once.
    bool Start();
    // Ends the thread wherever it is, in a wait or between chip operations,
    // and returns once it has ended. The fan keeps its last duty. Never call
    // from the worker's own thread, nor where the thread's end cannot come
    // (a library's entry point).
    void Stop();
    // Gives up the owner's hold on a worker whose thread was stopped (or
    // never started); its memory goes once its thread has left it too.
    static void Release(CSmartFanWorker* worker);
    // Gives up a running worker without waiting for it: it is told to stop
    // and left to end on its own. It sets its fan to its top step, logs its
    // end, frees itself and then calls last(context) (when not null).
    // Returns at once, so a library's entry point may call it; the fan chip
    // and the record must live until last is called.
    static void Abandon(CSmartFanWorker* worker, void (*last)(void*), void* context);

    const _SMARTFANPARAM_& Block() const { return block_; }
    CSmartFanServices& Services() { return services_; }
    // The remembered step (the one last written below Max).
    int Step() const { return step_.load(); }
    // The fan's top step, written again a few times when the bus is busy;
    // 1 when written. Allocates nothing and logs nothing, so it also serves
    // as a process ends.
    int WriteTopStep();
    // Worker threads of the process that have not yet left the worker's
    // code (a given-up worker counts until it is gone).
    static int Alive();
    // As the process ends (the system has ended every other thread): sets
    // the fan of each given-up worker that had not yet written its top step
    // on its way out to that step, taking only the system-wide bus lock,
    // allocating nothing. A program that unloads the libraries and ends at
    // once leaves such workers behind. The number of fans not set.
    static int AbandonedTopStepsAtProcessEnd();
    // Given-up workers are remembered for the process's end in this many
    // places; one given up while all are taken still stops at its top step
    // if its thread gets to run.
    static constexpr int kAbandonedSlots = 32;

private:
    // Owned through Release and Abandon only.
    ~CSmartFanWorker() = default;
    static void Entry(void* self);
    void Run();
    // One round; false when the stop was requested during it. wait receives
    // the pause before the next round.
    bool Round(int& step, double& previous, uint32_t& wait);
    uint32_t FanPin() const;
    uint32_t TempPin() const;
    void Log(const char* line) { services_.Log(line); }
    // Drops one of the two references (the owner's, the running thread's);
    // the last deletes the worker.
    void Unref();

    const _SMARTFANPARAM_ block_;
    CSmartFanServices& services_;
    CSmartFanStop stop_;
    std::atomic<int> step_;
    std::atomic<int> refs_{1};

    // The thread's end, under endMutex_.
    std::mutex endMutex_;
    std::condition_variable ended_;
    bool started_ = false;
    bool finished_ = false;
    bool abandoned_ = false;
    void (*last_)(void*) = nullptr;
    void* lastContext_ = nullptr;
};

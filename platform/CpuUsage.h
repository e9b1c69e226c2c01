// Processor load from the operating system's performance data: the
// whole-system load (Processor "_Total" on NT 5 and later, System on NT 4)
// and the load of one process. Each reading is the average since the
// previous reading of the same kind (of the same process, for processes).
// All state sits behind one lock, so fan workers and the window thread may
// read at the same time.
#pragma once

#include "platform/PerfData.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace cpu {

// Performance object and counter title indexes.
constexpr uint32_t kObjectSystem = 2;
constexpr uint32_t kObjectProcess = 230;
constexpr uint32_t kObjectProcessor = 238;
constexpr uint32_t kCounterProcessorTime = 6;    // % Processor Time
constexpr uint32_t kCounterTotalProcessor = 240; // % Total Processor Time (System, NT 4)

constexpr uint32_t kQueryBufferStart = 102400;
constexpr uint32_t kQueryBufferStep = 10240;
// A query that still wants more past this is treated as failed.
constexpr uint32_t kQueryBufferLimit = 64u << 20;

class CCpuUsage {
public:
    // Percent since the previous call (0 on the first), -1 on failure.
    int SystemLoad();
    int ProcessLoad(const char* instanceName);

    // The process's own readings, shared by every CCpu.
    static CCpuUsage& Process();

    // Operating-system class: 0 NT 4, 1 NT 5 and later, 2 Windows 9x, 3 other.
    int OsClass();
    size_t BufferSize();

private:
    struct Previous {
        bool seen = false;
        uint64_t value = 0;
        uint64_t time = 0;
        int load = 0;
    };
    // Caller holds mutex_. Runs the query into buffer_, growing it while
    // the answer does not fit; the sample of the counter asked for.
    perf::Sample Query(uint32_t object, uint32_t counter, const char* instance);
    void FirstUse();

    std::mutex mutex_;
    bool classified_ = false;
    int osClass_ = 3;
    bool started_ = false;
    std::vector<uint8_t> buffer_;
    Previous system_;
    std::map<std::string, Previous> processes_;
};

} // namespace cpu

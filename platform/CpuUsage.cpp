#include "platform/CpuUsage.h"

#include "os/Os.h"
#include "platform/CpuOs.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace cpu {

int CCpuUsage::OsClass() {
    std::lock_guard<std::mutex> lock(mutex_);
    FirstUse();
    return osClass_;
}

size_t CCpuUsage::BufferSize() {
    std::lock_guard<std::mutex> lock(mutex_);
    return buffer_.size();
}

void CCpuUsage::FirstUse() {
    if (!classified_) {
        classified_ = true;
        os::OsVersionInfo v;
        std::memset(&v, 0, sizeof v);
        v.dwOSVersionInfoSize = sizeof v;
        if (!os::Os().GetVersion(v))
            osClass_ = 3;
        else if (v.dwPlatformId == os::kPlatformWindows)
            osClass_ = 2;
        else if (v.dwPlatformId == os::kPlatformNT)
            osClass_ = v.dwMajorVersion == 4 ? 0 : 1;
        else
            osClass_ = 3;
    }
}

perf::Sample CCpuUsage::Query(uint32_t object, uint32_t counter, const char* instance) {
    if (!started_) {
        started_ = true;
        if (osClass_ == 1) cpuos::EnablePerformanceCounters();
    }
    if (buffer_.empty()) buffer_.resize(kQueryBufferStart);
    char name[24];
    std::snprintf(name, sizeof name, "%u %u", static_cast<unsigned>(object),
                  static_cast<unsigned>(counter));
    perf::Sample failed;
    for (;;) {
        uint32_t size = static_cast<uint32_t>(buffer_.size());
        const long rc = os::Os().QueryPerformanceData(name, buffer_.data(), &size);
        if (rc == os::kErrMoreData) {
            if (buffer_.size() + kQueryBufferStep > kQueryBufferLimit) return failed;
            buffer_.resize(buffer_.size() + kQueryBufferStep);
            continue;
        }
        if (rc != os::kOk) return failed;
        if (size > buffer_.size()) size = static_cast<uint32_t>(buffer_.size());
        return perf::FindCounter(buffer_.data(), size, object, counter, instance);
    }
}

int CCpuUsage::SystemLoad() {
    std::lock_guard<std::mutex> lock(mutex_);
    FirstUse();
    if (osClass_ != 0 && osClass_ != 1) return -1;
    const perf::Sample s = osClass_ == 1 ? Query(kObjectProcessor, kCounterProcessorTime, "_Total")
                                         : Query(kObjectSystem, kCounterTotalProcessor, nullptr);
    if (s.status != perf::Lookup::Found) return -1;
    Previous& p = system_;
    if (!p.seen) {
        p = Previous{true, s.value, s.time100ns, 0};
        return 0;
    }
    if (s.time100ns <= p.time) return p.load; // no time has passed: the last reading still stands
    // The counter is idle time: load is the rest of the interval.
    const double idle =
        (static_cast<double>(s.value) - static_cast<double>(p.value)) / (s.time100ns - p.time);
    const double load = (1.0 - idle) * 100.0 + 0.5;
    p.load = load < 0 ? 0 : load > 100 ? 100 : static_cast<int>(load);
    p.value = s.value;
    p.time = s.time100ns;
    return p.load;
}

int CCpuUsage::ProcessLoad(const char* instanceName) {
    if (!instanceName) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    FirstUse();
    if (osClass_ != 0 && osClass_ != 1) return -1;
    const perf::Sample s = Query(kObjectProcess, kCounterProcessorTime, instanceName);
    if (s.status != perf::Lookup::Found) return -1;
    std::string key(instanceName);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (processes_.size() >= 64 && processes_.find(key) == processes_.end())
        processes_.clear(); // a caller cycling through names: start them afresh
    Previous& p = processes_[key];
    if (!p.seen) {
        p = Previous{true, s.value, s.time100ns, 0};
        return 0;
    }
    if (s.time100ns <= p.time) return p.load;
    const double busy =
        (static_cast<double>(s.value) - static_cast<double>(p.value)) / (s.time100ns - p.time);
    const double load = busy * 100.0;
    p.load = load < 0 ? 0 : load > 100 ? 100 : static_cast<int>(load);
    p.value = s.value;
    p.time = s.time100ns;
    return p.load;
}

CCpuUsage& CCpuUsage::Process() {
    static CCpuUsage usage;
    return usage;
}

} // namespace cpu

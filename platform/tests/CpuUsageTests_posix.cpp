// The native build's performance data, built from /proc, read by the same
// parser as the Windows registry's.
#include "os/Os.h"
#include "platform/CCpu.h"
#include "platform/CpuUsage.h"
#include "platform/PerfData.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Query(const char* name) {
    uint32_t size = 0;
    EXPECT_EQ(os::Os().QueryPerformanceData(name, nullptr, &size), os::kErrMoreData);
    std::vector<uint8_t> b(size);
    uint32_t small = size - 1;
    // Processes may have ended since the size was taken, and then the block
    // fits; a block that does not fit is refused, never cut short.
    const long shortResult = os::Os().QueryPerformanceData(name, b.data(), &small);
    if (shortResult == os::kOk)
        EXPECT_LE(small, size - 1);
    else
        EXPECT_EQ(shortResult, os::kErrMoreData);
    // Processes may come and go between the calls: leave some room.
    b.resize(size + 65536);
    uint32_t got = static_cast<uint32_t>(b.size());
    EXPECT_EQ(os::Os().QueryPerformanceData(name, b.data(), &got), os::kOk);
    b.resize(got);
    return b;
}

std::string OwnName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST(CpuUsageNative, KernelStatisticsAsPerformanceData) {
    const auto processor = Query("238 6");
    const perf::Sample total =
        perf::FindCounter(processor.data(), processor.size(), 238, 6, "_Total");
    ASSERT_EQ(total.status, perf::Lookup::Found);
    EXPECT_LE(total.value, total.time100ns); // idle time never exceeds elapsed time
    EXPECT_EQ(perf::FindCounter(processor.data(), processor.size(), 238, 6, "0").status,
              perf::Lookup::Found);
    EXPECT_EQ(perf::FindCounter(processor.data(), processor.size(), 230, 6, "x").status,
              perf::Lookup::NoObject);

    const auto system = Query("2 240");
    EXPECT_EQ(perf::FindCounter(system.data(), system.size(), 2, 240, nullptr).status,
              perf::Lookup::Found);

    const auto processes = Query("230 6");
    const std::string self = OwnName();
    const perf::Sample own =
        perf::FindCounter(processes.data(), processes.size(), 230, 6, self.c_str());
    EXPECT_EQ(own.status, perf::Lookup::Found) << self;
}

TEST(CpuUsageNative, LoadOfThisMachineAndProcess) {
    cpu::CCpuUsage usage;
    // Processes go by name, and other copies of this test program may run
    // beside this one: a name of this process's own finds this one.
    const std::string unique = "cpuload" + std::to_string(getpid() % 100000000);
    ASSERT_EQ(prctl(PR_SET_NAME, unique.c_str()), 0);
    const std::string self = OwnName();
    ASSERT_EQ(self, unique);
    EXPECT_EQ(usage.SystemLoad(), 0);
    EXPECT_EQ(usage.ProcessLoad(self.c_str()), 0);
    // Keep one processor busy for a while.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    volatile unsigned spin = 0;
    while (std::chrono::steady_clock::now() < until)
        spin = spin + 1;
    const int system = usage.SystemLoad();
    const int own = usage.ProcessLoad(self.c_str());
    EXPECT_GE(system, 0);
    EXPECT_LE(system, 100);
    EXPECT_GT(own, 0);
    EXPECT_LE(own, 100);
    EXPECT_GE(CCpu::GetCpuUsage(), 0);
}

} // namespace

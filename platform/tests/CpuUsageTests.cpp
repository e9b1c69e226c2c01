#include "os/Os.h"
#include "platform/CCpu.h"
#include "platform/CpuUsage.h"
#include "platform/PerfData.h"
#include "platform/tests/PerfBlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using perf::Lookup;
using perftest::Block;

perf::Sample Find(const std::vector<uint8_t>& b, uint32_t object, uint32_t counter,
                  const char* instance) {
    // An exact-size copy: any read past the end shows under the sanitizers.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[b.size() ? b.size() : 1]);
    if (!b.empty()) std::memcpy(copy.get(), b.data(), b.size());
    return perf::FindCounter(copy.get(), b.size(), object, counter, instance);
}

// ---- Reading the data block ----------------------------------------------

Block ThreeObjects() {
    Block b(123456789);
    perftest::Object& sys = b.Add(2, {10, 240});
    sys.hasInstances = false;
    sys.single = {1, 4000};
    perftest::Object& proc = b.Add(238, {142, 6});
    proc.instances = {{"0", {1, 100}}, {"1", {2, 200}}, {"_Total", {3, 150}}};
    perftest::Object& ps = b.Add(230, {6});
    ps.instances = {{"Idle", {7}}, {"Zaza", {9000}}, {"tranqo", {55}}};
    return b;
}

TEST(PerfData, FindsObjectCounterAndInstance) {
    const auto bytes = ThreeObjects().Bytes();
    struct Case {
        uint32_t object, counter;
        const char* instance;
        Lookup status;
        uint64_t value;
    } cases[] = {
        {238, 6, "_Total", Lookup::Found, 150},     {238, 6, "_total", Lookup::Found, 150},
        {238, 142, "1", Lookup::Found, 2},          {2, 240, nullptr, Lookup::Found, 4000},
        {230, 6, "ZAZA", Lookup::Found, 9000},      {230, 6, "tranq", Lookup::NoInstance, 0},
        {230, 6, "tranqo2", Lookup::NoInstance, 0}, {230, 6, nullptr, Lookup::NoInstance, 0},
        {238, 7, "_Total", Lookup::NoCounter, 0},   {4, 6, nullptr, Lookup::NoObject, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.object) + " " + std::to_string(c.counter) + " " +
                     (c.instance ? c.instance : "-"));
        const perf::Sample s = Find(bytes, c.object, c.counter, c.instance);
        EXPECT_EQ(s.status, c.status);
        if (c.status == Lookup::Found) {
            EXPECT_EQ(s.value, c.value);
        }
        EXPECT_EQ(s.time100ns, 123456789u);
    }
}

TEST(PerfData, HeaderWithoutObjects) {
    // What Wine answers: a bare header (and the system name) of 96 bytes.
    const auto bytes = Block(5).Bytes();
    ASSERT_EQ(bytes.size(), 96u);
    EXPECT_EQ(Find(bytes, 238, 6, "_Total").status, Lookup::NoObject);
}

TEST(PerfData, EveryTruncationIsRefused) {
    const auto bytes = ThreeObjects().Bytes();
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        // The process object comes last: no cut leaves its instances whole.
        EXPECT_NE(Find(part, 230, 6, "tranqo").status, Lookup::Found) << cut;
    }
}

// Lengths and offsets that point outside the block or the object.
TEST(PerfData, CorruptLengthsAreRefused) {
    const auto good = ThreeObjects().Bytes();
    uint32_t header;
    std::memcpy(&header, &good[24], 4);
    uint32_t sysLength;
    std::memcpy(&sysLength, &good[header], 4);
    const size_t proc = header + sysLength;      // the Processor object
    const size_t counters = proc + 64;           // its counter definitions
    const size_t instance0 = proc + 64 + 2 * 40; // its first instance
    // Each case looks for something the corrupt field stands in front of.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        uint32_t object = 238, counter = 6;
        const char* instance = "_Total";
    } cases[] = {
        {"block header length short", 24, 16},
        {"object count beyond the block", 28, 1000, 4},
        {"object length huge", proc, 0xFFFFFFF0u},
        {"object length short", proc, 8},
        {"definition length beyond object", proc + 4, 0x10000},
        {"counter count huge", proc + 32, 0x7FFFFFFF, 238, 7},
        {"counter definition length short", counters, 4},
        {"counter offset outside the counter block", counters + 40 + 36, 0xFFFFFFF8u},
        {"instance count huge", proc + 40, 1000, 238, 6, "nobody"},
        {"instance length huge", instance0, 0xFFFFFF00u},
        {"instance name length huge", instance0 + 20, 0xFFFFFFF0u},
        {"instance name offset huge", instance0 + 16, 0xFFFFFFF0u},
        {"counter block length huge", instance0 + 32, 0xFFFFFFF0u},
        {"signature", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        std::memcpy(&bytes[c.at], &c.value, 4);
        const perf::Sample s = Find(bytes, c.object, c.counter, c.instance);
        EXPECT_NE(s.status, Lookup::Found);
    }
}

// ---- The load meter over a fake operating system --------------------------

// Performance data of the test's choosing, one block per query in turn.
class FakePerfOs : public os::COsServices {
public:
    bool GetVersion(os::OsVersionInfo& out) override {
        if (!versionOk) return false;
        out = version;
        return true;
    }
    long QueryPerformanceData(const char* name, uint8_t* buffer, uint32_t* size) override {
        std::lock_guard<std::mutex> lock(mutex);
        names.push_back(name);
        sizes.push_back(*size);
        if (fail) return os::kErrFileNotFound;
        // A short buffer is asked again for the same data.
        if (!pending) block = next ? next() : std::vector<uint8_t>();
        pending = block.size() + pad > *size;
        if (pending) return os::kErrMoreData;
        const std::vector<uint8_t>& b = block;
        std::memcpy(buffer, b.data(), b.size());
        *size = static_cast<uint32_t>(b.size());
        return os::kOk;
    }
    static os::OsVersionInfo Version(uint32_t platform, uint32_t major) {
        os::OsVersionInfo v{};
        v.dwOSVersionInfoSize = sizeof v;
        v.dwPlatformId = platform;
        v.dwMajorVersion = major;
        return v;
    }
    std::mutex mutex;
    os::OsVersionInfo version = Version(os::kPlatformNT, 5);
    bool versionOk = true;
    bool fail = false;
    size_t pad = 0; // extra room the query claims to need
    bool pending = false;
    std::vector<uint8_t> block;
    std::function<std::vector<uint8_t>()> next;
    std::vector<std::string> names;
    std::vector<uint32_t> sizes;
};

// Samples (time, idle of "_Total") handed out in turn, the last one repeated.
struct Samples {
    std::vector<std::pair<uint64_t, uint64_t>> list;
    size_t at = 0;
    std::vector<uint8_t> operator()() {
        const auto& s = list[std::min(at++, list.size() - 1)];
        return perftest::ProcessorBlock(s.first, s.second).Bytes();
    }
};

TEST(CpuUsage, FirstCallZeroThenLoadOverTheInterval) {
    struct Case {
        const char* what;
        uint64_t idle2;
        int load;
    } cases[] = {
        {"a quarter idle", 2500000, 75},
        {"rounded to nearest", 2540000, 75},
        {"half rounds up", 2550000, 75},
        {"just past the half", 2545000, 75},
        {"fully busy", 0, 100},
        {"fully idle", 10000000, 0},
        {"more idle than time", 12000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePerfOs fake;
        Samples samples{{{50000000, 1000}, {60000000, 1000 + c.idle2}}};
        fake.next = std::ref(samples);
        os::ScopedOs scoped(fake);
        cpu::CCpuUsage usage;
        EXPECT_EQ(usage.SystemLoad(), 0);
        EXPECT_EQ(usage.SystemLoad(), c.load);
        ASSERT_FALSE(fake.names.empty());
        EXPECT_EQ(fake.names[0], "238 6");
    }
}

TEST(CpuUsage, RoundingAtTheHalf) {
    // Idle 74.5 %: (1 - 0.745) * 100 + 0.5 = 26.0 -> 26; 74.51 % -> 25.
    for (auto [idle, load] : {std::pair<uint64_t, int>{7450000, 26}, {7451000, 25}}) {
        FakePerfOs fake;
        Samples samples{{{0, 0}, {10000000, idle}}};
        fake.next = std::ref(samples);
        os::ScopedOs scoped(fake);
        cpu::CCpuUsage usage;
        usage.SystemLoad();
        EXPECT_EQ(usage.SystemLoad(), load) << idle;
    }
}

TEST(CpuUsage, OperatingSystemClasses) {
    struct Case {
        const char* what;
        os::OsVersionInfo version;
        bool ok;
        int osClass;
        const char* query;
    } cases[] = {
        {"NT 4", FakePerfOs::Version(os::kPlatformNT, 4), true, 0, "2 240"},
        {"2000/XP", FakePerfOs::Version(os::kPlatformNT, 5), true, 1, "238 6"},
        {"Vista and later", FakePerfOs::Version(os::kPlatformNT, 6), true, 1, "238 6"},
        {"Windows 98", FakePerfOs::Version(os::kPlatformWindows, 4), true, 2, nullptr},
        {"Win32s", FakePerfOs::Version(os::kPlatformWin32s, 3), true, 3, nullptr},
        {"version call fails", FakePerfOs::Version(os::kPlatformNT, 5), false, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePerfOs fake;
        fake.version = c.version;
        fake.versionOk = c.ok;
        fake.next = [] {
            Block b(1000);
            perftest::Object& sys = b.Add(2, {240});
            sys.hasInstances = false;
            sys.single = {10};
            perftest::Object& p = b.Add(238, {6});
            p.instances = {{"_Total", {10}}};
            return b.Bytes();
        };
        os::ScopedOs scoped(fake);
        cpu::CCpuUsage usage;
        EXPECT_EQ(usage.OsClass(), c.osClass);
        const int expected = c.query ? 0 : -1;
        EXPECT_EQ(usage.SystemLoad(), expected);
        EXPECT_EQ(usage.SystemLoad(), expected);
        EXPECT_EQ(usage.ProcessLoad("Zaza"), -1); // no Process object in these blocks
        if (c.query) {
            ASSERT_FALSE(fake.names.empty());
            EXPECT_EQ(fake.names[0], c.query);
        } else {
            EXPECT_TRUE(fake.names.empty());
        }
    }
}

TEST(CpuUsage, BufferGrowsWhileTheAnswerDoesNotFit) {
    FakePerfOs fake;
    Samples samples{{{0, 0}, {10000000, 5000000}}};
    fake.next = std::ref(samples);
    fake.pad = 130000;
    os::ScopedOs scoped(fake);
    cpu::CCpuUsage usage;
    EXPECT_EQ(usage.SystemLoad(), 0);
    const std::vector<uint32_t> grown = {102400, 112640, 122880, 133120};
    EXPECT_EQ(fake.sizes, grown);
    EXPECT_EQ(usage.BufferSize(), 133120u);
    // The grown buffer is kept for the next query.
    fake.sizes.clear();
    EXPECT_EQ(usage.SystemLoad(), 50);
    EXPECT_EQ(fake.sizes, std::vector<uint32_t>{133120});
}

TEST(CpuUsage, EndlessMoreDataFailsInsteadOfGrowingForever) {
    FakePerfOs fake;
    Samples samples{{{0, 0}}};
    fake.next = std::ref(samples);
    fake.pad = 0xFFFFFFFFu - 1000;
    os::ScopedOs scoped(fake);
    cpu::CCpuUsage usage;
    EXPECT_EQ(usage.SystemLoad(), -1);
    EXPECT_LE(usage.BufferSize(), cpu::kQueryBufferLimit);
}

TEST(CpuUsage, MissingInstanceOrFailedQueryKeepsThePreviousSample) {
    FakePerfOs fake;
    int call = 0;
    fake.next = [&call] {
        ++call;
        if (call == 2) { // the instance has gone
            Block b(20000000);
            b.Add(238, {6}).instances = {{"0", {1}}};
            return b.Bytes();
        }
        return perftest::ProcessorBlock(call == 1 ? 0 : 30000000, call == 1 ? 0 : 15000000).Bytes();
    };
    os::ScopedOs scoped(fake);
    cpu::CCpuUsage usage;
    EXPECT_EQ(usage.SystemLoad(), 0);
    EXPECT_EQ(usage.SystemLoad(), -1);
    fake.fail = true;
    EXPECT_EQ(usage.SystemLoad(), -1);
    fake.fail = false;
    // Measured from the first sample: 50 % idle over 3 s.
    EXPECT_EQ(usage.SystemLoad(), 50);
}

TEST(CpuUsage, NoTimePassedRepeatsTheLastLoad) {
    FakePerfOs fake;
    Samples samples{{{0, 0}, {10000000, 2000000}, {10000000, 2000000}}};
    fake.next = std::ref(samples);
    os::ScopedOs scoped(fake);
    cpu::CCpuUsage usage;
    usage.SystemLoad();
    EXPECT_EQ(usage.SystemLoad(), 80);
    EXPECT_EQ(usage.SystemLoad(), 80);
}

TEST(CpuUsage, ProcessLoadPerProcessName) {
    FakePerfOs fake;
    uint64_t t = 0, zaza = 0, tool = 0;
    fake.next = [&] {
        Block b(t);
        b.Add(230, {6}).instances = {{"Zaza", {zaza}}, {"tranqo", {tool}}};
        return b.Bytes();
    };
    os::ScopedOs scoped(fake);
    cpu::CCpuUsage usage;
    EXPECT_EQ(usage.ProcessLoad("Zaza"), 0);
    EXPECT_EQ(usage.ProcessLoad("tranqo"), 0);
    t = 10000000;
    zaza = 2599999;  // 25.99999 % truncates
    tool = 25000000; // more than one processor's worth
    EXPECT_EQ(usage.ProcessLoad("zaza"), 25);
    EXPECT_EQ(usage.ProcessLoad("tranqo"), 100);
    EXPECT_EQ(usage.ProcessLoad("nobody"), -1);
    EXPECT_EQ(usage.ProcessLoad(nullptr), -1);
    EXPECT_EQ(fake.names.back(), "230 6");
}

// Fan workers and the window thread read at once while the answer keeps
// outgrowing the buffer.
TEST(CpuUsage, ConcurrentReadersShareStateSafely) {
    FakePerfOs fake;
    std::atomic<uint64_t> clock{0};
    fake.next = [&clock] {
        const uint64_t t = clock.fetch_add(1000000) + 1000000;
        Block b(t);
        b.Add(238, {6}).instances = {{"_Total", {t / 4}}};
        b.Add(230, {6}).instances = {{"Zaza", {t / 10}}};
        return b.Bytes();
    };
    os::ScopedOs scoped(fake);
    cpu::CCpuUsage usage;
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&, i] {
            for (int n = 0; n < 200; ++n) {
                if (n % 50 == 0) {
                    std::lock_guard<std::mutex> lock(fake.mutex);
                    fake.pad += 10240; // the next query wants a bigger buffer
                }
                const int load = i % 3 == 2 ? usage.ProcessLoad("Zaza") : usage.SystemLoad();
                const int shared = i == 0 ? CCpu::GetCpuUsage() : 0;
                if (load < 0 || load > 100 || shared < -1 || shared > 100) ++bad;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(usage.SystemLoad(), 75);
    EXPECT_EQ(usage.ProcessLoad("Zaza"), 10);
}

} // namespace

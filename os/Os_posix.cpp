// Portable stand-ins used by the native build: the version record comes from
// QUARN_OS_VERSION (default: Windows XP), message boxes go to standard error,
// the registry lives in memory.
#include "os/Os.h"
#include "os/RegistryFile.h"
#include "os/RegistryFile.h"
#include "os/RegistryMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace os {

namespace {
CMemoryRegistry& Registry() {
    static CMemoryRegistry registry;
    return registry;
}
} // namespace

bool COsServices::GetVersion(OsVersionInfo& out) {
    std::string setting;
    if (GetEnvironment("QUARN_OS_VERSION", setting) && ParseVersionSetting(setting, out))
        return true;
    return ParseVersionSetting("winxp", out);
}

std::string COsServices::ModulePath(const void* addressInModule) {
    Dl_info info;
    if (dladdr(addressInModule, &info) && info.dli_fname && info.dli_fname[0] == '/')
        return info.dli_fname;
    return ExecutablePath();
}

std::string COsServices::ExecutablePath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    buf[n] = '\0';
    return buf;
}

void COsServices::ShowMessage(const std::string& text, const std::string& caption) {
    std::string log;
    if (GetMessageOutput() != MessageOutput::StandardError &&
        GetEnvironment("QUARN_MSGBOX_LOG", log) && !log.empty())
        AppendMessageLog(log, caption, text);
    else
        WriteMessageLine(caption, text);
}

void COsServices::Sleep(uint32_t milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

uint32_t COsServices::TickCount() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

uint64_t COsServices::PerformanceCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t COsServices::PerformanceFrequency() {
    return 1000000000ull;
}

std::string COsServices::UserName() {
    if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
    std::string user;
    return GetEnvironment("USER", user) ? user : std::string();
}

uint16_t COsServices::DefaultLanguageId() {
    return 0x0409;
}

bool COsServices::GetEnvironment(const std::string& name, std::string& value) {
    const char* v = std::getenv(name.c_str());
    if (!v) return false;
    value = v;
    return true;
}

// The performance data block, built the way HKEY_PERFORMANCE_DATA lays it
// out, from the kernel's processor statistics: the System object (2) with
// % Total Processor Time (240), the Processor object (238) with
// % Processor Time (6) per processor and "_Total", and on request the
// Process object (230) with % Processor Time (6) per process name. The
// processor counters are idle time and the block's time stamp is elapsed
// processor time, both in 100 ns units, so that their deltas give the load.
namespace {

class CPerfBlockWriter {
public:
    size_t Size() const { return bytes_.size(); }
    void Put32(uint32_t v) { PutBytes(&v, 4); }
    void Put64(uint64_t v) { PutBytes(&v, 8); }
    void PutBytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    void Pad8() {
        while (bytes_.size() % 8)
            bytes_.push_back(0);
    }
    void Set32(size_t at, uint32_t v) { std::memcpy(&bytes_[at], &v, 4); }
    // UTF-16 text with its NUL; the byte count written.
    uint32_t PutName(const std::string& name) {
        for (unsigned char c : name) {
            const uint16_t u = c < 0x80 ? c : '?';
            PutBytes(&u, 2);
        }
        const uint16_t nul = 0;
        PutBytes(&nul, 2);
        return static_cast<uint32_t>(2 * (name.size() + 1));
    }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

constexpr uint32_t kPerfTimer100ns = 0x20510500;    // busy time in 100 ns
constexpr uint32_t kPerfTimer100nsInv = 0x21510500; // idle time in 100 ns

struct PerfInstance {
    std::string name;
    uint64_t value;
};

// One object with a single 64-bit counter; no instances when the list is
// empty and single is set.
void PutObject(CPerfBlockWriter& w, uint32_t title, uint32_t counter, uint32_t type,
               uint64_t perfTime, bool single, uint64_t singleValue,
               const std::vector<PerfInstance>& instances) {
    const size_t start = w.Size();
    w.Put32(0);         // TotalByteLength, set below
    w.Put32(64 + 40);   // DefinitionLength
    w.Put32(64);        // HeaderLength
    w.Put32(title);     // ObjectNameTitleIndex
    w.Put32(0);         // ObjectNameTitle
    w.Put32(title + 1); // ObjectHelpTitleIndex
    w.Put32(0);         // ObjectHelpTitle
    w.Put32(100);       // DetailLevel: novice
    w.Put32(1);         // NumCounters
    w.Put32(0);         // DefaultCounter
    w.Put32(single ? 0xFFFFFFFFu : static_cast<uint32_t>(instances.size()));
    w.Put32(0);           // CodePage: UTF-16 names
    w.Put64(perfTime);    // PerfTime
    w.Put64(10000000);    // PerfFreq: 100 ns units
    w.Put32(40);          // counter definition: ByteLength
    w.Put32(counter);     // CounterNameTitleIndex
    w.Put32(0);           // CounterNameTitle
    w.Put32(counter + 1); // CounterHelpTitleIndex
    w.Put32(0);           // CounterHelpTitle
    w.Put32(0);           // DefaultScale
    w.Put32(100);         // DetailLevel
    w.Put32(type);        // CounterType
    w.Put32(8);           // CounterSize
    w.Put32(8);           // CounterOffset, after the block's length and padding
    auto putCounterBlock = [&w](uint64_t value) {
        w.Put32(16);
        w.Put32(0);
        w.Put64(value);
    };
    if (single) {
        putCounterBlock(singleValue);
    } else {
        for (const PerfInstance& i : instances) {
            const size_t at = w.Size();
            w.Put32(0);           // ByteLength, set below
            w.Put32(0);           // ParentObjectTitleIndex
            w.Put32(0);           // ParentObjectInstance
            w.Put32(0xFFFFFFFFu); // UniqueID: instances go by name
            w.Put32(24);          // NameOffset
            w.Put32(0);           // NameLength, set below
            w.Set32(at + 20, w.PutName(i.name));
            w.Pad8();
            w.Set32(at, static_cast<uint32_t>(w.Size() - at));
            putCounterBlock(i.value);
        }
    }
    w.Set32(start, static_cast<uint32_t>(w.Size() - start));
}

struct ProcessorTimes {
    uint64_t idle = 0;  // idle and waiting for I/O
    uint64_t total = 0; // all states
};

bool ReadProcessorTimes(ProcessorTimes& all, std::vector<ProcessorTimes>& each) {
    FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return false;
    char line[512];
    bool haveAll = false;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "cpu", 3) != 0) continue;
        const bool aggregate = line[3] == ' ';
        const char* p = line + 3;
        while (*p && *p != ' ')
            ++p;
        unsigned long long v[8] = {};
        if (std::sscanf(p, "%llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3],
                        &v[4], &v[5], &v[6], &v[7]) < 4)
            continue;
        ProcessorTimes t;
        t.idle = v[3] + v[4];
        for (unsigned long long x : v)
            t.total += x;
        if (aggregate) {
            all = t;
            haveAll = true;
        } else {
            each.push_back(t);
        }
    }
    std::fclose(f);
    return haveAll && !each.empty();
}

std::vector<PerfInstance> ProcessInstances(uint64_t to100ns) {
    std::vector<PerfInstance> list;
    DIR* d = opendir("/proc");
    if (!d) return list;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        const std::string path = std::string("/proc/") + e->d_name + "/stat";
        FILE* f = std::fopen(path.c_str(), "r");
        if (!f) continue;
        char buf[1024];
        const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[n] = '\0';
        char* open = std::strchr(buf, '(');
        char* close = std::strrchr(buf, ')');
        if (!open || !close || close < open) continue;
        unsigned long long utime = 0, stime = 0;
        // After the name: state, then fields 4 to 13, then utime and stime.
        if (std::sscanf(close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                        &stime) != 2)
            continue;
        list.push_back(PerfInstance{std::string(open + 1, close), (utime + stime) * to100ns});
    }
    closedir(d);
    return list;
}

bool Wants(const char* valueName, uint32_t object) {
    if (!valueName) return false;
    if (std::strcmp(valueName, "Global") == 0) return true;
    const char* p = valueName;
    while (*p) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        if (v == object) return true;
        p = end;
    }
    return false;
}

} // namespace

long COsServices::QueryPerformanceData(const char* valueName, uint8_t* buffer, uint32_t* size) {
    if (!size) return kErrFileNotFound;
    ProcessorTimes all;
    std::vector<ProcessorTimes> each;
    if (!ReadProcessorTimes(all, each)) {
        *size = 0;
        return kErrFileNotFound;
    }
    const long hz = sysconf(_SC_CLK_TCK);
    const uint64_t to100ns = hz > 0 ? 10000000ull / static_cast<uint64_t>(hz) : 100000ull;
    const uint64_t cpus = each.size();
    // Elapsed time as the processors count it: the mean of their totals.
    const uint64_t now = all.total * to100ns / cpus;
    const uint64_t idle = all.idle * to100ns / cpus;

    CPerfBlockWriter w;
    w.PutBytes(u"PERF", 8);
    w.Put32(1);   // LittleEndian
    w.Put32(1);   // Version
    w.Put32(1);   // Revision
    w.Put32(0);   // TotalByteLength, set below
    w.Put32(0);   // HeaderLength, set below
    w.Put32(0);   // NumObjectTypes, set below
    w.Put32(238); // DefaultObject: Processor
    const time_t wall = std::time(nullptr);
    tm utc;
    gmtime_r(&wall, &utc);
    const uint16_t st[8] = {
        static_cast<uint16_t>(utc.tm_year + 1900), static_cast<uint16_t>(utc.tm_mon + 1),
        static_cast<uint16_t>(utc.tm_wday),        static_cast<uint16_t>(utc.tm_mday),
        static_cast<uint16_t>(utc.tm_hour),        static_cast<uint16_t>(utc.tm_min),
        static_cast<uint16_t>(utc.tm_sec),         0};
    w.PutBytes(st, sizeof st);
    w.Put32(0); // alignment of the 64-bit fields
    w.Put64(now);
    w.Put64(10000000);
    w.Put64(now);
    char host[64] = "localhost";
    gethostname(host, sizeof host - 1);
    host[sizeof host - 1] = '\0';
    w.Put32(0); // SystemNameLength, set below
    w.Put32(88);
    w.Set32(80, w.PutName(host));
    w.Pad8();
    w.Set32(24, static_cast<uint32_t>(w.Size()));

    uint32_t objects = 0;
    if (Wants(valueName, 2)) {
        PutObject(w, 2, 240, kPerfTimer100nsInv, now, true, idle, {});
        ++objects;
    }
    if (Wants(valueName, 238)) {
        std::vector<PerfInstance> list;
        for (size_t i = 0; i < each.size(); ++i)
            list.push_back(PerfInstance{std::to_string(i), each[i].idle * to100ns});
        list.push_back(PerfInstance{"_Total", idle});
        PutObject(w, 238, 6, kPerfTimer100nsInv, now, false, 0, list);
        ++objects;
    }
    if (Wants(valueName, 230)) {
        PutObject(w, 230, 6, kPerfTimer100ns, now, false, 0, ProcessInstances(to100ns));
        ++objects;
    }
    w.Set32(28, objects);
    w.Set32(20, static_cast<uint32_t>(w.Size()));

    const uint32_t room = *size;
    *size = static_cast<uint32_t>(w.Size());
    if (!buffer || room < w.Size()) return kErrMoreData;
    std::memcpy(buffer, w.Bytes().data(), w.Size());
    return kOk;
}

long COsServices::RegistryGet(RegHive hive, const std::string& key, const std::string& name,
                              uint32_t* type, std::string& data) {
    if (CFileRegistry* file = FileRegistryFromEnvironment())
        return file->Get(hive, key, name, type, data);
    if (CFileRegistry* file = FileRegistryFromEnvironment())
        return file->Get(hive, key, name, type, data);
    return Registry().Get(hive, key, name, type, data);
}

long COsServices::RegistrySet(RegHive hive, const std::string& key, const std::string& name,
                              uint32_t type, const std::string& data) {
    if (CFileRegistry* file = FileRegistryFromEnvironment())
        return file->Set(hive, key, name, type, data);
    if (CFileRegistry* file = FileRegistryFromEnvironment())
        return file->Set(hive, key, name, type, data);
    return Registry().Set(hive, key, name, type, data);
}

long COsServices::RegistryDeleteTree(RegHive hive, const std::string& key) {
    if (CFileRegistry* file = FileRegistryFromEnvironment()) return file->DeleteTree(hive, key);
    if (CFileRegistry* file = FileRegistryFromEnvironment())
        return file->DeleteTree(hive, key);
    return Registry().DeleteTree(hive, key);
}

long COsServices::RegistryDeleteValue(RegHive hive, const std::string& key,
                                      const std::string& name) {
    if (CFileRegistry* file = FileRegistryFromEnvironment())
        return file->DeleteValue(hive, key, name);
    return Registry().DeleteValue(hive, key, name);
}

} // namespace os

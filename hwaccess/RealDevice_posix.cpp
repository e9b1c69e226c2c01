#include "hwaccess/RealDevice.h"

#include "driver/DriverRequests.h"
#include "hwaccess/HalState.h"
#include "os/Os.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace hal {

namespace {

constexpr const char* kStandInVariable = "QUARN_DEVICE_ROOT";

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

std::string ReadText(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

std::string ClaimText(const IoPortClaim& c) {
    return Hex(c.first) + "-" + Hex(c.last) + " (" + c.owner + ")";
}

// What to tell the user about a monitor driver holding the chip.
std::string UnloadAdvice(const IoPortClaim& c) {
    return "the kernel driver \"" + c.owner + "\" holds the hardware monitor at " + Hex(c.first) +
           "-" + Hex(c.last) + "; unload it first (sudo modprobe -r " + c.owner + ")";
}

} // namespace

RealDeviceFacts CurrentRealDeviceFacts() {
    RealDeviceFacts f;
    f.standInSet = os::Os().GetEnvironment(kStandInVariable, f.standIn);
    f.euid = static_cast<unsigned>(::geteuid());
    return f;
}

bool RealDevicePathsFor(const RealDeviceFacts& facts, RealDevicePaths& paths,
                        std::string& refusal) {
    paths = RealDevicePaths{};
    if (!facts.standInSet) return true;
    // A stand-in setting that resolves to "/" would open the real files.
    char resolved[PATH_MAX] = {};
    const bool found = !facts.standIn.empty() && ::realpath(facts.standIn.c_str(), resolved);
    if (facts.standIn.empty() || (found && std::strcmp(resolved, "/") == 0)) {
        refusal = std::string(kStandInVariable) + " is set but names the real device files (\"" +
                  facts.standIn + "\"); it must name a folder of stand-in files";
        return false;
    }
    paths.root = found ? std::string(resolved) : facts.standIn;
    return true;
}

std::vector<IoPortClaim> ParseIoPorts(const std::string& text) {
    // Lines "  0290-0297 : it87", nested regions indented; the owner is the
    // text after " : ".
    std::vector<IoPortClaim> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(" : ");
        if (colon == std::string::npos) continue;
        unsigned first = 0, last = 0;
        char dash = 0;
        std::istringstream range(line.substr(0, colon));
        range >> std::hex >> first >> dash >> last;
        if (!range || dash != '-' || last < first || last > 0xFFFF) continue;
        std::string owner = line.substr(colon + 3);
        while (!owner.empty() && (owner.back() == '\r' || owner.back() == ' '))
            owner.pop_back();
        out.push_back(IoPortClaim{first, last, owner});
    }
    return out;
}

bool IsMonitorDriver(const std::string& owner) {
    static const char* const kDrivers[] = {"it87", "w83627hf", "w83627ehf", "nct6775", "w83781d"};
    for (const char* d : kDrivers)
        if (owner == d) return true;
    return false;
}

std::string RealDeviceRefusal(const RealDeviceFacts& facts) {
    RealDevicePaths paths;
    std::string refusal;
    if (!RealDevicePathsFor(facts, paths, refusal)) return refusal;
    if (facts.euid != 0) return "the real device needs root: run as root (sudo)";
    struct Needed {
        std::string path;
        const char* advice;
    };
    const Needed needed[] = {
        {paths.Port(), "the kernel offers no port device"},
        {paths.Memory(), "the kernel offers no physical-memory device"},
        {paths.Msr(0), "load the MSR driver first (sudo modprobe msr)"},
        {paths.IoPorts(), "/proc is not mounted"},
        {paths.LockFolder(), "the folder of the lock files between programs is not there"},
    };
    for (const Needed& n : needed)
        if (!Exists(n.path)) return n.path + " is missing: " + n.advice;
    // Stand-in files are ordinary files: one that leads to a device (a
    // link to /dev/port) would reach real hardware from a test.
    if (!paths.root.empty())
        for (const std::string& file : {paths.Port(), paths.Memory(), paths.Msr(0)}) {
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                return file + " is not a regular file: stand-in files never lead to a device";
        }
    bool ok = false;
    const std::string text = ReadText(paths.IoPorts(), ok);
    if (!ok) return paths.IoPorts() + " cannot be read";
    for (const IoPortClaim& c : ParseIoPorts(text))
        if (IsMonitorDriver(c.owner)) return UnloadAdvice(c);
    return "";
}

std::string PortRangeRefusal(const RealDevicePaths& paths, uint16_t first, uint16_t count) {
    bool ok = false;
    const std::string text = ReadText(paths.IoPorts(), ok);
    if (!ok) return paths.IoPorts() + " cannot be read";
    const uint32_t last = static_cast<uint32_t>(first) + (count ? count - 1u : 0u);
    for (const IoPortClaim& c : ParseIoPorts(text)) {
        if (c.last < first || c.first > last) continue;
        if (IsMonitorDriver(c.owner)) return UnloadAdvice(c);
        return "the ports " + Hex(first) + "-" + Hex(last) + " are held by " + ClaimText(c);
    }
    return "";
}

std::unique_ptr<CRealDeviceChannel> CRealDeviceChannel::Open(const RealDevicePaths& paths,
                                                             std::string& error) {
    std::unique_ptr<CRealDeviceChannel> c(new CRealDeviceChannel());
    c->paths_ = paths;
    struct File {
        int* fd;
        std::string path;
    };
    const File files[] = {
        {&c->port_, paths.Port()}, {&c->memory_, paths.Memory()}, {&c->msr_, paths.Msr(0)}};
    for (const File& f : files) {
        *f.fd = ::open(f.path.c_str(), O_RDWR | O_CLOEXEC);
        if (*f.fd < 0) {
            error = f.path + " cannot be opened: " + std::strerror(errno);
            return nullptr;
        }
    }
    return c;
}

CRealDeviceChannel::~CRealDeviceChannel() {
    for (auto& m : mappings_)
        ::munmap(m.second.address, m.second.length);
    for (int fd : {port_, memory_, msr_})
        if (fd >= 0) ::close(fd);
}

std::string CRealDeviceChannel::LastRefusal() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return refusal_;
}

bool CRealDeviceChannel::Control(uint32_t code, void* buffer, uint32_t inSize, uint32_t outSize) {
    if (!buffer) return false;
    switch (code) {
    case driver::IOCTL_READ_PORT:
        return Port(buffer, inSize, outSize, false);
    case driver::IOCTL_WRITE_PORT:
        return Port(buffer, inSize, outSize, true);
    case driver::IOCTL_MAP_PHYSICAL_MEMORY:
        return Map(buffer, inSize, outSize);
    case driver::IOCTL_UNMAP_PHYSICAL_MEMORY:
        return Unmap(buffer, inSize);
    case driver::IOCTL_READ_MSR:
        return Msr(buffer, inSize, outSize, false);
    case driver::IOCTL_WRITE_MSR:
        return Msr(buffer, inSize, outSize, true);
    default:
        return false;
    }
}

bool CRealDeviceChannel::PortAllowed(uint16_t port) {
    // Below 0x100 are the configuration ports and the chipset's own; the
    // first touch of a block above is the first use of a device range.
    if (port < 0x100) return true;
    const uint16_t block = static_cast<uint16_t>(port & ~7u);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (refusedBlocks_.count(block)) return false;
        if (checkedBlocks_.count(block)) return true;
    }
    const std::string why = PortRangeRefusal(paths_, block, 8);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!why.empty()) {
        refusedBlocks_.insert(block);
        refusal_ = why;
        return false;
    }
    checkedBlocks_.insert(block);
    return true;
}

bool CRealDeviceChannel::Port(void* buffer, uint32_t inSize, uint32_t outSize, bool write) {
    driver::PortRequest r;
    if (inSize < sizeof r || outSize < sizeof r) return false;
    std::memcpy(&r, buffer, sizeof r);
    // A failed request like any other: the layer above reports it.
    if (r.width != 1) return false;
    if (!PortAllowed(r.port)) return false;
    uint8_t b = static_cast<uint8_t>(r.value);
    const ssize_t n = write ? ::pwrite(port_, &b, 1, r.port) : ::pread(port_, &b, 1, r.port);
    if (n != 1) return false;
    if (!write) r.value = b;
    std::memcpy(buffer, &r, sizeof r);
    return true;
}

bool CRealDeviceChannel::Map(void* buffer, uint32_t inSize, uint32_t outSize) {
    driver::MapRequest r;
    if (inSize < sizeof r || outSize < sizeof r) return false;
    std::memcpy(&r, buffer, sizeof r);
    const uint64_t end = static_cast<uint64_t>(r.physical) + r.length;
    if (r.length == 0 || end > 0x100000000ull) return false;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t start = r.physical & ~(page - 1);
    const size_t length = static_cast<size_t>((end - start + page - 1) & ~(page - 1));
    // The reply carries a 32-bit address: the mapping must lie below 4 GiB.
    int flags = MAP_SHARED;
#ifdef MAP_32BIT
    flags |= MAP_32BIT;
#endif
    void* p =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, flags, memory_, static_cast<off_t>(start));
    if (p == MAP_FAILED) return false;
    const uint64_t linear = reinterpret_cast<uintptr_t>(p);
    if (linear + length > 0x100000000ull) {
        ::munmap(p, length);
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t handle = nextHandle_++;
    if (nextHandle_ == 0) nextHandle_ = 1;
    mappings_.push_back({handle, Mapping{p, length}});
    r.handle = handle;
    r.physical = static_cast<uint32_t>(start);
    r.linear = static_cast<uint32_t>(linear);
    std::memcpy(buffer, &r, sizeof r);
    return true;
}

bool CRealDeviceChannel::Unmap(void* buffer, uint32_t inSize) {
    driver::UnmapRequest r;
    if (inSize < sizeof r) return false;
    std::memcpy(&r, buffer, sizeof r);
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = mappings_.begin(); it != mappings_.end(); ++it) {
        if (it->first != r.handle) continue;
        // The access address must lie inside the mapping it names.
        const uintptr_t base = reinterpret_cast<uintptr_t>(it->second.address);
        if (r.linear < base || r.linear >= base + it->second.length) return false;
        ::munmap(it->second.address, it->second.length);
        mappings_.erase(it);
        return true;
    }
    return false;
}

bool CRealDeviceChannel::Msr(void* buffer, uint32_t inSize, uint32_t outSize, bool write) {
    driver::MsrRequest r;
    if (inSize < sizeof r || outSize < sizeof r) return false;
    std::memcpy(&r, buffer, sizeof r);
    // The MSR device takes the index as the file offset, eight bytes, low
    // half first.
    uint64_t v = static_cast<uint64_t>(r.high) << 32 | r.low;
    const off_t at = static_cast<off_t>(r.index);
    const ssize_t n = write ? ::pwrite(msr_, &v, 8, at) : ::pread(msr_, &v, 8, at);
    if (n != 8) return false;
    if (!write) {
        r.low = static_cast<uint32_t>(v);
        r.high = static_cast<uint32_t>(v >> 32);
    }
    std::memcpy(buffer, &r, sizeof r);
    return true;
}

// --- The bus locks between programs ---------------------------------------------

const char* CLockFiles::FileName(unsigned bus) {
    static const char* const kNames[3] = {"tranqo-superio.lock", "tranqo-smbus.lock",
                                          "tranqo-pci.lock"};
    return bus < 3 ? kNames[bus] : nullptr;
}

bool CLockFiles::Open(const std::string& folder, std::string& error) {
    Close();
    for (unsigned b = 0; b < 3; ++b) {
        const std::string path = folder + "/" + FileName(b);
        fd_[b] = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_[b] < 0) {
            error = path + " cannot be opened: " + std::strerror(errno) +
                    " (the bus locks between programs live there)";
            Close();
            return false;
        }
    }
    open_.store(true, std::memory_order_release);
    return true;
}

void CLockFiles::Close() {
    open_.store(false, std::memory_order_release);
    for (int& fd : fd_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool CLockFiles::Acquire(unsigned bus, uint32_t timeoutMs) {
    if (bus >= 3 || fd_[bus] < 0) return false;
    // flock has no bounded wait: try, and try again every millisecond until
    // the time is up.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::flock(fd_[bus], LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CLockFiles::Release(unsigned bus) {
    if (bus < 3 && fd_[bus] >= 0) ::flock(fd_[bus], LOCK_UN);
}

CLockFiles& RealLockFiles() {
    static CLockFiles files;
    return files;
}

// --- The device selection ------------------------------------------------------

namespace {

struct RealDeviceHolder {
    std::mutex mutex;
    std::unique_ptr<CRealDeviceChannel> opened; // waiting for MakeDriverChannel
    std::atomic<CRealDeviceChannel*> inUse{nullptr};
    std::string error;
};

RealDeviceHolder& Holder() {
    static RealDeviceHolder holder;
    return holder;
}

} // namespace

bool RealDeviceSelected() {
    std::string device;
    os::Os().GetEnvironment("QUARN_DEVICE", device);
    return device == "real";
}

std::string RealDeviceError() {
    RealDeviceHolder& h = Holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (!h.error.empty()) return h.error;
    CRealDeviceChannel* c = h.inUse.load();
    return c ? c->LastRefusal() : std::string();
}

bool RealDeviceInUse() {
    IDeviceChannel* c = Holder().inUse.load();
    return c && State().channel.load() == c && RealLockFiles().InUse();
}

std::string RealMonitorRangeRefusal(uint16_t first, uint16_t count) {
    RealDevicePaths paths;
    std::string refusal;
    if (!RealDevicePathsFor(CurrentRealDeviceFacts(), paths, refusal)) return refusal;
    return PortRangeRefusal(paths, first, count);
}

// The platform device natively: the real device files when selected.
bool PlatformHasDriverDevice() {
    return RealDeviceSelected();
}

QHANDLE OpenDriverDevice() {
    RealDeviceHolder& h = Holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.opened.reset();
    h.inUse.store(nullptr);
    h.error.clear();
    RealLockFiles().Close();
    const RealDeviceFacts facts = CurrentRealDeviceFacts();
    h.error = RealDeviceRefusal(facts);
    if (!h.error.empty()) return QUARN_INVALID_HANDLE;
    RealDevicePaths paths;
    RealDevicePathsFor(facts, paths, h.error);
    h.opened = CRealDeviceChannel::Open(paths, h.error);
    if (!h.opened || !RealLockFiles().Open(paths.LockFolder(), h.error)) {
        h.opened.reset();
        return QUARN_INVALID_HANDLE;
    }
    return h.opened.get();
}

std::unique_ptr<IDeviceChannel> MakeDriverChannel(QHANDLE handle) {
    RealDeviceHolder& h = Holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (!h.opened || h.opened.get() != handle) return nullptr;
    h.inUse.store(h.opened.get());
    return std::move(h.opened);
}

} // namespace hal

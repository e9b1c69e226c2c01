#include "sim/SimHwState.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <pthread.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sim {

namespace {

// Every program on a state file holds a write lock on one byte of its own,
// at this offset plus its tag, beyond the state (a byte-range lock needs no
// data there). The operating system drops the lock when the program ends,
// however it ends, so a lock word naming a tag whose byte nobody holds
// belongs to a program that has died. Windows programs under Wine take the
// same byte-range locks, which Wine keeps as the same kind of lock on the
// file, so native programs and Windows programs see each other.
constexpr off_t kPresenceBase = off_t(1) << 32;

using FileKey = std::pair<dev_t, ino_t>;

// One presence lock per program and file, shared by the program's mappings
// of that file (two locks of one program on one byte would collide).
struct Presence {
    int fd = -1;
    pid_t pid = 0;
    int users = 0;
};

// Never destroyed: mappings held by other static objects leave after them.
std::mutex& PresenceMutex() {
    static std::mutex* m = new std::mutex();
    return *m;
}
std::map<FileKey, Presence>& Presences() {
    static auto* map = new std::map<FileKey, Presence>();
    return *map;
}

bool LockByte(int fd, short type, int cmd, off_t at, struct flock* out = nullptr) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    const bool ok = fcntl(fd, cmd, &fl) == 0;
    if (out) *out = fl;
    return ok;
}

class CMappedStore : public IHwStateStore {
public:
    CMappedStore(void* base, size_t length, std::string path, FileKey key)
        : base_(base), length_(length), path_(std::move(path)), key_(key) {}
    ~CMappedStore() override {
        Leave();
        munmap(base_, length_);
    }
    HwLiveState* State() override { return static_cast<HwLiveState*>(base_); }
    bool Shared() const override { return true; }
    std::string Path() const override { return path_; }

    void Join() override {
        const pid_t me = static_cast<pid_t>(CurrentProcessNumber());
        if (joinedPid_.load(std::memory_order_acquire) == me) return;
        std::lock_guard<std::mutex> lock(PresenceMutex());
        if (joinedPid_.load() == me) return;
        Presence& p = Presences()[key_];
        if (p.pid != me) {
            // None yet, or the parent's (a forked child): a lock of its own.
            // The inherited descriptor is closed, so that the parent's lock
            // ends with the parent (the parent's own descriptor keeps it).
            if (p.fd >= 0) close(p.fd);
            p = Presence();
            p.fd = open(path_.c_str(), O_RDWR | O_CLOEXEC);
            p.pid = me;
            if (p.fd >= 0) LockByte(p.fd, F_WRLCK, F_OFD_SETLK, kPresenceBase + ProgramTag());
        }
        ++p.users;
        joinedPid_.store(me, std::memory_order_release);
    }

    bool HolderAlive(uint32_t tag) override {
        if (tag == ProgramTag()) return true;
        Join(); // the probe goes through this program's own presence
        int fd = -1;
        {
            std::lock_guard<std::mutex> lock(PresenceMutex());
            auto it = Presences().find(key_);
            if (it != Presences().end() && it->second.pid == static_cast<pid_t>(CurrentProcessNumber()))
                fd = it->second.fd;
        }
        if (fd < 0) return true;
        struct flock fl;
        if (!LockByte(fd, F_WRLCK, F_OFD_GETLK, kPresenceBase + tag, &fl)) return true;
        return fl.l_type != F_UNLCK;
    }

private:
    void Leave() {
        const pid_t me = static_cast<pid_t>(CurrentProcessNumber());
        if (joinedPid_.load() != me) return;
        std::lock_guard<std::mutex> lock(PresenceMutex());
        auto it = Presences().find(key_);
        if (it == Presences().end() || it->second.pid != me) return;
        if (--it->second.users == 0) {
            if (it->second.fd >= 0) close(it->second.fd);
            Presences().erase(it);
        }
    }

    void* base_;
    size_t length_;
    std::string path_;
    FileKey key_;
    std::atomic<pid_t> joinedPid_{0};
};

} // namespace

namespace {
// The process id, asked once per process (a forked child asks again): the
// locks ask for it at every hold.
std::atomic<pid_t> g_pid{0};
void ForgetPid() { g_pid.store(0, std::memory_order_relaxed); }
} // namespace

uint32_t CurrentProcessNumber() {
    pid_t pid = g_pid.load(std::memory_order_relaxed);
    if (pid == 0) {
        static std::once_flag once;
        std::call_once(once, [] { pthread_atfork(nullptr, nullptr, ForgetPid); });
        pid = getpid();
        g_pid.store(pid, std::memory_order_relaxed);
    }
    return static_cast<uint32_t>(pid);
}

std::unique_ptr<IHwStateStore> MapStateFile(const std::string& path, std::string& error) {
    const size_t length = (sizeof(HwLiveState) + 4095) / 4096 * 4096;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = path + ": cannot open the state file: " + std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 ||
        (static_cast<size_t>(st.st_size) < length && ftruncate(fd, length) != 0)) {
        error = path + ": cannot size the state file: " + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (base == MAP_FAILED) {
        error = path + ": cannot map the state file: " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<CMappedStore>(base, length, path, FileKey(st.st_dev, st.st_ino));
}

bool ReadStateFileBoard(const std::string& path, std::string& boardName) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::unique_ptr<HwLiveState> s(new HwLiveState());
    const ssize_t n = pread(fd, s.get(), sizeof(HwLiveState), 0);
    close(fd);
    if (n != static_cast<ssize_t>(sizeof(HwLiveState)) || CheckState(*s) != StateCheck::Valid)
        return false;
    boardName = StateBoardName(*s);
    return true;
}

} // namespace sim

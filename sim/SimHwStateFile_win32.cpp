#include "sim/SimHwState.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>

namespace sim {

namespace {

// Every program on a state file holds an exclusive lock on one byte of its
// own, at this offset plus its tag, beyond the state. The system drops the
// lock when the program ends, however it ends; under Wine the lock is also
// a lock on the host's file, so native programs see it and Windows programs
// see theirs (see SimHwStateFile_posix.cpp).
constexpr uint64_t kPresenceBase = uint64_t(1) << 32;

struct Presence {
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD pid = 0;
    int users = 0;
};

// Never destroyed: mappings held by other static objects leave after them.
std::mutex& PresenceMutex() {
    static std::mutex* m = new std::mutex();
    return *m;
}
std::map<std::string, Presence>& Presences() {
    static auto* map = new std::map<std::string, Presence>();
    return *map;
}

std::string FileKey(const std::string& path) {
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    std::string key = n > 0 && n < sizeof full ? std::string(full, n) : path;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

OVERLAPPED At(uint64_t offset) {
    OVERLAPPED ov;
    ZeroMemory(&ov, sizeof ov);
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ov;
}

HANDLE OpenShared(const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class CMappedStore : public IHwStateStore {
public:
    CMappedStore(HANDLE mapping, void* view, std::string path)
        : mapping_(mapping), view_(view), path_(std::move(path)), key_(FileKey(path_)) {}
    ~CMappedStore() override {
        Leave();
        UnmapViewOfFile(view_);
        CloseHandle(mapping_);
    }
    HwLiveState* State() override { return static_cast<HwLiveState*>(view_); }
    bool Shared() const override { return true; }
    std::string Path() const override { return path_; }

    void Join() override {
        if (joined_.load(std::memory_order_acquire)) return;
        std::lock_guard<std::mutex> lock(PresenceMutex());
        if (joined_.load()) return;
        Presence& p = Presences()[key_];
        if (p.users == 0) {
            p.file = OpenShared(path_, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
            p.pid = GetCurrentProcessId();
            if (p.file != INVALID_HANDLE_VALUE) {
                OVERLAPPED ov = At(kPresenceBase + ProgramTag());
                LockFileEx(p.file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                           &ov);
            }
        }
        ++p.users;
        joined_.store(true, std::memory_order_release);
    }

    bool HolderAlive(uint32_t tag) override {
        if (tag == ProgramTag()) return true;
        Join(); // the probe goes through this program's own presence
        HANDLE file = INVALID_HANDLE_VALUE;
        {
            std::lock_guard<std::mutex> lock(PresenceMutex());
            auto it = Presences().find(key_);
            if (it != Presences().end()) file = it->second.file;
        }
        if (file == INVALID_HANDLE_VALUE) return true;
        // Nobody holds the byte: its program is gone. The probe's own lock
        // goes again at once.
        OVERLAPPED ov = At(kPresenceBase + tag);
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
            OVERLAPPED un = At(kPresenceBase + tag);
            UnlockFileEx(file, 0, 1, 0, &un);
            return false;
        }
        return true;
    }

private:
    void Leave() {
        if (!joined_.load()) return;
        std::lock_guard<std::mutex> lock(PresenceMutex());
        auto it = Presences().find(key_);
        if (it == Presences().end()) return;
        if (--it->second.users == 0) {
            if (it->second.file != INVALID_HANDLE_VALUE) CloseHandle(it->second.file);
            Presences().erase(it);
        }
    }

    HANDLE mapping_;
    void* view_;
    std::string path_;
    std::string key_;
    std::atomic<bool> joined_{false};
};

std::string LastError(const std::string& what) {
    return what + " (error " + std::to_string(GetLastError()) + ")";
}

} // namespace

uint32_t CurrentProcessNumber() {
    return GetCurrentProcessId();
}

std::unique_ptr<IHwStateStore> MapStateFile(const std::string& path, std::string& error) {
    const DWORD length = (sizeof(HwLiveState) + 4095) / 4096 * 4096;
    HANDLE file = OpenShared(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) {
        error = LastError(path + ": cannot open the state file");
        return nullptr;
    }
    // A mapping longer than the file grows the file to its length.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, length, nullptr);
    CloseHandle(file);
    if (!mapping) {
        error = LastError(path + ": cannot map the state file");
        return nullptr;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, length);
    if (!view) {
        error = LastError(path + ": cannot map a view of the state file");
        CloseHandle(mapping);
        return nullptr;
    }
    return std::make_unique<CMappedStore>(mapping, view, path);
}

bool ReadStateFileBoard(const std::string& path, std::string& boardName) {
    HANDLE file = OpenShared(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::unique_ptr<HwLiveState> s(new HwLiveState());
    DWORD n = 0;
    const BOOL ok = ReadFile(file, s.get(), sizeof(HwLiveState), &n, nullptr);
    CloseHandle(file);
    if (!ok || n != sizeof(HwLiveState) || CheckState(*s) != StateCheck::Valid) return false;
    boardName = StateBoardName(*s);
    return true;
}

} // namespace sim

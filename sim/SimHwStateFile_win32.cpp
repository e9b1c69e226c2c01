#include "sim/SimHwState.h"

#include <windows.h>

namespace sim {

namespace {

class CMappedStore : public IHwStateStore {
public:
    CMappedStore(HANDLE mapping, void* view) : mapping_(mapping), view_(view) {}
    ~CMappedStore() override {
        UnmapViewOfFile(view_);
        CloseHandle(mapping_);
    }
    HwLiveState* State() override { return static_cast<HwLiveState*>(view_); }
    bool Shared() const override { return true; }

private:
    HANDLE mapping_;
    void* view_;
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
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    return std::make_unique<CMappedStore>(mapping, view);
}

} // namespace sim

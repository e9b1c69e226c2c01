#include "sim/SimHwState.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

class CMappedStore : public IHwStateStore {
public:
    CMappedStore(void* base, size_t length) : base_(base), length_(length) {}
    ~CMappedStore() override { munmap(base_, length_); }
    HwLiveState* State() override { return static_cast<HwLiveState*>(base_); }
    bool Shared() const override { return true; }

private:
    void* base_;
    size_t length_;
};

} // namespace

uint32_t CurrentProcessNumber() {
    return static_cast<uint32_t>(getpid());
}

std::unique_ptr<IHwStateStore> MapStateFile(const std::string& path, std::string& error) {
    const size_t length = (sizeof(HwLiveState) + 4095) / 4096 * 4096;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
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
    return std::make_unique<CMappedStore>(base, length);
}

} // namespace sim

#include "sim/PhysicalMemory.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
constexpr uint32_t kPage = 4096;
}

uint8_t CPhysicalMemory::Read(uint32_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pages_.find(address / kPage);
    return it == pages_.end() ? 0xFF : it->second[address % kPage];
}

void CPhysicalMemory::Write(uint32_t address, uint8_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& page = pages_[address / kPage];
    if (page.empty())
        page.assign(kPage, 0xFF);
    page[address % kPage] = value;
}

void CPhysicalMemory::WriteBytes(uint32_t address, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, kPage));
        WriteBytes(static_cast<uint32_t>(address + done),
                   reinterpret_cast<const uint8_t*>(bytes.data()) + done, n);
        done += n;
    }
}

void CPhysicalMemory::WriteBytes(uint32_t address, const uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (uint32_t done = 0; done < length;) {
        // Addresses wrap at 4 GiB, as byte by byte.
        const uint32_t a = address + done;
        const uint32_t n = std::min(length - done, kPage - a % kPage);
        auto& page = pages_[a / kPage];
        if (page.empty())
            page.assign(kPage, 0xFF);
        std::memcpy(page.data() + a % kPage, data + done, n);
        done += n;
    }
}

void CPhysicalMemory::ReadRange(uint32_t address, uint8_t* out, uint32_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (uint32_t done = 0; done < length;) {
        const uint32_t a = address + done;
        const uint32_t n = std::min(length - done, kPage - a % kPage);
        auto it = pages_.find(a / kPage);
        if (it == pages_.end())
            std::memset(out + done, 0xFF, n);
        else
            std::memcpy(out + done, it->second.data() + a % kPage, n);
        done += n;
    }
}

void CPhysicalMemory::WriteChanged(uint32_t address, const uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (uint32_t done = 0; done < length;) {
        const uint32_t a = address + done;
        const uint32_t n = std::min(length - done, kPage - a % kPage);
        auto it = pages_.find(a / kPage);
        const uint8_t* current = it == pages_.end() ? nullptr : it->second.data() + a % kPage;
        bool differs = false;
        for (uint32_t i = 0; i < n && !differs; ++i)
            differs = data[done + i] != (current ? current[i] : 0xFF);
        if (differs) {
            auto& page = pages_[a / kPage];
            if (page.empty())
                page.assign(kPage, 0xFF);
            std::memcpy(page.data() + a % kPage, data + done, n);
        }
        done += n;
    }
}

CMappings::~CMappings() {
    for (auto& m : open_)
        FreeLow(m.second.buffer, m.second.length);
}

bool CMappings::Map(uint32_t physical, uint32_t length, uint32_t& handle, uint32_t& start,
                    uint32_t& linear) {
    if (length == 0 || length > 0x100000)
        return false;
    const uint32_t first = physical & ~(kPage - 1);
    const uint64_t end = static_cast<uint64_t>(physical) + length;
    if (end > 0x100000000ull)
        return false;
    const uint32_t size = static_cast<uint32_t>(((end - first) + kPage - 1) / kPage * kPage);
    auto* buffer = static_cast<uint8_t*>(AllocateLow(size));
    if (!buffer)
        return false;
    memory_.ReadRange(first, buffer, size);
    std::lock_guard<std::mutex> lock(mutex_);
    handle = next_++;
    open_[handle] = Mapping{first, size, buffer};
    start = first;
    linear = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
    return true;
}

bool CMappings::Unmap(uint32_t handle, uint32_t accessAddress) {
    Mapping m;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = open_.find(handle);
        if (it == open_.end())
            return false;
        m = it->second;
        const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m.buffer));
        if (accessAddress < base || accessAddress >= base + m.length)
            return false;
        open_.erase(it);
    }
    memory_.WriteChanged(m.start, m.buffer, m.length);
    FreeLow(m.buffer, m.length);
    return true;
}

size_t CMappings::Open() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_.size();
}

} // namespace sim

// Sparse simulated physical memory (unwritten bytes read 0xFF) and the
// mappings that map requests hand out: real buffers in the caller's address
// space below 4 GiB, filled from physical memory and written back on unmap.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class CPhysicalMemory {
public:
    uint8_t Read(uint32_t address) const;
    void Write(uint32_t address, uint8_t value);
    void WriteBytes(uint32_t address, const std::string& bytes);
    void WriteBytes(uint32_t address, const uint8_t* data, uint32_t length);
    // Bulk forms under one lock: copy out, and write back what differs.
    void ReadRange(uint32_t address, uint8_t* out, uint32_t length) const;
    void WriteChanged(uint32_t address, const uint8_t* data, uint32_t length);

private:
    mutable std::mutex mutex_;
    std::map<uint32_t, std::vector<uint8_t>> pages_;
};

// Caller-space memory below 4 GiB, so that its address fits the 32-bit
// reply field also in a 64-bit process.
void* AllocateLow(size_t size);
void FreeLow(void* p, size_t size);

class CMappings {
public:
    explicit CMappings(CPhysicalMemory& memory) : memory_(memory) {}
    ~CMappings();

    // Maps length bytes at physical address; fills handle, the physical
    // start of the mapping (page aligned) and its caller-space address.
    bool Map(uint32_t physical, uint32_t length, uint32_t& handle, uint32_t& start,
             uint32_t& linear);
    // Releases the mapping; accessAddress must lie inside it.
    bool Unmap(uint32_t handle, uint32_t accessAddress);
    size_t Open() const;

private:
    struct Mapping {
        uint32_t start;
        uint32_t length;
        uint8_t* buffer;
    };
    CPhysicalMemory& memory_;
    mutable std::mutex mutex_;
    std::map<uint32_t, Mapping> open_;
    uint32_t next_ = 1;
};

} // namespace sim

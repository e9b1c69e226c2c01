// The performance data reader on arbitrary blocks. The input's first nine
// bytes choose the lookup (object index, counter index, instance), so the
// fuzzer can steer into objects with and without instances; the rest is
// the block, in a buffer of exactly its size.
#include "fuzz/FuzzTargets.h"
#include "platform/PerfData.h"

#include <cstring>
#include <vector>

namespace {

// Instance names the load meter asks for, and none.
const char* const kInstances[] = {nullptr, "_Total", "0", "tranqo", ""};

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

int FuzzPerfData(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    const uint32_t object = Le32(data);
    const uint32_t counter = Le32(data + 4);
    const char* instance = kInstances[data[8] % (sizeof kInstances / sizeof kInstances[0])];
    const std::vector<uint8_t> block(data + 9, data + size);
    const perf::Sample s = perf::FindCounter(block.data(), block.size(), object, counter, instance);
    FuzzCheck(s.status != perf::Lookup::Found || block.size() >= perf::layout::kBlockSize,
              "a counter found in a block shorter than its header");
    // The processor and system objects the load meter reads, whatever the
    // prefix chose.
    perf::FindCounter(block.data(), block.size(), 238, 6, "_Total");
    perf::FindCounter(block.data(), block.size(), 2, 240, nullptr);
    perf::FindCounter(block.data(), block.size(), 230, 6, "tranqo");
    return 0;
}

// Reader of the performance data block that HKEY_PERFORMANCE_DATA answers
// with: a data block header, then objects, each with its counter
// definitions and either one counter block or a list of instances (name in
// UTF-16, then a counter block). Every offset and length in the block is
// checked against the bytes actually returned before it is followed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace perf {

// Byte layout of the 32-bit structures (offsets into each).
namespace layout {
constexpr size_t kBlockTotalLength = 20;
constexpr size_t kBlockHeaderLength = 24;
constexpr size_t kBlockNumObjects = 28;
constexpr size_t kBlockPerfTime100nSec = 72;
constexpr size_t kBlockSize = 88;

constexpr size_t kObjTotalLength = 0;
constexpr size_t kObjDefinitionLength = 4;
constexpr size_t kObjHeaderLength = 8;
constexpr size_t kObjTitleIndex = 12;
constexpr size_t kObjNumCounters = 32;
constexpr size_t kObjNumInstances = 40;
constexpr size_t kObjSize = 64;

constexpr size_t kCtrByteLength = 0;
constexpr size_t kCtrTitleIndex = 4;
constexpr size_t kCtrSize = 32;
constexpr size_t kCtrOffset = 36;
constexpr size_t kCtrDefSize = 40;

constexpr size_t kInstByteLength = 0;
constexpr size_t kInstNameOffset = 16;
constexpr size_t kInstNameLength = 20;
constexpr size_t kInstSize = 24;

constexpr int32_t kNoInstances = -1;
} // namespace layout

enum class Lookup { Found, NoObject, NoCounter, NoInstance, BadBlock };

struct Sample {
    Lookup status = Lookup::BadBlock;
    uint64_t value = 0;     // the counter's value
    uint64_t time100ns = 0; // the block's time stamp in 100 ns units
};

// The counter of an object found by title index; for an object with
// instances, of the instance named (compared case-insensitively in ASCII).
// instance may be null for an object without instances.
Sample FindCounter(const uint8_t* block, size_t size, uint32_t objectIndex, uint32_t counterIndex,
                   const char* instance);

} // namespace perf

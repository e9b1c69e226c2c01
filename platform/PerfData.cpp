#include "platform/PerfData.h"

#include <cstring>

namespace perf {

namespace {

using namespace layout;

// A bounded view: every read checks that it stays inside the block.
class CView {
public:
    CView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Has(size_t at, size_t n) const { return at <= size_ && n <= size_ - at; }
    bool U32(size_t at, uint32_t& v) const {
        if (!Has(at, 4)) return false;
        std::memcpy(&v, data_ + at, 4);
        return true;
    }
    bool U64(size_t at, uint64_t& v) const {
        if (!Has(at, 8)) return false;
        std::memcpy(&v, data_ + at, 8);
        return true;
    }
    uint16_t U16(size_t at) const {
        uint16_t v;
        std::memcpy(&v, data_ + at, 2);
        return v;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

uint16_t Lower(uint16_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c;
}

// The UTF-16 name at [at, at + bytes) (NUL-terminated within) against name.
bool SameName(const CView& v, size_t at, size_t bytes, const char* name) {
    if (!v.Has(at, bytes)) return false;
    size_t i = 0;
    for (; 2 * i + 1 < bytes; ++i) {
        const uint16_t c = v.U16(at + 2 * i);
        const uint16_t want = static_cast<unsigned char>(name[i]);
        if (c == 0) return want == 0;
        if (want == 0 || Lower(c) != Lower(want)) return false;
    }
    return name[i] == '\0';
}

bool ReadCounter(const CView& v, size_t counterBlock, uint32_t counterSize, uint32_t offset,
                 uint64_t& value) {
    uint32_t blockLength = 0;
    if (!v.U32(counterBlock, blockLength) || !v.Has(counterBlock, blockLength)) return false;
    const size_t width = counterSize == 4 ? 4 : 8;
    if (offset > blockLength || width > blockLength - offset) return false;
    if (width == 4) {
        uint32_t w = 0;
        v.U32(counterBlock + offset, w);
        value = w;
        return true;
    }
    return v.U64(counterBlock + offset, value);
}

} // namespace

Sample FindCounter(const uint8_t* block, size_t size, uint32_t objectIndex, uint32_t counterIndex,
                   const char* instance) {
    Sample s;
    if (!block) return s;
    CView v(block, size);
    uint32_t total = 0, header = 0, objects = 0;
    if (!v.U32(kBlockTotalLength, total) || !v.U32(kBlockHeaderLength, header) ||
        !v.U32(kBlockNumObjects, objects) || !v.U64(kBlockPerfTime100nSec, s.time100ns) ||
        std::memcmp(block, "P\0E\0R\0F\0", 8) != 0 || header < kBlockSize)
        return s;
    // Trust no more of the block than both it and the call say it holds.
    if (total < size) v = CView(block, size = total);

    size_t at = header;
    for (uint32_t o = 0; o < objects; ++o) {
        uint32_t objLength = 0, defLength = 0, objHeader = 0, title = 0, counters = 0;
        uint32_t instances = 0;
        if (!v.U32(at + kObjTotalLength, objLength) ||
            !v.U32(at + kObjDefinitionLength, defLength) ||
            !v.U32(at + kObjHeaderLength, objHeader) || !v.U32(at + kObjTitleIndex, title) ||
            !v.U32(at + kObjNumCounters, counters) || !v.U32(at + kObjNumInstances, instances) ||
            objLength < kObjSize || !v.Has(at, objLength) || defLength > objLength ||
            objHeader > defLength)
            return s;
        if (title != objectIndex) {
            at += objLength;
            continue;
        }

        // The counter definition.
        size_t def = at + objHeader;
        bool found = false;
        uint32_t counterSize = 0, counterOffset = 0;
        for (uint32_t c = 0; c < counters; ++c) {
            uint32_t length = 0, index = 0;
            if (!v.U32(def + kCtrByteLength, length) || !v.U32(def + kCtrTitleIndex, index) ||
                length < kCtrDefSize || length > at + defLength - def)
                return s;
            if (index == counterIndex) {
                v.U32(def + kCtrSize, counterSize);
                v.U32(def + kCtrOffset, counterOffset);
                found = true;
                break;
            }
            def += length;
        }
        if (!found) {
            s.status = Lookup::NoCounter;
            return s;
        }

        const size_t end = at + objLength;
        size_t item = at + defLength;
        if (static_cast<int32_t>(instances) == kNoInstances) {
            s.status = ReadCounter(CView(block, end), item, counterSize, counterOffset, s.value)
                           ? Lookup::Found
                           : Lookup::BadBlock;
            return s;
        }
        const CView inObject(block, end);
        for (uint32_t i = 0; i < instances; ++i) {
            uint32_t length = 0, nameOffset = 0, nameLength = 0, blockLength = 0;
            if (!inObject.U32(item + kInstByteLength, length) ||
                !inObject.U32(item + kInstNameOffset, nameOffset) ||
                !inObject.U32(item + kInstNameLength, nameLength) || length < kInstSize ||
                !inObject.Has(item, length) || nameOffset > length ||
                nameLength > length - nameOffset || !inObject.U32(item + length, blockLength) ||
                blockLength < 4 || !inObject.Has(item + length, blockLength))
                return s;
            if (instance && SameName(inObject, item + nameOffset, nameLength, instance)) {
                s.status = ReadCounter(inObject, item + length, counterSize, counterOffset, s.value)
                               ? Lookup::Found
                               : Lookup::BadBlock;
                return s;
            }
            item += length + blockLength;
        }
        s.status = Lookup::NoInstance;
        return s;
    }
    s.status = Lookup::NoObject;
    return s;
}

} // namespace perf

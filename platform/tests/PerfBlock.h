// Performance data blocks built in tests, laid out as the Windows registry
// returns them, with any number of 64-bit counters per object.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace perftest {

struct Instance {
    std::string name;
    std::vector<uint64_t> values; // one per counter, in definition order
};

struct Object {
    uint32_t title;
    std::vector<uint32_t> counters; // title indexes
    bool hasInstances = true;
    std::vector<uint64_t> single; // values when the object has no instances
    std::vector<Instance> instances;
};

class Block {
public:
    explicit Block(uint64_t time100ns) : time_(time100ns) {}
    Object& Add(uint32_t title, std::vector<uint32_t> counters) {
        objects_.push_back(Object{title, std::move(counters), true, {}, {}});
        return objects_.back();
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b;
        Put(b, "P\0E\0R\0F\0", 8);
        Put32(b, 1);
        Put32(b, 1);
        Put32(b, 0);
        Put32(b, 0); // total, patched
        Put32(b, 0); // header, patched
        Put32(b, static_cast<uint32_t>(objects_.size()));
        Put32(b, 0);
        b.resize(b.size() + 16 + 4); // SYSTEMTIME and alignment
        Put64(b, time_ * 3);         // PerfTime in other units
        Put64(b, 30000000);
        Put64(b, time_);
        Put32(b, 4);
        Put32(b, 88);
        Put(b, "W\0\0\0", 4); // system name "W"
        Align8(b);
        Set32(b, 24, static_cast<uint32_t>(b.size()));
        for (const Object& o : objects_)
            PutObject(b, o);
        Set32(b, 20, static_cast<uint32_t>(b.size()));
        return b;
    }

private:
    static void Put(std::vector<uint8_t>& b, const void* p, size_t n) {
        const uint8_t* s = static_cast<const uint8_t*>(p);
        b.insert(b.end(), s, s + n);
    }
    static void Put32(std::vector<uint8_t>& b, uint32_t v) { Put(b, &v, 4); }
    static void Put64(std::vector<uint8_t>& b, uint64_t v) { Put(b, &v, 8); }
    static void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
        std::memcpy(&b[at], &v, 4);
    }
    static void Align8(std::vector<uint8_t>& b) { b.resize((b.size() + 7) / 8 * 8); }

    // Counter block: its length, then the values at 8, 16, ...
    static void PutCounters(std::vector<uint8_t>& b, const std::vector<uint64_t>& values) {
        Put32(b, static_cast<uint32_t>(8 + 8 * values.size()));
        Put32(b, 0);
        for (uint64_t v : values)
            Put64(b, v);
    }

    static void PutObject(std::vector<uint8_t>& b, const Object& o) {
        const size_t start = b.size();
        const uint32_t header = 64;
        Put32(b, 0); // total, patched
        Put32(b, header + 40 * static_cast<uint32_t>(o.counters.size()));
        Put32(b, header);
        Put32(b, o.title);
        Put32(b, 0);
        Put32(b, o.title + 1);
        Put32(b, 0);
        Put32(b, 100);
        Put32(b, static_cast<uint32_t>(o.counters.size()));
        Put32(b, 0);
        Put32(b, o.hasInstances ? static_cast<uint32_t>(o.instances.size()) : 0xFFFFFFFFu);
        Put32(b, 0);
        Put64(b, 0);
        Put64(b, 0);
        for (size_t i = 0; i < o.counters.size(); ++i) {
            Put32(b, 40);
            Put32(b, o.counters[i]);
            Put32(b, 0);
            Put32(b, o.counters[i] + 1);
            Put32(b, 0);
            Put32(b, 0);
            Put32(b, 100);
            Put32(b, 0x21510500);
            Put32(b, 8);
            Put32(b, static_cast<uint32_t>(8 + 8 * i));
        }
        if (!o.hasInstances) {
            PutCounters(b, o.single);
        } else {
            for (const Instance& in : o.instances) {
                const size_t at = b.size();
                Put32(b, 0); // length, patched
                Put32(b, 0);
                Put32(b, 0);
                Put32(b, 0xFFFFFFFFu);
                Put32(b, 24);
                Put32(b, static_cast<uint32_t>(2 * (in.name.size() + 1)));
                for (char c : in.name) {
                    const uint16_t u = static_cast<unsigned char>(c);
                    Put(b, &u, 2);
                }
                Put(b, "\0\0", 2);
                Align8(b);
                Set32(b, at, static_cast<uint32_t>(b.size() - at));
                PutCounters(b, in.values);
            }
        }
        Set32(b, start, static_cast<uint32_t>(b.size() - start));
    }

    uint64_t time_;
    std::deque<Object> objects_; // references from Add stay valid
};

// A Processor object (238) with "% User Time" (142) before "% Processor
// Time" (6), instances "0", "1" and "_Total".
inline Block ProcessorBlock(uint64_t time100ns, uint64_t totalIdle) {
    Block b(time100ns);
    Object& p = b.Add(238, {142, 6});
    p.instances = {
        {"0", {11, totalIdle + 5}}, {"1", {12, totalIdle - 5}}, {"_Total", {13, totalIdle}}};
    return b;
}

} // namespace perftest

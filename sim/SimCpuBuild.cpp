// The board's processor as the profile describes it. Keys:
//   cpu.vendor = GenuineIntel          leaf 0 (EAX: the highest basic leaf given)
//   cpu.signature = 0x0F24             leaf 1 EAX
//   cpu.leaf1_ebx = 0x00010808         leaf 1 EBX (brand index, CLFLUSH, logical count)
//   cpu.brand = "Intel(R) Pentium(R) 4 CPU 2.40GHz"   leaves 0x80000000..4
//   cpu.leaf.0x00000002 = 0x665B5001 0 0 0x007B7040   any leaf: EAX EBX ECX EDX
//   cpu.mhz = 2400                     the time-stamp counter's rate
// A board without cpu. keys runs on the host's processor.
#include "sim/BoardPlan.h"
#include "sim/SimCpu.h"
#include "sim/SimMachine.h"

#include <cstring>
#include <sstream>

namespace sim {

namespace {

uint32_t Pack(const char* four) {
    uint32_t v = 0;
    std::memcpy(&v, four, 4); // CPUID registers hold text little-endian
    return v;
}

CpuidAnswer ParseLeaf(const CProfile& profile, const std::string& key) {
    std::istringstream in(profile.Text(key, ""));
    uint32_t r[4];
    for (uint32_t& v : r) {
        std::string word;
        uint64_t n = 0;
        if (!(in >> word) || !ParseNumber(word, n) || n > 0xFFFFFFFFu)
            profile.Fail(key, "expected four 32-bit numbers (EAX EBX ECX EDX)");
        v = static_cast<uint32_t>(n);
    }
    std::string extra;
    if (in >> extra) profile.Fail(key, "expected four 32-bit numbers (EAX EBX ECX EDX)");
    return CpuidAnswer{r[0], r[1], r[2], r[3]};
}

} // namespace

void ReadCpu(const CProfile& profile, BoardPlan& plan) {
    if (!profile.HasKeyWithPrefix("cpu.")) return;
    std::map<uint32_t, CpuidAnswer>& leaves = plan.leaves;

    if (profile.Has("cpu.signature") || profile.Has("cpu.leaf1_ebx")) {
        CpuidAnswer& l1 = leaves[1];
        l1 = CpuidAnswer{0, 0, 0, 0};
        l1.eax = static_cast<uint32_t>(profile.Number("cpu.signature", 0, 0, 0xFFFFFFFFu));
        l1.ebx = static_cast<uint32_t>(profile.Number("cpu.leaf1_ebx", 0, 0, 0xFFFFFFFFu));
    }
    if (profile.Has("cpu.brand")) {
        std::string brand = profile.Text("cpu.brand", "");
        if (brand.size() > 47)
            profile.Fail("cpu.brand", "a brand text holds at most 47 characters");
        char text[48] = {};
        std::memcpy(text, brand.data(), brand.size());
        for (uint32_t i = 0; i < 3; ++i) {
            const char* p = text + i * 16;
            leaves[0x80000002u + i] = CpuidAnswer{Pack(p), Pack(p + 4), Pack(p + 8), Pack(p + 12)};
        }
        leaves[0x80000000u] = CpuidAnswer{0x80000004u, 0, 0, 0};
    }
    for (const std::string& key : profile.KeysWithPrefix("cpu.leaf.")) {
        uint64_t leaf = 0;
        if (!ParseNumber(key.substr(9), leaf) || leaf > 0xFFFFFFFFu)
            profile.Fail(key, "the leaf is not a 32-bit number");
        leaves[static_cast<uint32_t>(leaf)] = ParseLeaf(profile, key);
    }
    if (profile.Has("cpu.vendor")) {
        const std::string vendor = profile.Text("cpu.vendor", "");
        if (vendor.size() != 12) profile.Fail("cpu.vendor", "a vendor text has 12 characters");
        uint32_t highest = 0;
        for (const auto& l : leaves)
            if (l.first < 0x80000000u && l.first > highest) highest = l.first;
        // CPUID leaf 0: EBX, EDX, ECX hold the text in that order.
        leaves[0] = CpuidAnswer{highest, Pack(vendor.data()), Pack(vendor.data() + 8),
                                Pack(vendor.data() + 4)};
    }
    plan.cpuMhz = profile.Real("cpu.mhz", 0, 1, 100000);
    plan.cpu = true;
}

void BuildCpu(const BoardPlan& plan, CSimMachine& machine) {
    if (!plan.cpu) return;
    auto cpu = std::make_unique<CSimCpu>();
    for (const auto& l : plan.leaves)
        cpu->SetLeaf(l.first, l.second);
    cpu->SetClockMhz(plan.cpuMhz);
    machine.SetCpu(&machine.Own(std::move(cpu)));
}

} // namespace sim

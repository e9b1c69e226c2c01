// The fans' safety, checked: a seeded run of random cases (settings, board
// and user actions) over the whole program on simulated boards, every rule
// checked at every tick on the board's registers, and every kept case
// replayed (fuzz/corpus/fansafety and fuzz/regressions/fansafety). A case in
// fuzz/regressions/fansafety-known is a fault found and not yet mended: it
// is run and reported, and the test says so once it passes (then it moves
// to fansafety/). fuzz/regressions/fansafety.md gives an account of each.
#include "app/tests/safety/SafetyRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace fansafety;

const fs::path kRoot = QUARN_FANSAFETY_DIR;

std::vector<fs::path> CaseFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".case") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> Bytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Hex(const std::vector<uint8_t>& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t v : b) {
        s += d[v >> 4];
        s += d[v & 15];
    }
    return s;
}

// Encoding is the inverse of decoding, so a shrunk case kept as bytes is
// the case that failed.
TEST(FanSafetyCase, EncodesBackToItsBytesAndDecodesAnyBytes) {
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        const Case c = Generate(rng);
        const std::vector<uint8_t> bytes = Encode(c);
        const Case d = Decode(bytes.data(), bytes.size());
        EXPECT_EQ(Encode(d), bytes) << i;
    }
    for (size_t n : {0u, 1u, 17u, 300u}) {
        std::vector<uint8_t> junk(n);
        for (auto& b : junk)
            b = static_cast<uint8_t>(rng());
        const Case c = Decode(junk.data(), junk.size());
        EXPECT_LE(c.actions.size(), kMaxItems);
        EXPECT_LE(c.settings.size(), kMaxItems);
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSeededCases = 4; // the sanitizers' run checks the machinery, not the odds
#else
constexpr int kSeededCases = 80;
#endif

// The seeded run: FANSAFETY_CASES cases (default kSeededCases) from
// FANSAFETY_SEED.
TEST(FanSafety, SeededRandomCasesKeepEveryRule) {
    const char* casesEnv = std::getenv("FANSAFETY_CASES");
    const char* seedEnv = std::getenv("FANSAFETY_SEED");
    const int cases = casesEnv ? std::atoi(casesEnv) : kSeededCases;
    const unsigned seed = seedEnv ? static_cast<unsigned>(std::atoi(seedEnv)) : 2026;
    std::mt19937 rng(seed);
    uint64_t ticks = 0;
    int failures = 0;
    for (int i = 0; i < cases; ++i) {
        const Case c = Generate(rng);
        const Outcome o = RunCase(c);
        ticks += o.ticks;
        EXPECT_FALSE(o.setupFailed) << "case " << i << ": " << o.message;
        if (o.ok) continue;
        ++failures;
        const Case small = Shrink(c, o.rule, 60);
        const Outcome again = RunCase(small);
        ADD_FAILURE() << "case " << i << " breaks rule " << o.rule << " at tick " << o.tick << ": "
                      << o.message << "\nshrunk (rule " << again.rule << " at tick " << again.tick
                      << ": " << again.message << "):\n"
                      << Describe(small) << "bytes " << Hex(Encode(small));
        if (failures >= 3) break;
    }
    std::printf("fansafety: %d cases, %llu ticks (%.2f simulated hours)\n", cases,
                static_cast<unsigned long long>(ticks), ticks * kTickMs / 3.6e6);
}

TEST(FanSafety, KeptCasesKeepEveryRule) {
    std::vector<fs::path> files = CaseFiles(kRoot / "corpus" / "fansafety");
    EXPECT_FALSE(files.empty()) << "the seed cases";
    for (const fs::path& f : CaseFiles(kRoot / "regressions" / "fansafety"))
        files.push_back(f);
    std::set<fs::path> known;
    for (const fs::path& f : CaseFiles(kRoot / "regressions" / "fansafety-known")) {
        files.push_back(f);
        known.insert(f);
    }
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        const std::vector<uint8_t> bytes = Bytes(f);
        const Case c = Decode(bytes.data(), bytes.size());
        const Outcome o = RunCase(c);
        EXPECT_FALSE(o.setupFailed) << o.message;
        if (known.count(f)) {
            if (o.ok)
                std::printf("fansafety: %s passes now; move it to regressions/fansafety\n",
                            f.filename().c_str());
            else
                std::printf("fansafety: known fault %s: rule %d at tick %u: %s\n",
                            f.filename().c_str(), o.rule, o.tick, o.message.c_str());
            continue;
        }
        EXPECT_TRUE(o.ok) << "rule " << o.rule << " at tick " << o.tick << ": " << o.message << "\n"
                          << Describe(c);
    }
}

} // namespace

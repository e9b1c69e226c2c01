// The long run of the fan-safety checker: random cases from a seed until a
// number of ticks (100 ms of board time each) has been checked. Prints the
// ticks checked per second of real time and, for every case that breaks a
// rule, its shrunk form, which it also writes as <out>/<rule>-<seed>-<n>.case
// (the bytes) with a .txt account beside it.
//
//   fansafety_campaign [--ticks N] [--seed S] [--out DIR] [--cases N] [--emit DIR]
//                      [--shrink RUNS]
//   fansafety_campaign --replay FILE
//
// --emit writes every case that keeps the rules into DIR (a seed corpus);
// --replay runs one kept case and says what it broke (FANSAFETY_DEBUG=1 in
// the environment prints the board's temperatures and the tables on the way).
#include "app/tests/safety/SafetyRig.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <random>
#include <string>

using namespace fansafety;

int main(int argc, char** argv) {
    uint64_t ticks = 10000000;
    unsigned seed = 1;
    long maxCases = -1;
    int shrinkBudget = 300;
    long byRule[7] = {};
    std::string out = "fansafety-findings";
    std::string emit; // where passing cases are written (seed corpus)
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--replay")) {
            // One kept case, run once.
            std::ifstream in(argv[i + 1], std::ios::binary);
            const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
            const Case c = Decode(b.data(), b.size());
            const Outcome o = RunCase(c);
            std::printf("%s%s: rule %d at tick %u: %s (%llu ticks)\n", Describe(c).c_str(),
                        o.ok ? "keeps every rule" : "breaks a rule", o.rule, o.tick,
                        o.message.c_str(), static_cast<unsigned long long>(o.ticks));
            return o.ok ? 0 : 1;
        }
        if (!std::strcmp(argv[i], "--ticks")) ticks = std::strtoull(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--seed")) seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--out")) out = argv[i + 1];
        else if (!std::strcmp(argv[i], "--cases")) maxCases = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--emit")) emit = argv[i + 1];
        else if (!std::strcmp(argv[i], "--shrink")) shrinkBudget = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr,
                         "usage: %s [--ticks N] [--seed S] [--out DIR] [--cases N] [--emit DIR] | "
                         "--replay FILE\n",
                         argv[0]);
            return 2;
        }
    }
    std::mt19937 rng(seed);
    uint64_t done = 0;
    long cases = 0, violations = 0, setupFailures = 0;
    uint64_t modeTicks[3] = {0, 0, 0}, hotTicks = 0, standingTicks = 0, calibrations = 0;
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double lastReport = 0;
    while (done < ticks && (maxCases < 0 || cases < maxCases)) {
        const Case c = Generate(rng);
        const Outcome o = RunCase(c);
        ++cases;
        done += o.ticks;
        for (int m = 0; m < 3; ++m)
            modeTicks[m] += o.modeTicks[m];
        hotTicks += o.hotTicks;
        standingTicks += o.standingTicks;
        calibrations += o.calibrations;
        if (o.setupFailed) {
            ++setupFailures;
            std::printf("case %ld: no run: %s\n", cases, o.message.c_str());
        }
        if (o.ok && !o.setupFailed && !emit.empty()) {
            const std::vector<uint8_t> bytes = Encode(c);
            char name[64];
            std::snprintf(name, sizeof name, "/seed-%u-%03ld.case", seed, cases);
            std::ofstream(emit + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        }
        if (!o.ok) {
            ++violations;
            ++byRule[o.rule >= 1 && o.rule <= 6 ? o.rule : 0];
            std::printf("case %ld: rule %d at tick %u: %s\n", cases, o.rule, o.tick, o.message.c_str());
            std::fflush(stdout);
            const Case small = Shrink(c, o.rule, shrinkBudget);
            const Outcome again = RunCase(small);
            std::error_code ec;
            std::filesystem::create_directories(out, ec);
            const std::string base = out + "/" + std::to_string(o.rule) + "-" + std::to_string(seed) +
                                     "-" + std::to_string(cases);
            const std::vector<uint8_t> bytes = Encode(small);
            std::ofstream(base + ".case", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
            std::ofstream(base + ".txt") << "rule " << again.rule << " at tick " << again.tick << ": "
                                         << again.message << "\n"
                                         << Describe(small);
            std::printf("  shrunk to %s.case: rule %d: %s\n%s", base.c_str(), again.rule,
                        again.message.c_str(), Describe(small).c_str());
        }
        if (seconds() - lastReport > 30) {
            lastReport = seconds();
            std::printf("%ld cases, %llu ticks, %.0f ticks/s, %ld violations\n", cases,
                        static_cast<unsigned long long>(done), done / seconds(), violations);
            std::fflush(stdout);
        }
    }
    const double s = seconds();
    std::printf("fansafety campaign: seed %u, %ld cases, %llu ticks (%.1f simulated hours) in %.0f s, "
                "%.0f ticks/s, %ld violations, %ld cases without a run\n",
                seed, cases, static_cast<unsigned long long>(done), done * kTickMs / 3.6e6, s,
                done / s, violations, setupFailures);
    std::printf("violations by rule: 1: %ld, 2: %ld, 3: %ld, 4: %ld, 5: %ld, 6: %ld\n", byRule[1],
                byRule[2], byRule[3], byRule[4], byRule[5], byRule[6]);
    std::printf("fan ticks in Simple %llu, Smart %llu, Manual %llu; over a limit %llu; standing "
                "%llu; calibrations %llu\n",
                static_cast<unsigned long long>(modeTicks[0]),
                static_cast<unsigned long long>(modeTicks[1]),
                static_cast<unsigned long long>(modeTicks[2]),
                static_cast<unsigned long long>(hotTicks),
                static_cast<unsigned long long>(standingTicks),
                static_cast<unsigned long long>(calibrations));
    return violations ? 1 : 0;
}

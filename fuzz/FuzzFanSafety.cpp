// The fans' safety under the fuzzer: the input is decoded into a board, the
// stored settings and the user's actions (see app/tests/safety/SafetyCase.h),
// the whole window program runs the case on the simulated board, and a
// broken rule stops the program with the rule and what broke it.
#include "app/tests/safety/SafetyRig.h"
#include "fuzz/FuzzTargets.h"

#include <string>

namespace {
// 40 s of board time after the start-ups at most, so that an input runs in
// seconds under the sanitizers (the long runs are the seeded test's and the
// campaign's, which also replay the kept cases whole).
constexpr uint8_t kMaxLength = 5;
} // namespace

int FuzzFanSafety(const uint8_t* data, size_t size) {
    fansafety::Case c = fansafety::Decode(data, size);
    if (c.length > kMaxLength) c.length = kMaxLength;
    const fansafety::Outcome o = fansafety::RunCase(c);
    const std::string what = "fan safety rule " + std::to_string(o.rule) + " at tick " +
                             std::to_string(o.tick) + ": " + o.message + "\n" +
                             fansafety::Describe(c);
    FuzzCheck(o.ok, what.c_str());
    return 0;
}

// The fans' safety under the fuzzer: the input is decoded into a board, the
// stored settings and the user's actions (see app/tests/safety/SafetyCase.h),
// the whole window program runs the case on the simulated board, and a
// broken rule stops the program with the rule and what broke it.
#include "app/tests/safety/SafetyRig.h"
#include "fuzz/FuzzTargets.h"

#include <string>

int FuzzFanSafety(const uint8_t* data, size_t size) {
    const fansafety::Case c = fansafety::Decode(data, size);
    const fansafety::Outcome o = fansafety::RunCase(c);
    const std::string what = "fan safety rule " + std::to_string(o.rule) + " at tick " +
                             std::to_string(o.tick) + ": " + o.message + "\n" +
                             fansafety::Describe(c);
    FuzzCheck(o.ok, what.c_str());
    return 0;
}

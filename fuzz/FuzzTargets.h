// The fuzz targets: each takes one input of any bytes and returns 0 (the
// libFuzzer convention). A target that finds the code under test in a state
// it must never reach stops the program (a crash for the fuzzer, a failure
// for the replay tests).
#pragma once

#include <cstddef>
#include <cstdint>

// The board database as 8-bit text.
int FuzzEnvParser(const uint8_t* data, size_t size);
// The board database as UTF-16 little-endian text.
int FuzzEnvParserW(const uint8_t* data, size_t size);
// A simulated board profile: parsed, built and run for a moment.
int FuzzBoardProfile(const uint8_t* data, size_t size);
// A performance data block, looked up as the load meter does: a 9-byte
// prefix (object index, counter index, both 32-bit little-endian, and an
// instance selector) followed by the block.
int FuzzPerfData(const uint8_t* data, size_t size);
// A simulated board's state file with any contents (a first byte saying
// whether it belongs to the board that maps it), mapped and run.
int FuzzHwState(const uint8_t* data, size_t size);
// The whole window program on a simulated board, the input decoded into the
// board, the stored settings and the user's actions; every fan-safety rule
// checked at every tick. Its kept inputs are replayed by fansafety_tests
// (it needs the window program, which the other targets do not).
int FuzzFanSafety(const uint8_t* data, size_t size);

struct FuzzTarget {
    const char* name; // also the folder of its corpus and regressions
    int (*run)(const uint8_t* data, size_t size);
};
inline constexpr FuzzTarget kFuzzTargets[] = {
    {"envparser", FuzzEnvParser},
    {"envparserw", FuzzEnvParserW},
    {"boardprofile", FuzzBoardProfile},
    {"perfdata", FuzzPerfData},
    {"hwstate", FuzzHwState},
};

// Stops the program when an invariant does not hold.
void FuzzCheck(bool holds, const char* what);

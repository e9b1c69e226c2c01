// Runs one case of the fan-safety checker: the whole window program on the
// headless backend over a simulated board built from the case, its clock
// moving the board's clock, the smart workers in step with it, and the
// case's settings, board events and user actions. Every tick (100 ms of
// board time) the rules are checked on the board's registers:
//
//  1. every duty written reaches the register as one of the allowed
//     sources (the mode's computation from the fan's table, full duty, the
//     restart kick, a calibration sweep), and the chip stays in its
//     software-driven mode (an ITE duty above full scale would hand the fan
//     to the chip);
//  2. a fan whose temperature is above its protection limit is at full duty
//     within the protection timer's period plus the temperature interval;
//  3. a standing fan whose mode does not ask for a stop is driven again
//     within the restart timer's period plus the fan interval;
//  4. an uncalibrated fan, or one whose control is off, holds full duty
//     (except while it is being calibrated);
//  5. after exit every present fan is at full duty and the settings no
//     action changed are as they were;
//  6. no smart worker runs for a fan that is not in Smart mode, one
//     fan-duty period after the change.
//
// The rig uses process-wide state (the OS layer, the attached machine, the
// flat library's objects): one case at a time per process.
#pragma once

#include "app/tests/safety/SafetyCase.h"

#include <cstdint>
#include <functional>
#include <string>

namespace fansafety {

constexpr uint32_t kTickMs = 100;

struct Outcome {
    bool ok = true;
    int rule = 0;        // 1-6, the first rule broken; 0 none
    uint32_t tick = 0;   // when
    std::string message; // what
    uint64_t ticks = 0;  // ticks checked
    bool setupFailed = false;
    // What the case exercised: fan ticks under a mode (Simple, Smart,
    // Manual), over a protection limit, standing while they should turn,
    // and calibration runs started.
    uint64_t modeTicks[3] = {0, 0, 0};
    uint64_t hotTicks = 0;
    uint64_t standingTicks = 0;
    int calibrations = 0;
};

Outcome RunCase(const Case& c);

// The smallest case found that still breaks the same rule (by removing
// actions, settings and tables and shortening the run); `budget` runs at
// most.
Case Shrink(const Case& failing, int rule, int budget = 400,
            const std::function<void(const std::string&)>& progress = {});

} // namespace fansafety

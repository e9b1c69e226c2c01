// The guardian process's command line, written by Zaza and read by the
// guardian: three handle values the guardian inherits (Zaza's process, the
// event End_Proc sets once every fan is at full duty, the event the guardian
// sets once its board is open) and the fans to set, for example
//   "1234 1238 1242 1,2,3"
#pragma once

#include "app/board/FanSafety.h"

#include <cstdint>
#include <string>

namespace zaza {

struct GuardianCommand {
    uint32_t parent = 0;
    uint32_t clean = 0;
    uint32_t ready = 0;
    FailsafeFans fans; // fan numbers only: the guardian asks its own library for the full duty
};

std::string FormatGuardianCommand(const GuardianCommand& command);
// False for anything but three non-zero handle values and a list of one to
// kFanSlots distinct fan numbers between 1 and kFanSlots.
bool ParseGuardianCommand(const std::string& arguments, GuardianCommand& command);
// A process's command line without the program's path (quoted or not).
std::string GuardianArguments(const std::string& commandLine);

} // namespace zaza

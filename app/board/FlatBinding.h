// Zaza's binding to the flat function library QuarnA. Nothing is loaded at
// start: each function is looked up by its name at its first call (on
// Windows the module "QuarnA" through the search path, which start-up has
// extended by then; natively the flat library linked into the program) and
// kept for the rest of the run. A function that cannot be bound is fatal:
// the fatal handler is told, and the call returns its failure value (0, -1
// or -1.0) while the program ends.
//
// The application calls the library only through the functions of
// zaza::quarn, which carry the library's own names and signatures.
#pragma once

#include "environment/FanStepTable.h"

#include <cstdint>
#include <string>

// The flat functions the application calls, by name.
#define ZAZA_FLAT_FUNCTIONS(X)                                                                     \
    X(veLibInfoIsDriverReady)                                                                      \
    X(veLibInfoGetLibVersion)                                                                      \
    X(veMbInfoGetMotherboardModelName)                                                             \
    X(veMbInfoGetMotherboardModelVersion)                                                          \
    X(veMbInfoGetMotherboardModelDate)                                                             \
    X(veMbInfoGetFanHwMonitorChip)                                                                 \
    X(veHwMonGetFanSpeed)                                                                          \
    X(veHwMonGetFanSpeeds)                                                                         \
    X(veHwMonGetTemperatureC)                                                                      \
    X(veHwMonGetVoltage)                                                                           \
    X(veHwMonIsFanControllable)                                                                    \
    X(veHwMonSetFanSpeed)                                                                          \
    X(veHwMonFanSmartModeEnter)                                                                    \
    X(veHwMonFanSmartModeExit)                                                                     \
    X(veHwMonGetMaxDuty)                                                                           \
    X(veHwMonRestoreFanModes)                                                                      \
    X(veCpuGetCpuRealSpeed)                                                                        \
    X(veCpuGetCpuString)                                                                           \
    X(veCpuGetCpuCodeName)                                                                         \
    X(veCpuGetCpuD4Voltage)                                                                        \
    X(veOsInfoGetLoginUser)                                                                        \
    X(veOsInfoGetPlatformStr)                                                                      \
    X(veOsInfoGetPlatformVerStr)

namespace zaza {
namespace quarn {

// Library
int16_t veLibInfoIsDriverReady();
int32_t veLibInfoGetLibVersion(char* buffer, int32_t length);

// Board identity and the fan chip's code (0x10000 to 0x10006, -1 none)
int32_t veMbInfoGetMotherboardModelName(char* buffer, int32_t length);
int32_t veMbInfoGetMotherboardModelVersion(char* buffer, int32_t length);
int32_t veMbInfoGetMotherboardModelDate(char* buffer, int32_t length);
int32_t veMbInfoGetFanHwMonitorChip();

// Readings and fans; indexes are 1-based, label buffers hold at least 20
// characters.
int32_t veHwMonGetFanSpeed(int16_t fan, char* label);
// count readings of a fan in a row within one hold of the bus; count, or 0
// when refused.
int32_t veHwMonGetFanSpeeds(int16_t fan, int32_t* speeds, int32_t count);
double veHwMonGetTemperatureC(int16_t index, char* label);
double veHwMonGetVoltage(int16_t index, char* label);
int16_t veHwMonIsFanControllable(int16_t fan);
int16_t veHwMonSetFanSpeed(int16_t fan, int16_t duty);
int16_t veHwMonFanSmartModeEnter(int16_t fan, int16_t temperature, double minimum, double maximum,
                                 int16_t level, const _FANSTEPTABLE_* table, int16_t initialStep,
                                 int16_t interval);
// Ends a fan's smart worker (its fan left at the top step); 0 when none ran.
int16_t veHwMonFanSmartModeExit(int16_t fan);
// The fan chip's full duty (0 without a chip).
int16_t veHwMonGetMaxDuty();
// Every fan back in the board record's start-up mode; 1 when done.
int16_t veHwMonRestoreFanModes();

// Processor
double veCpuGetCpuRealSpeed();
int32_t veCpuGetCpuString(char* buffer, int32_t length);
int32_t veCpuGetCpuCodeName(char* buffer, int32_t length);
double veCpuGetCpuD4Voltage();

// Operating system
int32_t veOsInfoGetLoginUser(char* buffer, int32_t length);
int32_t veOsInfoGetPlatformStr(char* buffer, int32_t length);
int32_t veOsInfoGetPlatformVerStr(char* buffer, int32_t length);

// --- Binding --------------------------------------------------------------

using FlatProc = void (*)();

// Where the functions come from. The platform's own resolver loads "QuarnA"
// (Windows) or looks in the linked library (native); tests put in one that
// lacks a function.
class IFlatResolver {
public:
    virtual ~IFlatResolver() = default;
    // The function's address, or nullptr with why set.
    virtual FlatProc Resolve(const char* name, std::string& why) = 0;
};

IFlatResolver& PlatformResolver();
// nullptr restores the platform's resolver. Bindings made so far are
// forgotten either way.
void SetResolver(IFlatResolver* resolver);

// Told once per failed binding: the function's name and why it failed. The
// default handler shows the failure in a message box and ends the process;
// the application installs its own, which ends it through its shutdown path.
using FatalHandler = void (*)(const char* function, const std::string& why);
void SetFatalHandler(FatalHandler handler);
// The text shown for a binding that failed.
std::string BindingFailureText(const char* function, const std::string& why);

// Forgets every binding, so that each function is looked up again at its
// next call.
void ResetBindings();
// True when the function has been bound (it has been called).
bool IsBound(const char* function);
// Binds the function now, so that its calls need no look-up later (a path
// that must not load anything); false (and the fatal handler told) when it
// cannot be bound or has no such name.
bool Bind(const char* function);
// Every name the application binds.
const char* const* FunctionNames(int& count);

} // namespace quarn
} // namespace zaza

#include "app/board/FlatBinding.h"

#include "flat/QuarnA.h"
#include "os/Os.h"

#include <cstdlib>
#include <cstring>

namespace zaza {
namespace quarn {

namespace {

enum FunctionId {
#define ZAZA_FLAT_ID(name) k_##name,
    ZAZA_FLAT_FUNCTIONS(ZAZA_FLAT_ID)
#undef ZAZA_FLAT_ID
        kFunctionCount
};

const char* const kNames[] = {
#define ZAZA_FLAT_NAME(name) #name,
    ZAZA_FLAT_FUNCTIONS(ZAZA_FLAT_NAME)
#undef ZAZA_FLAT_NAME
};
static_assert(sizeof kNames / sizeof kNames[0] == kFunctionCount, "one name per function");

// Only the window thread calls the library, so the table needs no lock.
FlatProc g_bound[kFunctionCount] = {};
IFlatResolver* g_resolver = nullptr;

void DefaultFatal(const char* function, const std::string& why) {
    os::Os().ShowMessage(BindingFailureText(function, why), "Tranqo V5");
    std::exit(1);
}

FatalHandler g_fatal = DefaultFatal;

IFlatResolver& Resolver() {
    return g_resolver ? *g_resolver : PlatformResolver();
}

// The bound address of a function, looked up at its first call; nullptr
// after the fatal handler was told.
FlatProc Bound(FunctionId id) {
    if (g_bound[id]) return g_bound[id];
    std::string why;
    FlatProc p = Resolver().Resolve(kNames[id], why);
    if (!p) {
        g_fatal(kNames[id], why.empty() ? std::string("not found") : why);
        return nullptr;
    }
    g_bound[id] = p;
    return p;
}

// The function of the given name at its own type (the library's prototype).
#define ZAZA_BOUND(name) reinterpret_cast<decltype(&::name)>(Bound(k_##name))

} // namespace

void SetResolver(IFlatResolver* resolver) {
    g_resolver = resolver;
    ResetBindings();
}

void SetFatalHandler(FatalHandler handler) {
    g_fatal = handler ? handler : DefaultFatal;
}

std::string BindingFailureText(const char* function, const std::string& why) {
    return std::string("Library Files is corrupted and cannot be initialized correctly.\r\n") +
           "QuarnA: " + function + ": " + why;
}

void ResetBindings() {
    for (FlatProc& p : g_bound)
        p = nullptr;
}

bool IsBound(const char* function) {
    for (int i = 0; i < kFunctionCount; ++i)
        if (std::strcmp(kNames[i], function) == 0) return g_bound[i] != nullptr;
    return false;
}

bool Bind(const char* function) {
    for (int i = 0; i < kFunctionCount; ++i)
        if (std::strcmp(kNames[i], function) == 0)
            return Bound(static_cast<FunctionId>(i)) != nullptr;
    return false;
}

const char* const* FunctionNames(int& count) {
    count = kFunctionCount;
    return kNames;
}

// --- The functions ----------------------------------------------------------

int16_t veLibInfoIsDriverReady() {
    auto f = ZAZA_BOUND(veLibInfoIsDriverReady);
    return f ? f() : 0;
}

int32_t veLibInfoGetLibVersion(char* buffer, int32_t length) {
    auto f = ZAZA_BOUND(veLibInfoGetLibVersion);
    return f ? f(buffer, length) : 0;
}

int32_t veMbInfoGetMotherboardModelName(char* buffer, int32_t length) {
    auto f = ZAZA_BOUND(veMbInfoGetMotherboardModelName);
    return f ? f(buffer, length) : 0;
}

int32_t veMbInfoGetMotherboardModelVersion(char* buffer, int32_t length) {
    auto f = ZAZA_BOUND(veMbInfoGetMotherboardModelVersion);
    return f ? f(buffer, length) : 0;
}

int32_t veMbInfoGetMotherboardModelDate(char* buffer, int32_t length) {
    auto f = ZAZA_BOUND(veMbInfoGetMotherboardModelDate);
    return f ? f(buffer, length) : 0;
}

int32_t veMbInfoGetFanHwMonitorChip() {
    auto f = ZAZA_BOUND(veMbInfoGetFanHwMonitorChip);
    return f ? f() : -1;
}

int32_t veHwMonGetFanSpeed(int16_t fan, char* label) {
    auto f = ZAZA_BOUND(veHwMonGetFanSpeed);
    return f ? f(fan, label) : -1;
}

int32_t veHwMonGetFanSpeeds(int16_t fan, int32_t* speeds, int32_t count) {
    auto f = ZAZA_BOUND(veHwMonGetFanSpeeds);
    return f ? f(fan, speeds, count) : 0;
}

double veHwMonGetTemperatureC(int16_t index, char* label) {
    auto f = ZAZA_BOUND(veHwMonGetTemperatureC);
    return f ? f(index, label) : -1.0;
}

double veHwMonGetVoltage(int16_t index, char* label) {
    auto f = ZAZA_BOUND(veHwMonGetVoltage);
    return f ? f(index, label) : -1.0;
}

int16_t veHwMonIsFanControllable(int16_t fan) {
    auto f = ZAZA_BOUND(veHwMonIsFanControllable);
    return f ? f(fan) : 0;
}

int16_t veHwMonSetFanSpeed(int16_t fan, int16_t duty) {
    auto f = ZAZA_BOUND(veHwMonSetFanSpeed);
    return f ? f(fan, duty) : 0;
}

int16_t veHwMonFanSmartModeEnter(int16_t fan, int16_t temperature, double minimum, double maximum,
                                 int16_t level, const _FANSTEPTABLE_* table, int16_t initialStep,
                                 int16_t interval) {
    auto f = ZAZA_BOUND(veHwMonFanSmartModeEnter);
    return f ? f(fan, temperature, minimum, maximum, level, table, initialStep, interval) : 0;
}

int16_t veHwMonFanSmartModeExit(int16_t fan) {
    auto f = ZAZA_BOUND(veHwMonFanSmartModeExit);
    return f ? f(fan) : 0;
}

int16_t veHwMonGetMaxDuty() {
    auto f = ZAZA_BOUND(veHwMonGetMaxDuty);
    return f ? f() : 0;
}

int16_t veHwMonRestoreFanModes() {
    auto f = ZAZA_BOUND(veHwMonRestoreFanModes);
    return f ? f() : 0;
}

double veCpuGetCpuRealSpeed() {
    auto f = ZAZA_BOUND(veCpuGetCpuRealSpeed);
    return f ? f() : 0.0;
}

int32_t veCpuGetCpuString(char* buffer, int32_t length) {
    auto f = ZAZA_BOUND(veCpuGetCpuString);
    return f ? f(buffer, length) : 0;
}

int32_t veCpuGetCpuCodeName(char* buffer, int32_t length) {
    auto f = ZAZA_BOUND(veCpuGetCpuCodeName);
    return f ? f(buffer, length) : 0;
}

double veCpuGetCpuD4Voltage() {
    auto f = ZAZA_BOUND(veCpuGetCpuD4Voltage);
    return f ? f() : -1.0;
}

int32_t veOsInfoGetLoginUser(char* buffer, int32_t length) {
    auto f = ZAZA_BOUND(veOsInfoGetLoginUser);
    return f ? f(buffer, length) : 0;
}

int32_t veOsInfoGetPlatformStr(char* buffer, int32_t length) {
    auto f = ZAZA_BOUND(veOsInfoGetPlatformStr);
    return f ? f(buffer, length) : 0;
}

int32_t veOsInfoGetPlatformVerStr(char* buffer, int32_t length) {
    auto f = ZAZA_BOUND(veOsInfoGetPlatformVerStr);
    return f ? f(buffer, length) : 0;
}

} // namespace quarn
} // namespace zaza

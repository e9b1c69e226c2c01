#include "flat/QuarnA.h"

#include "environment/COSInformation.h"
#include "environment/CVeltoMotherboard.h"
#include "flat/FlatObjects.h"
#include "hwaccess/Hal.h"
#include "platform/CCpu.h"
#include "platform/CSmBus.h"

#include <cstring>
#include <mutex>

namespace flat {

namespace {
std::mutex g_mutex;
Objects g_objects{nullptr, nullptr, nullptr, nullptr};
} // namespace

Objects& Get() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_objects.motherboard) {
        g_objects.motherboard = new CVeltoMotherboard();
        g_objects.cpu = new CCpu();
        g_objects.os = new COSInformation();
        g_objects.smbus = new CSmBus();
    }
    return g_objects;
}

void Reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    delete g_objects.smbus;
    delete g_objects.os;
    delete g_objects.cpu;
    delete g_objects.motherboard;
    g_objects = Objects{nullptr, nullptr, nullptr, nullptr};
}

void ReleaseAtUnload() {
    std::lock_guard<std::mutex> lock(g_mutex);
    delete g_objects.smbus;
    delete g_objects.os;
    delete g_objects.cpu;
    CVeltoMotherboard::ReleaseWithoutWaiting(g_objects.motherboard);
    g_objects = Objects{nullptr, nullptr, nullptr, nullptr};
}

void AtProcessEnd() {
    // No lock: a thread the system has ended may have held it.
    if (CVeltoMotherboard* board = g_objects.motherboard) board->TopStepsAtProcessEnd();
}

int CopyText(const char* text, char* buffer, int length) {
    if (!text || !buffer || length <= 0) return 0;
    const size_t n = std::strlen(text);
    if (n + 1 > static_cast<size_t>(length)) return 0;
    std::memcpy(buffer, text, n + 1);
    return 1;
}

} // namespace flat

namespace {

CVeltoMotherboard& Board() {
    return *flat::Get().motherboard;
}
CCpu& Cpu() {
    return *flat::Get().cpu;
}
COSInformation& OsInfo() {
    return *flat::Get().os;
}

constexpr const char* kLibVersion = "Tranqo V5 libraries 5.0.1";

// Text getters of the objects write a NUL-terminated text of at most size
// characters; a negative or zero length is refused before they run.
template <class F> int32_t Text(char* buffer, int32_t length, F get) {
    if (!buffer || length <= 0) return 0;
    return get(buffer, static_cast<int>(length)) ? 1 : 0;
}

} // namespace

extern "C" {

int16_t QUARN_STDCALL veLibInfoIsDriverReady() {
    return static_cast<int16_t>(IsDriverReady());
}

int32_t QUARN_STDCALL veLibInfoGetLibVersion(char* buffer, int32_t length) {
    return flat::CopyText(kLibVersion, buffer, length);
}

int32_t QUARN_STDCALL veMbInfoGetMotherboardModelName(char* buffer, int32_t length) {
    return Text(buffer, length, CVeltoMotherboard::GetModelName);
}

int32_t QUARN_STDCALL veMbInfoGetMotherboardModelVersion(char* buffer, int32_t length) {
    return Text(buffer, length, CVeltoMotherboard::GetModelVersion);
}

int32_t QUARN_STDCALL veMbInfoGetMotherboardModelDate(char* buffer, int32_t length) {
    return Text(buffer, length, CVeltoMotherboard::GetModelDate);
}

int32_t QUARN_STDCALL veMbInfoIsVeltoModel() {
    return CVeltoMotherboard::IsVeltoModel();
}

int32_t QUARN_STDCALL veMbInfoGetFanHwMonitorChip() {
    return Board().GetFanHwMonitorChip();
}

int32_t QUARN_STDCALL veMbInfoGetTemperatureHwMonitorChip() {
    return Board().GetTemperatureHwMonitorChip();
}

int32_t QUARN_STDCALL veMbInfoGetVoltageHwMonitorChip() {
    return Board().GetVoltageHwMonitorChip();
}

int32_t QUARN_STDCALL veHwMonGetFanSpeed(int16_t fan, char* label) {
    return Board().GetFanSpeed(fan, label);
}

int32_t QUARN_STDCALL veHwMonGetFanSpeeds(int16_t fan, int32_t* speeds, int32_t count) {
    static_assert(sizeof(int32_t) == sizeof(int), "readings are stored as int");
    return Board().GetFanSpeeds(fan, reinterpret_cast<int*>(speeds), count);
}

double QUARN_STDCALL veHwMonGetTemperatureC(int16_t index, char* label) {
    return Board().GetTemperatureC(index, label);
}

double QUARN_STDCALL veHwMonGetTemperatureF(int16_t index, char* label) {
    return Board().GetTemperatureF(index, label);
}

double QUARN_STDCALL veHwMonGetVoltage(int16_t index, char* label) {
    return Board().GetVoltage(index, label);
}

int16_t QUARN_STDCALL veHwMonIsFanControllable(int16_t fan) {
    return static_cast<int16_t>(Board().IsFanControllable(fan));
}

int16_t QUARN_STDCALL veHwMonIsFanControllableIni(int16_t fan) {
    return static_cast<int16_t>(Board().IsFanControllableIni(fan));
}

int16_t QUARN_STDCALL veHwMonSetFanSpeed(int16_t fan, int16_t duty) {
    return static_cast<int16_t>(Board().SetFanSpeed(fan, duty));
}

int16_t QUARN_STDCALL veHwMonGetMaxDuty() {
    return static_cast<int16_t>(Board().MaxDuty());
}

int32_t QUARN_STDCALL veHwMonGetFanMode(int16_t fan) {
    return Board().GetFanMode(fan);
}

int16_t QUARN_STDCALL veHwMonSetFanMode(int16_t fan, int32_t mode) {
    return static_cast<int16_t>(Board().SetFanMode(fan, mode));
}

int16_t QUARN_STDCALL veHwMonRestoreFanModes() {
    return static_cast<int16_t>(Board().RestoreFanModes());
}

int16_t QUARN_STDCALL veHwMonFanSmartModeEnter(int16_t fan, int16_t temperature, double minimum,
                                               double maximum, int16_t level,
                                               const _FANSTEPTABLE_* table, int16_t initialStep,
                                               int16_t interval) {
    if (!table) return 0;
    return static_cast<int16_t>(Board().FanSmartModeEnter(fan, temperature, minimum, maximum, level,
                                                          table, initialStep, interval));
}

int16_t QUARN_STDCALL veHwMonFanSmartModeExit(int16_t fan) {
    return static_cast<int16_t>(Board().FanSmartModeExit(fan));
}

double QUARN_STDCALL veCpuGetCpuRealSpeed() {
    return CCpu::GetCpuSpeedEx();
}

int32_t QUARN_STDCALL veCpuGetCpuString(char* buffer, int32_t length) {
    return Text(buffer, length, [](char* b, int n) { return Cpu().GetCpuString(b, n); });
}

int32_t QUARN_STDCALL veCpuGetCpuCodeName(char* buffer, int32_t length) {
    return Text(buffer, length, [](char* b, int n) { return Cpu().GetCpuCodeName(b, n); });
}

int32_t QUARN_STDCALL veCpuGetCpuBrandName(char* buffer, int32_t length) {
    return Text(buffer, length, [](char* b, int n) { return Cpu().GetCpuBrandName(b, n); });
}

double QUARN_STDCALL veCpuGetCpuD4Voltage() {
    return Board().GetCpuD4Voltage();
}

int32_t QUARN_STDCALL veCpuGetCpuUsage() {
    return CCpu::GetCpuUsage();
}

int32_t QUARN_STDCALL veOsInfoGetLoginUser(char* buffer, int32_t length) {
    return Text(buffer, length, [](char* b, int n) { return OsInfo().LoginUser(b, n); });
}

int32_t QUARN_STDCALL veOsInfoGetPlatformStr(char* buffer, int32_t length) {
    return Text(buffer, length, [](char* b, int n) {
        return OsInfo().GetPlatformStr(b, n, COSInformation::kUnknown);
    });
}

int32_t QUARN_STDCALL veOsInfoGetPlatformVerStr(char* buffer, int32_t length) {
    return Text(buffer, length, [](char* b, int n) { return OsInfo().GetPlatformVerStr(b, n); });
}

int32_t QUARN_STDCALL veOsInfoGetLanguageStr(char* buffer, int32_t length) {
    return Text(buffer, length, [](char* b, int n) { return OsInfo().GetLanguageStr(b, n, 0); });
}

int16_t QUARN_STDCALL veOsInfoIsNT() {
    return static_cast<int16_t>(COSInformation::IsNT());
}

int32_t QUARN_STDCALL veChipsetGetVendor() {
    return Board().GetChipsetVendor();
}

int32_t QUARN_STDCALL veChipsetGetSBType() {
    return Board().GetChipsetSBType();
}

int32_t QUARN_STDCALL veChipsetGetIDString(char* buffer, int32_t length) {
    char name[CChipset::kNameSize] = {};
    if (!Board().Chipset().GetIDString(name)) return 0;
    return flat::CopyText(name, buffer, length);
}

int32_t QUARN_STDCALL veChipsetGetGpioBaseAddr() {
    return Board().GetGpioBaseAddr();
}

int32_t QUARN_STDCALL veChipsetGetAcpiBaseAddr() {
    return Board().GetAcpiBaseAddr();
}

int32_t QUARN_STDCALL veChipsetGetSmbusBaseAddr(int16_t bank) {
    return bank == 1 ? Board().GetSmbusBank1BaseAddr() : Board().GetSmbusBank2BaseAddr();
}

int16_t QUARN_STDCALL veSmBusReadByte(uint8_t address, uint8_t command, uint8_t* value) {
    if (!value) return 0;
    return static_cast<int16_t>(flat::Get().smbus->ByteRead(address, command, value, 1));
}

int16_t QUARN_STDCALL veSmBusWriteByte(uint8_t address, uint8_t command, uint8_t value) {
    return static_cast<int16_t>(flat::Get().smbus->ByteWrite(address, command, value, 1));
}

int16_t QUARN_STDCALL vePciReadConfigDword(uint8_t bus, uint8_t device, uint8_t function,
                                           uint8_t reg, uint32_t* value) {
    if (!value) return 0;
    return static_cast<int16_t>(HalGetPciConfigurationValDword(value, device, function, reg, bus));
}

int16_t QUARN_STDCALL vePciWriteConfigDword(uint8_t bus, uint8_t device, uint8_t function,
                                            uint8_t reg, uint32_t value) {
    return static_cast<int16_t>(HalSetPciConfigurationValDword(value, device, function, reg, bus));
}

} // extern "C"

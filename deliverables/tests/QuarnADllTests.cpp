// Loads QuarnA by its module name, as the window program does, binds every
// flat function by its plain name and calls them on a simulated board.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

template <class F> F Bind(HMODULE dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

TEST(QuarnADll, EveryFlatFunctionBindsByNameAndAnswers) {
    ASSERT_TRUE(SetEnvironmentVariableA("QUARN_SIM_BOARD", "default"));
    HMODULE dll = LoadLibraryA("QuarnA");
    ASSERT_NE(dll, nullptr) << "error " << GetLastError();
    const char* const names[] = {
        "veLibInfoIsDriverReady", "veLibInfoGetLibVersion", "veMbInfoGetMotherboardModelName",
        "veMbInfoGetMotherboardModelVersion", "veMbInfoGetMotherboardModelDate",
        "veMbInfoIsVeltoModel", "veMbInfoGetFanHwMonitorChip",
        "veMbInfoGetTemperatureHwMonitorChip", "veMbInfoGetVoltageHwMonitorChip",
        "veHwMonGetFanSpeed", "veHwMonGetTemperatureC", "veHwMonGetTemperatureF",
        "veHwMonGetVoltage", "veHwMonIsFanControllable", "veHwMonIsFanControllableIni",
        "veHwMonSetFanSpeed", "veHwMonGetMaxDuty", "veHwMonGetFanMode", "veHwMonSetFanMode",
        "veHwMonRestoreFanModes",
        "veHwMonFanSmartModeEnter", "veHwMonFanSmartModeExit", "veCpuGetCpuRealSpeed",
        "veCpuGetCpuString", "veCpuGetCpuCodeName", "veCpuGetCpuBrandName",
        "veCpuGetCpuD4Voltage", "veCpuGetCpuUsage", "veOsInfoGetLoginUser",
        "veOsInfoGetPlatformStr", "veOsInfoGetPlatformVerStr", "veOsInfoGetLanguageStr",
        "veOsInfoIsNT", "veChipsetGetVendor", "veChipsetGetSBType", "veChipsetGetIDString",
        "veChipsetGetGpioBaseAddr", "veChipsetGetAcpiBaseAddr", "veChipsetGetSmbusBaseAddr",
        "veSmBusReadByte", "veSmBusWriteByte", "vePciReadConfigDword", "vePciWriteConfigDword",
    };
    for (const char* name : names)
        EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;

    auto ready = Bind<int16_t(__stdcall*)()>(dll, "veLibInfoIsDriverReady");
    auto model = Bind<int32_t(__stdcall*)(char*, int32_t)>(dll, "veMbInfoGetMotherboardModelName");
    auto chip = Bind<int32_t(__stdcall*)()>(dll, "veMbInfoGetFanHwMonitorChip");
    auto fan = Bind<int32_t(__stdcall*)(int16_t, char*)>(dll, "veHwMonGetFanSpeed");
    auto temp = Bind<double(__stdcall*)(int16_t, char*)>(dll, "veHwMonGetTemperatureC");
    auto setFan = Bind<int16_t(__stdcall*)(int16_t, int16_t)>(dll, "veHwMonSetFanSpeed");
    auto platform = Bind<int32_t(__stdcall*)(char*, int32_t)>(dll, "veOsInfoGetPlatformStr");
    ASSERT_TRUE(ready && model && chip && fan && temp && setFan && platform);

    EXPECT_EQ(ready(), 1);
    char buf[100] = {};
    ASSERT_EQ(model(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "865PE-NEO");
    EXPECT_EQ(chip(), 0x10003) << "the database beside QuarnA.dll was read";
    char label[20] = {};
    EXPECT_GT(fan(1, label), 1000);
    EXPECT_STREQ(label, "CPUFan");
    const double c = temp(1, label);
    EXPECT_GT(c, 20.0);
    EXPECT_LT(c, 80.0);
    EXPECT_EQ(setFan(1, 255), 1);
    EXPECT_EQ(setFan(1, 256), 1) << "above full scale is full scale";
    EXPECT_EQ(setFan(1, -1), 0);
    std::memset(buf, 0, sizeof buf);
    ASSERT_EQ(platform(buf, sizeof buf), 1);
    EXPECT_NE(std::string(buf).find("Windows"), std::string::npos) << buf;
    FreeLibrary(dll);
}

} // namespace

// Loads QuarnA by its module name, as a program written against the flat
// functions would, binds every function by its plain name and calls each
// through its standard-call prototype on a simulated board. Every call goes
// through a small thunk that notes the stack pointer before and after: a
// standard-call function removes exactly its own arguments, so a function
// exported with another convention or another argument list shows up as a
// stack that is off by the difference.
#include "environment/FanStepTable.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// QuarnStackCall(function, words, count, popped): pushes count 32-bit words
// (words[0] ends up nearest the return address, as the first argument),
// calls the function and stores in *popped how many bytes of arguments the
// function removed. The stack is then put back whatever the function did.
// The function's result is left where it put it (EAX:EDX or ST0), so the
// same code serves as an integer and as a floating-point call.
asm(R"(
    .text
    .globl _QuarnStackCallInt
    .globl _QuarnStackCallReal
_QuarnStackCallInt:
_QuarnStackCallReal:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl %esp, %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    leal (%esi,%ecx,4), %eax
1:
    testl %ecx, %ecx
    jz 2f
    subl $4, %eax
    pushl (%eax)
    decl %ecx
    jmp 1b
2:
    movl %esp, %ebx
    call *8(%ebp)
    movl %esp, %esi
    subl %ebx, %esi
    movl 20(%ebp), %ecx
    movl %esi, (%ecx)
    movl %edi, %esp
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    ret
)");

extern "C" int64_t QuarnStackCallInt(void* function, const uint32_t* words, uint32_t count,
                                     int32_t* popped);
extern "C" double QuarnStackCallReal(void* function, const uint32_t* words, uint32_t count,
                                     int32_t* popped);

namespace {

// The arguments of one call, each as the caller puts it on the stack: every
// integer and pointer in 32 bits, a double in two.
struct Args {
    std::vector<uint32_t> words;
    Args& I16(int16_t v) {
        words.push_back(static_cast<uint32_t>(static_cast<int32_t>(v)));
        return *this;
    }
    Args& I32(int32_t v) {
        words.push_back(static_cast<uint32_t>(v));
        return *this;
    }
    Args& U8(uint8_t v) {
        words.push_back(v);
        return *this;
    }
    Args& Ptr(const void* p) {
        words.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)));
        return *this;
    }
    Args& F64(double v) {
        uint32_t half[2];
        std::memcpy(half, &v, sizeof v);
        words.push_back(half[0]);
        words.push_back(half[1]);
        return *this;
    }
};

class QuarnADll : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetEnvironmentVariableA("QUARN_SIM_BOARD", "default");
        dll_ = LoadLibraryA("QuarnA");
    }
    // QuarnEnvA and QuarnHwA may stay loaded a few seconds more, while a
    // thread of theirs leaves (the log delivery's idle time); the suites
    // after this one load QuarnHwA again meanwhile, as any program may.
    // That the libraries then go by themselves is the unload client's case.
    static void TearDownTestSuite() {
        if (dll_ != nullptr) FreeLibrary(dll_);
        dll_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(dll_, nullptr) << "QuarnA: error " << GetLastError(); }

    static void* Function(const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(dll_, name));
    }

    // Calls a function by name with its standard-call arguments and checks
    // that it removed exactly those from the stack.
    static int64_t Int(const char* name, const Args& args = Args()) {
        void* f = Function(name);
        EXPECT_NE(f, nullptr) << name;
        if (f == nullptr) return INT64_MIN;
        int32_t popped = -1;
        const int64_t r = QuarnStackCallInt(f, args.words.data(),
                                            static_cast<uint32_t>(args.words.size()), &popped);
        EXPECT_EQ(popped, static_cast<int32_t>(4 * args.words.size()))
            << name << ": the stack is off after the call";
        return r;
    }
    static int32_t I32(const char* name, const Args& args = Args()) {
        return static_cast<int32_t>(Int(name, args));
    }
    // A 16-bit result is the low half of EAX.
    static int16_t I16(const char* name, const Args& args = Args()) {
        return static_cast<int16_t>(Int(name, args));
    }
    static double Real(const char* name, const Args& args = Args()) {
        void* f = Function(name);
        EXPECT_NE(f, nullptr) << name;
        if (f == nullptr) return -1e300;
        int32_t popped = -1;
        const double r = QuarnStackCallReal(f, args.words.data(),
                                            static_cast<uint32_t>(args.words.size()), &popped);
        EXPECT_EQ(popped, static_cast<int32_t>(4 * args.words.size()))
            << name << ": the stack is off after the call";
        return r;
    }

    static HMODULE dll_;
};
HMODULE QuarnADll::dll_ = nullptr;

const char* const kFlatFunctions[] = {
    "veLibInfoIsDriverReady",
    "veLibInfoGetLibVersion",
    "veMbInfoGetMotherboardModelName",
    "veMbInfoGetMotherboardModelVersion",
    "veMbInfoGetMotherboardModelDate",
    "veMbInfoIsVeltoModel",
    "veMbInfoGetFanHwMonitorChip",
    "veMbInfoGetTemperatureHwMonitorChip",
    "veMbInfoGetVoltageHwMonitorChip",
    "veHwMonGetFanSpeed",
    "veHwMonGetFanSpeeds",
    "veHwMonGetTemperatureC",
    "veHwMonGetTemperatureF",
    "veHwMonGetVoltage",
    "veHwMonIsFanControllable",
    "veHwMonIsFanControllableIni",
    "veHwMonSetFanSpeed",
    "veHwMonGetMaxDuty",
    "veHwMonGetFanMode",
    "veHwMonSetFanMode",
    "veHwMonRestoreFanModes",
    "veHwMonFanSmartModeEnter",
    "veHwMonFanSmartModeExit",
    "veCpuGetCpuRealSpeed",
    "veCpuGetCpuString",
    "veCpuGetCpuCodeName",
    "veCpuGetCpuBrandName",
    "veCpuGetCpuD4Voltage",
    "veCpuGetCpuUsage",
    "veOsInfoGetLoginUser",
    "veOsInfoGetPlatformStr",
    "veOsInfoGetPlatformVerStr",
    "veOsInfoGetLanguageStr",
    "veOsInfoIsNT",
    "veChipsetGetVendor",
    "veChipsetGetSBType",
    "veChipsetGetIDString",
    "veChipsetGetGpioBaseAddr",
    "veChipsetGetAcpiBaseAddr",
    "veChipsetGetSmbusBaseAddr",
    "veSmBusReadByte",
    "veSmBusWriteByte",
    "vePciReadConfigDword",
    "vePciWriteConfigDword",
};
static_assert(sizeof kFlatFunctions / sizeof kFlatFunctions[0] == 44, "44 flat functions");

// The check itself: a C-convention function leaves its arguments to the
// caller, which the thunk sees as nothing removed.
TEST(StackCheck, SeesAFunctionThatLeavesItsArguments) {
    HMODULE crt = GetModuleHandleA("msvcrt");
    ASSERT_NE(crt, nullptr);
    void* labs = reinterpret_cast<void*>(GetProcAddress(crt, "labs"));
    ASSERT_NE(labs, nullptr);
    const uint32_t words[] = {static_cast<uint32_t>(-42)};
    int32_t popped = -1;
    EXPECT_EQ(static_cast<int32_t>(QuarnStackCallInt(labs, words, 1, &popped)), 42);
    EXPECT_EQ(popped, 0);
    void* tick = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "Sleep"));
    ASSERT_NE(tick, nullptr);
    const uint32_t zero[] = {0};
    QuarnStackCallInt(tick, zero, 1, &popped);
    EXPECT_EQ(popped, 4) << "a standard-call function removes its argument";
}

TEST_F(QuarnADll, EveryFunctionBindsByItsPlainName) {
    for (const char* name : kFlatFunctions)
        EXPECT_NE(Function(name), nullptr) << name;
    EXPECT_EQ(Function("_veLibInfoIsDriverReady@0"), nullptr) << "no decorated names";
}

// The functions that fill a caller's buffer: the whole text when it fits with
// its NUL, else 0 and no text in the buffer (untouched, or cleared as the
// board's texts are) and nothing written beyond the length given.
TEST_F(QuarnADll, TextFunctionsFillOnlyBuffersTheyFit) {
    const char* const texts[] = {
        "veLibInfoGetLibVersion",
        "veMbInfoGetMotherboardModelName",
        "veMbInfoGetMotherboardModelVersion",
        "veMbInfoGetMotherboardModelDate",
        "veCpuGetCpuString",
        "veCpuGetCpuCodeName",
        "veCpuGetCpuBrandName",
        "veOsInfoGetLoginUser",
        "veOsInfoGetPlatformStr",
        "veOsInfoGetPlatformVerStr",
        "veOsInfoGetLanguageStr",
        "veChipsetGetIDString",
    };
    for (const char* name : texts) {
        char buf[100] = {};
        ASSERT_EQ(I32(name, Args().Ptr(buf).I32(sizeof buf)), 1) << name;
        const size_t n = std::strlen(buf);
        EXPECT_GT(n, 0u) << name;
        ASSERT_LT(n, sizeof buf) << name;

        // Exactly its length and the NUL fits; one less does not.
        char exact[100];
        std::memset(exact, '#', sizeof exact);
        EXPECT_EQ(I32(name, Args().Ptr(exact).I32(static_cast<int32_t>(n + 1))), 1) << name;
        EXPECT_STREQ(exact, buf) << name;
        // A shorter buffer gets no part of the text: the call refuses (a CPU
        // string may instead give its shorter vendor-and-type form, whole).
        struct {
            const char* what;
            int32_t length;
        } const tooShort[] = {{"short", static_cast<int32_t>(n)},
                              {"one", 1},
                              {"zero", 0},
                              {"negative", -1},
                              {"most negative", INT32_MIN}};
        for (const auto& r : tooShort) {
            char kept[100];
            std::memset(kept, '#', sizeof kept);
            const int32_t result = I32(name, Args().Ptr(kept).I32(r.length));
            const size_t from = r.length > 0 ? static_cast<size_t>(r.length) : 0;
            for (size_t k = from; k < sizeof kept; ++k) {
                ASSERT_EQ(kept[k], '#') << name << ": " << r.what << ": written at " << k;
            }
            if (r.length <= 0) {
                EXPECT_EQ(result, 0) << name << ": " << r.what;
            }
            if (result == 1) {
                EXPECT_LT(strnlen(kept, sizeof kept), from) << name << ": " << r.what;
                EXPECT_NE(std::string(kept, strnlen(kept, sizeof kept)), std::string(buf))
                    << name << ": " << r.what;
            } else {
                EXPECT_EQ(result, 0) << name << ": " << r.what;
                EXPECT_TRUE(kept[0] == '#' || kept[0] == 0) << name << ": " << r.what << ": text";
            }
        }
        EXPECT_EQ(I32(name, Args().Ptr(nullptr).I32(sizeof buf)), 0) << name << ": null buffer";
    }
}

TEST_F(QuarnADll, BoardIdentityAndChips) {
    EXPECT_EQ(I16("veLibInfoIsDriverReady"), 1);
    char buf[100] = {};
    ASSERT_EQ(I32("veMbInfoGetMotherboardModelName", Args().Ptr(buf).I32(sizeof buf)), 1);
    EXPECT_STREQ(buf, "865PE-NEO");
    ASSERT_EQ(I32("veLibInfoGetLibVersion", Args().Ptr(buf).I32(sizeof buf)), 1);
    EXPECT_NE(std::string(buf).find("5."), std::string::npos) << buf;
    EXPECT_EQ(I32("veMbInfoIsVeltoModel"), 1);
    EXPECT_EQ(I32("veMbInfoGetFanHwMonitorChip"), 0x10003) << "the database beside QuarnA.dll";
    EXPECT_EQ(I32("veMbInfoGetTemperatureHwMonitorChip"), 0x10003);
    EXPECT_EQ(I32("veMbInfoGetVoltageHwMonitorChip"), 0x10003);
}

TEST_F(QuarnADll, ReadingsOfTheFirstSensors) {
    char label[20] = {};
    EXPECT_GT(I32("veHwMonGetFanSpeed", Args().I16(1).Ptr(label)), 1000);
    EXPECT_STREQ(label, "CPUFan");
    const double c = Real("veHwMonGetTemperatureC", Args().I16(1).Ptr(label));
    EXPECT_STREQ(label, "CPUTemp");
    EXPECT_GT(c, 20.0);
    EXPECT_LT(c, 80.0);
    const double f = Real("veHwMonGetTemperatureF", Args().I16(1).Ptr(nullptr));
    EXPECT_NEAR(f, c * 1.8 + 32, 1.0) << "no label buffer is needed";
    EXPECT_GT(Real("veHwMonGetVoltage", Args().I16(1).Ptr(label)), 0.8);
    EXPECT_STREQ(label, "Vcore");
    EXPECT_EQ(I16("veHwMonIsFanControllable", Args().I16(1)), 1);
    EXPECT_EQ(I16("veHwMonIsFanControllableIni", Args().I16(1)), 1);
}

// Indexes outside 1 to 5 (fans, temperatures) and 1 to 9 (voltages) read
// nothing, set nothing and leave the label buffer alone.
TEST_F(QuarnADll, BadIndexesAreRefused) {
    for (int16_t index : {int16_t(0), int16_t(-1), int16_t(99), int16_t(-32768)}) {
        char label[20] = "keep";
        EXPECT_EQ(I32("veHwMonGetFanSpeed", Args().I16(index).Ptr(label)), -1) << index;
        EXPECT_EQ(Real("veHwMonGetTemperatureC", Args().I16(index).Ptr(label)), -1.0) << index;
        // The Fahrenheit form of the failure value: -1.0 °C as 30.2 °F.
        EXPECT_NEAR(Real("veHwMonGetTemperatureF", Args().I16(index).Ptr(label)), 30.2, 1e-9)
            << index;
        EXPECT_EQ(Real("veHwMonGetVoltage", Args().I16(index).Ptr(label)), -1.0) << index;
        EXPECT_STREQ(label, "keep") << index;
        EXPECT_EQ(I16("veHwMonIsFanControllable", Args().I16(index)), 0) << index;
        EXPECT_EQ(I16("veHwMonIsFanControllableIni", Args().I16(index)), 0) << index;
        EXPECT_EQ(I16("veHwMonSetFanSpeed", Args().I16(index).I16(255)), 0) << index;
        EXPECT_EQ(I32("veHwMonGetFanMode", Args().I16(index)), -1) << index;
        EXPECT_EQ(I16("veHwMonFanSmartModeExit", Args().I16(index)), 0) << index;
    }
    EXPECT_EQ(Real("veHwMonGetVoltage", Args().I16(10).Ptr(nullptr)), -1.0);
}

// A run of readings in one call: each like a single reading, nothing stored
// past the count, and bad arguments refused with nothing stored.
TEST_F(QuarnADll, RunsOfFanReadings) {
    int32_t speeds[66];
    std::fill(std::begin(speeds), std::end(speeds), 12345);
    ASSERT_EQ(I32("veHwMonGetFanSpeeds", Args().I16(1).Ptr(speeds).I32(20)), 20);
    for (int k = 0; k < 20; ++k)
        EXPECT_GT(speeds[k], 1000) << k;
    EXPECT_EQ(speeds[20], 12345);
    EXPECT_EQ(I32("veHwMonGetFanSpeeds", Args().I16(2).Ptr(speeds).I32(64)), 64);
    EXPECT_EQ(speeds[64], 12345);
    const struct {
        int16_t fan;
        bool buffer;
        int32_t count;
    } refused[] = {{0, true, 20}, {-1, true, 20}, {99, true, 20}, {1, false, 20},
                   {1, true, 0},  {1, true, -1},  {1, true, 65},  {1, true, INT32_MIN}};
    for (const auto& c : refused) {
        std::fill(std::begin(speeds), std::end(speeds), 12345);
        EXPECT_EQ(I32("veHwMonGetFanSpeeds",
                      Args().I16(c.fan).Ptr(c.buffer ? speeds : nullptr).I32(c.count)),
                  0)
            << c.fan << " " << c.count;
        EXPECT_EQ(speeds[0], 12345) << c.fan << " " << c.count;
    }
}

TEST_F(QuarnADll, FanDutyAndModes) {
    EXPECT_EQ(I16("veHwMonGetMaxDuty"), 255);
    EXPECT_EQ(I16("veHwMonSetFanSpeed", Args().I16(1).I16(200)), 1);
    EXPECT_EQ(I16("veHwMonSetFanSpeed", Args().I16(1).I16(-1)), 0) << "a negative duty";
    EXPECT_EQ(I16("veHwMonSetFanSpeed", Args().I16(1).I16(256)), 1)
        << "a duty above full scale drives the fan at full scale";
    EXPECT_EQ(I16("veHwMonSetFanSpeed", Args().I16(1).I16(255)), 1);
    const int32_t mode = I32("veHwMonGetFanMode", Args().I16(1));
    EXPECT_GE(mode, 0);
    EXPECT_EQ(I16("veHwMonSetFanMode", Args().I16(1).I32(mode)), 1);
    EXPECT_EQ(I32("veHwMonGetFanMode", Args().I16(1)), mode);
    EXPECT_EQ(I16("veHwMonRestoreFanModes"), 1);
}

// Smart mode through the library boundary: two doubles and a pointer among
// 16-bit arguments, the worker started and ended again.
TEST_F(QuarnADll, SmartModeEnteredAndLeft) {
    const _FANSTEPTABLE_ table{0, {100, 140, 180, 220, 255}};
    auto enter = [&](int16_t fan, const _FANSTEPTABLE_* t) {
        return I16("veHwMonFanSmartModeEnter",
                   Args().I16(fan).I16(1).F64(30.0).F64(80.0).I16(2).Ptr(t).I16(2).I16(3));
    };
    EXPECT_EQ(enter(1, nullptr), 0) << "no step table";
    EXPECT_EQ(enter(0, &table), 0) << "no fan 0";
    EXPECT_EQ(enter(99, &table), 0) << "no fan 99";
    EXPECT_EQ(enter(1, &table), 1);
    EXPECT_EQ(enter(1, &table), 1) << "a second call leaves the running worker";
    Sleep(200);
    EXPECT_EQ(I16("veHwMonFanSmartModeExit", Args().I16(1)), 1);
    EXPECT_EQ(I16("veHwMonSetFanSpeed", Args().I16(1).I16(255)), 1) << "the fan is free again";
}

TEST_F(QuarnADll, ProcessorAnswers) {
    const double mhz = Real("veCpuGetCpuRealSpeed");
    EXPECT_GT(mhz, 0.0);
    const double volts = Real("veCpuGetCpuD4Voltage");
    EXPECT_TRUE(volts == -1.0 || (volts >= 1.3 && volts <= 1.8)) << volts;
    // A percentage, or -1 while the system has no load figures to compare.
    const int32_t usage = I32("veCpuGetCpuUsage");
    EXPECT_GE(usage, -1);
    EXPECT_LE(usage, 100);
}

// The operating-system texts as the system reports them to a Windows program.
TEST_F(QuarnADll, OperatingSystemTexts) {
    char buf[100] = {};
    ASSERT_EQ(I32("veOsInfoGetPlatformStr", Args().Ptr(buf).I32(sizeof buf)), 1);
    EXPECT_NE(std::string(buf).find("Windows"), std::string::npos) << buf;
    const int16_t nt = I16("veOsInfoIsNT");
    EXPECT_EQ(nt, (GetVersion() & 0x80000000u) == 0 ? 1 : 0);
    std::memset(buf, 0, sizeof buf);
    ASSERT_EQ(I32("veOsInfoGetPlatformVerStr", Args().Ptr(buf).I32(sizeof buf)), 1);
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExA(&v));
    const std::string version = std::to_string(v.dwMajorVersion) + "." +
                                std::to_string(v.dwMinorVersion) + "." +
                                std::to_string(v.dwBuildNumber);
    EXPECT_EQ(std::string(buf).substr(0, version.size()), version) << buf;
    std::memset(buf, 0, sizeof buf);
    ASSERT_EQ(I32("veOsInfoGetLoginUser", Args().Ptr(buf).I32(sizeof buf)), 1);
    char user[257] = {};
    DWORD size = sizeof user;
    if (GetUserNameA(user, &size)) {
        EXPECT_STREQ(buf, user);
    }
    std::memset(buf, 0, sizeof buf);
    ASSERT_EQ(I32("veOsInfoGetLanguageStr", Args().Ptr(buf).I32(sizeof buf)), 1);
    EXPECT_GT(std::strlen(buf), 0u);
}

TEST_F(QuarnADll, ChipsetSmBusAndPci) {
    EXPECT_EQ(I32("veChipsetGetVendor"), 0x30000);
    EXPECT_GE(I32("veChipsetGetSBType"), 0);
    EXPECT_GT(I32("veChipsetGetGpioBaseAddr"), 0);
    EXPECT_GT(I32("veChipsetGetAcpiBaseAddr"), 0);
    EXPECT_GT(I32("veChipsetGetSmbusBaseAddr", Args().I16(1)), 0);

    uint32_t id = 0;
    ASSERT_EQ(I16("vePciReadConfigDword", Args().U8(0).U8(31).U8(0).U8(0).Ptr(&id)), 1);
    EXPECT_EQ(id & 0xFFFF, 0x8086u);
    EXPECT_EQ(I16("vePciReadConfigDword", Args().U8(0).U8(31).U8(0).U8(0).Ptr(nullptr)), 0)
        << "no place for the value";
    // A scratch register of the LPC bridge, written and read back.
    uint32_t before = 0;
    ASSERT_EQ(I16("vePciReadConfigDword", Args().U8(0).U8(31).U8(0).U8(0xE4).Ptr(&before)), 1);
    EXPECT_EQ(I16("vePciWriteConfigDword", Args().U8(0).U8(31).U8(0).U8(0xE4).I32(before)), 1);

    uint8_t value = 0;
    const int16_t read = I16("veSmBusReadByte", Args().U8(0xA0).U8(2).Ptr(&value));
    EXPECT_EQ(read, 1);
    EXPECT_EQ(value, 0x07) << "the memory module's SPD: DDR SDRAM";
    EXPECT_EQ(I16("veSmBusReadByte", Args().U8(0xA0).U8(2).Ptr(nullptr)), 0);
    EXPECT_EQ(I16("veSmBusReadByte", Args().U8(0xB6).U8(0).Ptr(&value)), 0)
        << "no device at that address";
    // Every function was called at least once with its stack checked above;
    // the write's result is whatever the bus says, but the call must return.
    const int16_t wrote = I16("veSmBusWriteByte", Args().U8(0xB6).U8(0).U8(0));
    EXPECT_EQ(wrote, 0) << "no device at that address";
}

} // namespace

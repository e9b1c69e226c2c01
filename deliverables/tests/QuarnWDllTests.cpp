// The UTF-16 libraries as their users meet them: QuarnHwW, QuarnEnvW and
// QuarnW loaded by name on the simulated default board (chosen before the
// program starts, since this program imports QuarnHwW's classes), the
// UTF-16 motherboard reading the UTF-16 board database, and QuarnW making
// its objects when it is loaded and ending them when it is unloaded.
#include "environment/COSInformationW.h"
#include "environment/CVeltoMotherboardW.h"
#include "hwmonitor/CWinbond_W83627THF.h"
#include "platform/CCpuW.h"
#include "platform/WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::u16string Utf16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// The folder of this program, where the libraries are, with its last '\'.
std::wstring ProgramFolder() {
    wchar_t name[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, name, MAX_PATH);
    std::wstring folder = name;
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::u16string UnicodeDatabase() {
    const std::wstring path = ProgramFolder() + L"utf16\\QuarnEnv.ini";
    return std::u16string(path.begin(), path.end());
}

// Message boxes of the libraries go to a file while a test runs.
struct MessageLog {
    MessageLog() {
        char dir[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, dir);
        path = std::string(dir) + "quarnw_boxes.log";
        std::remove(path.c_str());
        char previous[MAX_PATH] = {};
        const DWORD n = GetEnvironmentVariableA("QUARN_MSGBOX_LOG", previous, MAX_PATH);
        hadPrevious = n > 0 && n < MAX_PATH;
        if (hadPrevious) before = previous;
        SetEnvironmentVariableA("QUARN_MSGBOX_LOG", path.c_str());
    }
    ~MessageLog() {
        SetEnvironmentVariableA("QUARN_MSGBOX_LOG", hadPrevious ? before.c_str() : nullptr);
        std::remove(path.c_str());
    }
    bool hadPrevious = false;
    std::string before;
    std::string Text() const {
        std::string out;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[256];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                out.append(buf, n);
            std::fclose(f);
        }
        return out;
    }
    std::string path;
};

template <class F> F Bind(HMODULE dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

TEST(QuarnHwWDll, OffersTheAccessFamilyAndUtf16ProcessorTexts) {
    HMODULE dll = LoadLibraryA("QuarnHwW");
    ASSERT_NE(dll, nullptr) << "error " << GetLastError();
    const char* const names[] = {
        "GetDriverHandle",     "HalGetIoPortValByte",
        "HalSetIoPortValByte", "HalGetIoPortValDword",
        "HalGetMemoryValByte", "HalSetMemoryValByte",
        "HalGetCpuMSR",        "HalGetPciConfigurationValDword",
        "WidenSystemText",
    };
    for (const char* name : names)
        EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;
    auto getHandle = Bind<void* (*)()>(dll, "GetDriverHandle");
    ASSERT_NE(getHandle, nullptr);
    EXPECT_NE(getHandle(), INVALID_HANDLE_VALUE);

    // Every UTF-16 text is the 8-bit one, and what does not fit is not copied.
    CCpuW cpu;
    using Narrow = int (CCpuW::*)(char*, int);
    using Wide = int (CCpuW::*)(char16_t*, int);
    const struct {
        const char* name;
        Narrow narrow;
        Wide wide;
    } texts[] = {
        {"internal", &CCpuW::GetCpuInternalStr, &CCpuW::GetCpuInternalStr},
        {"vendor", &CCpuW::GetCpuVendorStr, &CCpuW::GetCpuVendorStr},
        {"type", &CCpuW::GetCpuTypeStr, &CCpuW::GetCpuTypeStr},
        {"code name", &CCpuW::GetCpuCodeName, &CCpuW::GetCpuCodeName},
        {"brand", &CCpuW::GetCpuBrandName, &CCpuW::GetCpuBrandName},
        {"string", &CCpuW::GetCpuString, &CCpuW::GetCpuString},
    };
    int nonEmpty = 0;
    for (const auto& t : texts) {
        char narrow[100] = {};
        char16_t wide[100] = {};
        const int r = (cpu.*t.narrow)(narrow, 100);
        ASSERT_EQ((cpu.*t.wide)(wide, 100), r) << t.name;
        if (r != 1) continue;
        EXPECT_EQ(std::u16string(wide), Utf16(narrow)) << t.name;
        nonEmpty += narrow[0] != '\0';
        // The CPU string falls back to vendor and type when the brand text
        // does not fit, so a tight buffer may still get a (shorter) text.
        if (std::string(t.name) == "string") continue;
        const int length = static_cast<int>(std::string(narrow).size());
        char16_t tight[100];
        std::fill(tight, tight + 100, u'#');
        EXPECT_EQ((cpu.*t.wide)(tight, length), 0) << t.name << ": no room for the NUL";
        EXPECT_EQ(tight[0], u'#') << t.name;
        EXPECT_EQ((cpu.*t.wide)(tight, length + 1), 1) << t.name;
    }
    EXPECT_GE(nonEmpty, 2);
    FreeLibrary(dll);
}

TEST(QuarnEnvWDll, ReadsTheBoardThroughTheUtf16Database) {
    MessageLog boxes;
    HMODULE dll = LoadLibraryA("QuarnEnvW");
    ASSERT_NE(dll, nullptr) << "error " << GetLastError();
    auto ready = Bind<int (*)()>(dll, "IsDriverReady");
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready(), 1);

    char16_t model[100] = {};
    ASSERT_EQ(CVeltoMotherboardW::GetModelName(model, 100), 1);
    EXPECT_EQ(std::u16string(model), u"865PE-NEO");

    // The database beside the program (QuarnA.dll is not loaded here),
    // unless the variable names another.
    char16_t path[MAX_PATH] = {};
    CVeltoMotherboardW::DatabasePath(path, MAX_PATH);
    const std::wstring folder = ProgramFolder();
    EXPECT_EQ(std::u16string(path), std::u16string(folder.begin(), folder.end()) + u"QuarnEnv.ini");
    const std::u16string db = UnicodeDatabase();
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUARN_ENV_DATABASE_W", L"C:\\elsewhere\\x.ini"));
    CVeltoMotherboardW::DatabasePath(path, MAX_PATH);
    EXPECT_EQ(std::u16string(path), u"C:\\elsewhere\\x.ini");
    CVeltoMotherboardW::DatabasePath(path, 5);
    EXPECT_EQ(std::u16string(path), u"") << "a path that does not fit is no path";
    SetEnvironmentVariableW(L"QUARN_ENV_DATABASE_W", nullptr);

    CVeltoMotherboardW mb(db.c_str());
    EXPECT_EQ(mb.GetFanHwMonitorChip(), 0x10003) << "the board's own section";
    char16_t label[20] = {};
    EXPECT_GT(mb.GetFanSpeed(1, label), 1000);
    EXPECT_EQ(std::u16string(label), u"CPUFan");
    const double c = mb.GetTemperatureC(1, label);
    EXPECT_EQ(std::u16string(label), u"CPUTemp");
    EXPECT_GT(c, 20.0);
    EXPECT_LT(c, 80.0);
    EXPECT_NEAR(mb.GetVoltage(2, label), 3.3, 0.3);
    EXPECT_EQ(std::u16string(label), u"+3.3V");
    EXPECT_EQ(boxes.Text(), "");

    COSInformationW os;
    char16_t text[100] = {};
    ASSERT_EQ(os.GetPlatformStr(text, 100, 0xFFFFFFFFu), 1);
    EXPECT_EQ(std::u16string(text), u"Microsoft Windows XP");
    ASSERT_EQ(os.LoginUser(text, 100), 1);
    EXPECT_NE(text[0], u'\0');
    FreeLibrary(dll);
}

// Export table of a loaded module: the number of functions it exports.
DWORD ExportedFunctions(HMODULE module) {
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0 || dir.Size == 0) return 0;
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    return exports->NumberOfFunctions + exports->NumberOfNames;
}

// The count divisors of the board's three fan inputs, as the chip has them.
std::vector<int> Divisors(CWinbond_W83627THF& chip) {
    std::vector<int> out;
    for (int pin : {0x10404, 0x10405, 0x10406}) {
        uint8_t d = 0;
        chip.GetFanDivisor(pin, &d);
        out.push_back(d);
    }
    return out;
}

TEST(QuarnWDll, ExportsNothingAndMakesItsObjectsWhileLoaded) {
    MessageLog boxes;
    const std::wstring db = ProgramFolder() + L"utf16\\QuarnEnv.ini";
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUARN_ENV_DATABASE_W", db.c_str()));
    CWinbond_W83627THF chip;
    const std::vector<int> two(3, 2), four(3, CVeltoMotherboardW::kInitialDivisor);

    // The board object's start-up puts every fan with a start-up mode on
    // divisor 4: each load makes it anew.
    for (int round = 0; round < 2; ++round) {
        for (int pin : {0x10404, 0x10405, 0x10406})
            ASSERT_EQ(chip.SetFanDivisor(pin, 2), 1);
        ASSERT_EQ(Divisors(chip), two);
        HMODULE dll = LoadLibraryA("QuarnW");
        ASSERT_NE(dll, nullptr) << "error " << GetLastError();
        EXPECT_EQ(ExportedFunctions(dll), 0u);
        EXPECT_EQ(Divisors(chip), four) << "round " << round;
        ASSERT_TRUE(FreeLibrary(dll));
        EXPECT_EQ(GetModuleHandleA("QuarnW"), nullptr);
    }
    EXPECT_EQ(boxes.Text(), "") << "the UTF-16 database was read";

    // Without its database the library still loads: the message says so and
    // no fan is touched.
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUARN_ENV_DATABASE_W", L"C:\\no-such\\QuarnEnv.ini"));
    for (int pin : {0x10404, 0x10405, 0x10406})
        ASSERT_EQ(chip.SetFanDivisor(pin, 2), 1);
    HMODULE dll = LoadLibraryA("QuarnW");
    ASSERT_NE(dll, nullptr) << "error " << GetLastError();
    EXPECT_EQ(Divisors(chip), two);
    EXPECT_NE(boxes.Text().find("Open File failed!"), std::string::npos) << boxes.Text();
    FreeLibrary(dll);

    SetEnvironmentVariableW(L"QUARN_ENV_DATABASE_W", nullptr);
}

} // namespace

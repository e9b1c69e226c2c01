#include "os/Os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

TEST(OsVersionSetting, NamedAndNumericForms) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t major, minor, build, platform;
    } const cases[] = {
        {"win95", true, 4, 0, 950, os::kPlatformWindows},
        {"win98se", true, 4, 10, 2222, os::kPlatformWindows},
        {"winme", true, 4, 90, 3000, os::kPlatformWindows},
        {"win2k", true, 5, 0, 2195, os::kPlatformNT},
        {"winxp", true, 5, 1, 2600, os::kPlatformNT},
        {"5.2.3790.2", true, 5, 2, 3790, os::kPlatformNT},
        {"5.2.3790.3", false, 0, 0, 0, 0},
        {"5.2.3790.2x", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        os::OsVersionInfo v;
        EXPECT_EQ(os::ParseVersionSetting(c.text, v), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(v.dwOSVersionInfoSize, 148u);
        EXPECT_EQ(v.dwMajorVersion, c.major) << c.text;
        EXPECT_EQ(v.dwMinorVersion, c.minor) << c.text;
        EXPECT_EQ(v.dwBuildNumber, c.build) << c.text;
        EXPECT_EQ(v.dwPlatformId, c.platform) << c.text;
    }
}

TEST(OsServices, ScopedReplacementRestoresThePlatformServices) {
    struct Win98 : os::COsServices {
        bool GetVersion(os::OsVersionInfo& out) override {
            return os::ParseVersionSetting("win98", out);
        }
    } fake;
    os::OsVersionInfo before;
    ASSERT_TRUE(os::Os().GetVersion(before));
    {
        os::ScopedOs scope(fake);
        os::OsVersionInfo v;
        ASSERT_TRUE(os::Os().GetVersion(v));
        EXPECT_EQ(v.dwPlatformId, os::kPlatformWindows);
    }
    os::OsVersionInfo after;
    ASSERT_TRUE(os::Os().GetVersion(after));
    EXPECT_EQ(after.dwPlatformId, before.dwPlatformId);
}

TEST(OsServices, RegistryRoundTripAndTreeDelete) {
    os::COsServices& o = os::Os();
    const std::string key = "Software\\QuarnOsTest\\Sub";
    ASSERT_EQ(o.RegistrySet(os::RegHive::CurrentUser, key, "Name", os::kRegSz, "value 1"),
              os::kOk);
    uint32_t type = 0;
    std::string data;
    ASSERT_EQ(o.RegistryGet(os::RegHive::CurrentUser, "software\\quarnostest\\SUB", "name", &type,
                            data),
              os::kOk);
    EXPECT_EQ(type, os::kRegSz);
    EXPECT_EQ(data, "value 1");
    EXPECT_EQ(o.RegistryDeleteTree(os::RegHive::CurrentUser, "Software\\QuarnOsTest"), os::kOk);
    EXPECT_NE(o.RegistryGet(os::RegHive::CurrentUser, key, "Name", &type, data), os::kOk);
}

TEST(OsServices, RegistryValueDeleteTakesThatValueOnly) {
    os::COsServices& o = os::Os();
    const std::string key = "Software\\QuarnOsTest\\General";
    ASSERT_EQ(o.RegistrySet(os::RegHive::CurrentUser, key, "WavePath", os::kRegSz, "a.wav"),
              os::kOk);
    ASSERT_EQ(o.RegistrySet(os::RegHive::CurrentUser, key, "WaveFile", os::kRegSz, "8"), os::kOk);
    EXPECT_EQ(o.RegistryDeleteValue(os::RegHive::CurrentUser, "software\\quarnostest\\general",
                                    "wavepath"),
              os::kOk);
    std::string data;
    EXPECT_NE(o.RegistryGet(os::RegHive::CurrentUser, key, "WavePath", nullptr, data), os::kOk);
    ASSERT_EQ(o.RegistryGet(os::RegHive::CurrentUser, key, "WaveFile", nullptr, data), os::kOk);
    EXPECT_EQ(data, "8");
    EXPECT_NE(o.RegistryDeleteValue(os::RegHive::CurrentUser, key, "WavePath"), os::kOk);
    EXPECT_NE(o.RegistryDeleteValue(os::RegHive::CurrentUser, key + "\\None", "x"), os::kOk);
    o.RegistryDeleteTree(os::RegHive::CurrentUser, "Software\\QuarnOsTest");
}

TEST(OsServices, MessageLogRecordsInsteadOfBlocking) {
    const std::string path = "quarn_os_msgbox_test.log";
    std::remove(path.c_str());
    os::AppendMessageLog(path, "Caption", "Text one");
    os::AppendMessageLog(path, "Caption", "Text two");
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "Caption: Text one\nCaption: Text two\n");
    in.close();
    std::remove(path.c_str());
}

TEST(OsServices, ClocksMoveForward) {
    os::COsServices& o = os::Os();
    const uint32_t t0 = o.TickCount();
    const uint64_t c0 = o.PerformanceCounter();
    o.Sleep(50);
    EXPECT_GE(o.TickCount() - t0, 30u) << "tick counts may move in coarse steps";
    EXPECT_GT(o.PerformanceCounter(), c0);
    EXPECT_GT(o.PerformanceFrequency(), 0u);
}

} // namespace

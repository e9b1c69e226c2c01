#include "os/Os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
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

// One value goes; the key, its other values and every other key stay. A
// value or key that is not there is reported and changes nothing.
TEST(OsServices, RegistryDeleteValueTakesOneValueOnly) {
    os::COsServices& o = os::Os();
    const os::RegHive cu = os::RegHive::CurrentUser;
    const std::string key = "Software\\QuarnOsTest\\Run";
    ASSERT_EQ(o.RegistrySet(cu, key, "Tranqo", os::kRegSz, "C:\\Zaza.EXE"), os::kOk);
    ASSERT_EQ(o.RegistrySet(cu, key, "Other", os::kRegSz, "kept"), os::kOk);
    EXPECT_EQ(o.RegistryDeleteValue(cu, "software\\quarnostest\\RUN", "TRANQO"), os::kOk);
    std::string data;
    EXPECT_EQ(o.RegistryGet(cu, key, "Tranqo", nullptr, data), os::kErrFileNotFound);
    ASSERT_EQ(o.RegistryGet(cu, key, "Other", nullptr, data), os::kOk);
    EXPECT_EQ(data, "kept");
    EXPECT_EQ(o.RegistryDeleteValue(cu, key, "Tranqo"), os::kErrFileNotFound);
    EXPECT_EQ(o.RegistryDeleteValue(cu, key + "\\Missing", "Other"), os::kErrFileNotFound);
    ASSERT_EQ(o.RegistryGet(cu, key, "Other", nullptr, data), os::kOk);
    EXPECT_EQ(o.RegistryDeleteTree(cu, "Software\\QuarnOsTest"), os::kOk);
}

// A file written now carries today's local date; a missing file has none.
TEST(OsServices, FileModifiedDateIsTheLocalDateOfTheLastWrite) {
    auto today = [] {
        const std::time_t now = std::time(nullptr);
        const std::tm* t = std::localtime(&now);
        return (t->tm_year + 1900) * 10000 + (t->tm_mon + 1) * 100 + t->tm_mday;
    };
    const std::string path = "quarn-os-modified-date.tmp";
    const int before = today();
    std::ofstream(path) << "x";
    int y = 0, m = 0, d = 0;
    const bool read = os::Os().FileModifiedDate(path, y, m, d);
    const int after = today();
    std::remove(path.c_str());
    ASSERT_TRUE(read);
    const int date = y * 10000 + m * 100 + d;
    EXPECT_TRUE(date == before || date == after) << date;
    EXPECT_FALSE(os::Os().FileModifiedDate(path, y, m, d));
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

// A console program's choice: every message a line on standard error, also
// where a message log was named, and never a box that would wait for a click
// (under Wine a box here would hang the test).
TEST(OsServices, MessagesToStandardErrorNeverWait) {
    os::COsServices& o = os::Os();
    const std::string log = "quarn_os_msgbox_stderr.log";
    std::remove(log.c_str());
    std::string before;
    const bool hadLog = o.GetEnvironment("QUARN_MSGBOX_LOG", before);
    ASSERT_TRUE(o.SetEnvironment("QUARN_MSGBOX_LOG", log));
    ASSERT_EQ(os::GetMessageOutput(), os::MessageOutput::Box) << "boxes unless a program chooses";
    os::SetMessageOutput(os::MessageOutput::StandardError);
    ::testing::internal::CaptureStderr();
    o.ShowMessage("Open File failed!", "");
    o.ShowMessage("Temp1Offset=123", "Parse Error!");
    std::string out = ::testing::internal::GetCapturedStderr();
    os::SetMessageOutput(os::MessageOutput::Box);
    o.SetEnvironment("QUARN_MSGBOX_LOG", hadLog ? before : std::string());
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    EXPECT_EQ(out, ": Open File failed!\nParse Error!: Temp1Offset=123\n");
    EXPECT_FALSE(std::ifstream(log).good()) << "nothing went to the log";
    std::remove(log.c_str());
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

#include "environment/COSInformation.h"
#include "os/Os.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A machine whose version record, language and user the test chooses.
class CFakeOs : public os::COsServices {
public:
    bool GetVersion(os::OsVersionInfo& out) override {
        if (!versionOk) return false;
        out = version;
        return true;
    }
    std::string UserName() override { return user; }
    uint16_t DefaultLanguageId() override { return language; }

    bool versionOk = true;
    os::OsVersionInfo version{};
    uint16_t language = 0x0409;
    std::string user = "operator";
};

os::OsVersionInfo Version(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build,
                          const char* csd = "") {
    os::OsVersionInfo v{};
    v.dwOSVersionInfoSize = sizeof v;
    v.dwPlatformId = platform;
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    v.dwBuildNumber = build;
    std::snprintf(v.szCSDVersion, sizeof v.szCSDVersion, "%s", csd);
    return v;
}

// The 9x line reports the version in the build number's high word.
constexpr uint32_t Raw9xBuild(uint32_t major, uint32_t minor, uint32_t build) {
    return major << 24 | minor << 16 | build;
}

class OsInformationTest : public ::testing::Test {
protected:
    CFakeOs fake_;
    os::ScopedOs scoped_{fake_};
};

struct PlatformCase {
    const char* name;
    os::OsVersionInfo version;
    uint32_t number;
    const char* text; // nullptr: no text
};

TEST_F(OsInformationTest, PlatformNumberAndTextByVersion) {
    const PlatformCase cases[] = {
        {"Win32s", Version(0, 3, 10, 0), 1, "Windows 3.1 with Win32s"},
        {"95", Version(1, 4, 0, Raw9xBuild(4, 0, 950)), 2, "Microsoft Windows 95"},
        {"98", Version(1, 4, 10, Raw9xBuild(4, 10, 1998)), 3, "Microsoft Windows 98"},
        {"98 SE", Version(1, 4, 10, Raw9xBuild(4, 10, 2222), " A "), 4, "Microsoft Windows 98 SE"},
        {"98 SE, plain build", Version(1, 4, 10, 2222), 4, "Microsoft Windows 98 SE"},
        {"ME", Version(1, 4, 90, Raw9xBuild(4, 90, 3000)), 5, "Microsoft Windows ME"},
        {"9x minor 3", Version(1, 4, 3, 100), COSInformation::kUnknown, nullptr},
        {"9x major 5", Version(1, 5, 0, 100), COSInformation::kUnknown, nullptr},
        {"NT 3.51", Version(2, 3, 51, 1057), 6, "Microsoft Windows NT 3.51"},
        {"NT 3.50", Version(2, 3, 50, 807), COSInformation::kUnknown, nullptr},
        {"NT 4", Version(2, 4, 0, 1381, "Service Pack 6"), 7, "Microsoft Windows NT 4.0"},
        {"2000", Version(2, 5, 0, 2195), 8, "Microsoft Windows 2000"},
        {"XP", Version(2, 5, 1, 2600, "Service Pack 2"), 9, "Microsoft Windows XP"},
        {".NET Server", Version(2, 5, 2, 3790), COSInformation::kUnknown, nullptr},
        {"NT 6", Version(2, 6, 0, 6000), COSInformation::kUnknown, nullptr},
        {"other platform id", Version(3, 4, 0, 0), COSInformation::kUnknown, nullptr},
    };
    for (const PlatformCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.version = c.version;
        COSInformation info;
        EXPECT_EQ(info.GetPlatformID(), c.number);
        char buf[64] = "untouched";
        EXPECT_EQ(info.GetPlatformStr(buf, sizeof buf, COSInformation::kUnknown), c.text ? 1 : 0);
        EXPECT_STREQ(buf, c.text ? c.text : "untouched");
    }
}

TEST_F(OsInformationTest, WithoutVersionEveryVersionCallFails) {
    fake_.versionOk = false;
    COSInformation info;
    EXPECT_EQ(info.GetPlatformID(), COSInformation::kUnknown);
    _OSVERSION_ v{};
    EXPECT_EQ(info.GetPlatformVer(&v), 0);
    char buf[64] = "untouched";
    EXPECT_EQ(info.GetPlatformStr(buf, sizeof buf, 9), 0);
    EXPECT_EQ(info.GetPlatformVerStr(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(COSInformation::IsNT(), 0);
}

TEST_F(OsInformationTest, NineXBuildNumberIsCutByThePlatformQueryForLaterCalls) {
    fake_.version = Version(1, 4, 10, Raw9xBuild(4, 10, 1998));
    COSInformation info;
    char buf[64];
    ASSERT_EQ(info.GetPlatformVerStr(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "4.10.67766222 ");
    _OSVERSION_ v{};
    ASSERT_EQ(info.GetPlatformVer(&v), 1);
    EXPECT_EQ(v.dwBuildNumber, Raw9xBuild(4, 10, 1998));

    EXPECT_EQ(info.GetPlatformID(), 3u);
    ASSERT_EQ(info.GetPlatformVerStr(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "4.10.1998 ");
    ASSERT_EQ(info.GetPlatformVer(&v), 1);
    EXPECT_EQ(v.dwBuildNumber, 1998u);

    // Asking for the text of the current platform counts as the query too.
    COSInformation other;
    ASSERT_EQ(other.GetPlatformStr(buf, sizeof buf, COSInformation::kUnknown), 1);
    ASSERT_EQ(other.GetPlatformVer(&v), 1);
    EXPECT_EQ(v.dwBuildNumber, 1998u);
}

TEST_F(OsInformationTest, NtBuildNumberIsKeptWhole) {
    fake_.version = Version(2, 5, 1, 0x12345A28, "Service Pack 1");
    COSInformation info;
    EXPECT_EQ(info.GetPlatformID(), 9u);
    _OSVERSION_ v{};
    ASSERT_EQ(info.GetPlatformVer(&v), 1);
    EXPECT_EQ(v.dwMajorVersion, 5u);
    EXPECT_EQ(v.dwMinorVersion, 1u);
    EXPECT_EQ(v.dwBuildNumber, 0x12345A28u);
    EXPECT_STREQ(v.szCSDVersion, "Service Pack 1");
}

TEST_F(OsInformationTest, VersionTextOfXpServicePack1AndItsBufferBounds) {
    fake_.version = Version(2, 5, 1, 2600, "Service Pack 1");
    COSInformation info;
    const std::string expected = "5.1.2600 Service Pack 1";
    char buf[64];
    ASSERT_EQ(info.GetPlatformVerStr(buf, sizeof buf), 1);
    EXPECT_EQ(std::string(buf), expected);

    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(info.GetPlatformVerStr(buf, static_cast<int>(expected.size())), 0);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(info.GetPlatformVerStr(buf, static_cast<int>(expected.size()) + 1), 1);
    EXPECT_EQ(std::string(buf), expected);
    EXPECT_EQ(info.GetPlatformVerStr(nullptr, 64), 0);
    EXPECT_EQ(info.GetPlatformVerStr(buf, 0), 0);
}

// A service-pack text filling its whole field makes a version text longer than
// the field; it is reported whole, and an unterminated field ends at its last
// byte.
TEST_F(OsInformationTest, LongServicePackTextIsNeitherCutNorOverrun) {
    fake_.version = Version(2, 5, 1, 2600);
    std::memset(fake_.version.szCSDVersion, 'x', sizeof fake_.version.szCSDVersion);
    COSInformation info;
    const std::string expected = "5.1.2600 " + std::string(127, 'x');
    char buf[256];
    ASSERT_EQ(info.GetPlatformVerStr(buf, sizeof buf), 1);
    EXPECT_EQ(std::string(buf), expected);
    _OSVERSION_ v{};
    ASSERT_EQ(info.GetPlatformVer(&v), 1);
    EXPECT_EQ(std::string(v.szCSDVersion), std::string(127, 'x'));
}

TEST_F(OsInformationTest, PlatformTextByNumber) {
    fake_.version = Version(2, 5, 1, 2600);
    COSInformation info;
    struct {
        uint32_t number;
        const char* text;
    } const cases[] = {
        {1, "Windows 3.1 with Win32s"},
        {5, "Microsoft Windows ME"},
        {7, "Microsoft Windows NT 4.0"},
        {10, "Microsoft .NET Server"},
        {0, nullptr},
        {11, nullptr},
        {0xFFFFFFFEu, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        char buf[64] = "untouched";
        EXPECT_EQ(info.GetPlatformStr(buf, sizeof buf, c.number), c.text ? 1 : 0);
        EXPECT_STREQ(buf, c.text ? c.text : "untouched");
    }
    const std::string xp = "Microsoft Windows XP";
    char buf[64] = "untouched";
    EXPECT_EQ(info.GetPlatformStr(buf, static_cast<int>(xp.size()), 9), 0);
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(info.GetPlatformStr(buf, static_cast<int>(xp.size()) + 1, 9), 1);
    EXPECT_EQ(std::string(buf), xp);
}

struct LanguageCase {
    uint16_t langId;
    uint32_t number; // 0: not in the table
    const char* name;
};

TEST_F(OsInformationTest, SystemLanguageNumberAndName) {
    const LanguageCase cases[] = {
        {0x0409, 31, "English (US)"},
        {0x0000, 106, ""},
        {0x0400, 107, ""},
        {0x0401, 1, "Arabic (Saudi Arabia)"},
        {0x4001, 16, "Arabic (Qatar)"},
        {0x0C0A, 44, "Spanish (Modern Sort)"},
        {0x500A, 61, "Spanish (Puertorico)"},
        {0x0812, 75, "Korean (Johab)"},
        {0x0816, 82, "Portuguese"},
        {0x0C1A, 87, "Serbian (Cyrillic)"},
        {0x0438, 105, "Faeroese"},
        {0x0420, 0, nullptr}, // not in the table
        {0xFFFF, 0, nullptr}, // the end row's identifier never matches
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.langId);
        fake_.language = c.langId;
        COSInformation info;
        EXPECT_EQ(info.GetLanguageID(), c.number);
        char buf[32] = "untouched";
        EXPECT_EQ(info.GetLanguageStr(buf, sizeof buf, 0), c.name ? 1 : 0);
        EXPECT_STREQ(buf, c.name ? c.name : "untouched");
    }
}

TEST_F(OsInformationTest, LanguageNameByNumber) {
    COSInformation info;
    const struct {
        uint32_t number;
        const char* name;
    } cases[] = {
        {105, "Faeroese"},
        {1, "Arabic (Saudi Arabia)"},
        {48, "Spanish (Dominicanre Public)"},
        {106, ""},
        {200, nullptr},
        {108, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        char buf[32] = "untouched";
        EXPECT_EQ(info.GetLanguageStr(buf, sizeof buf, c.number), c.name ? 1 : 0);
        EXPECT_STREQ(buf, c.name ? c.name : "untouched");
    }
    char buf[32] = "untouched";
    EXPECT_EQ(info.GetLanguageStr(buf, 8, 105), 0); // "Faeroese" has 8 characters
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(info.GetLanguageStr(buf, 9, 105), 1);
    EXPECT_STREQ(buf, "Faeroese");
}

TEST_F(OsInformationTest, LoginUser) {
    const struct {
        std::string user;
        int size;
        int result;
    } cases[] = {
        {"operator", 32, 1},
        {"operator", 9, 1},
        {"operator", 8, 0},              // no room for the NUL
        {"", 32, 0},                     // the system gave no name
        {std::string(127, 'u'), 256, 1}, // the longest name the call has room for
        {std::string(128, 'u'), 256, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user.size());
        fake_.user = c.user;
        COSInformation info;
        char buf[256] = "untouched";
        EXPECT_EQ(info.LoginUser(buf, c.size), c.result);
        EXPECT_EQ(std::string(buf), c.result ? c.user : "untouched");
    }
}

TEST_F(OsInformationTest, IsNtByPlatform) {
    const struct {
        uint32_t platform;
        int nt;
    } cases[] = {{os::kPlatformNT, 1}, {os::kPlatformWindows, 0}, {os::kPlatformWin32s, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        fake_.version = Version(c.platform, 4, 10, 1998);
        EXPECT_EQ(COSInformation::IsNT(), c.nt);
    }
}

} // namespace

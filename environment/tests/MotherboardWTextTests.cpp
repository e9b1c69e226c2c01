// The UTF-16 text operations of the processor and OS-information objects
// that the UTF-16 library's users get: the 8-bit texts in UTF-16, copied
// only when they fit with their NUL.
#include "EnvParserTestSupport.h"

#include "environment/COSInformationW.h"
#include "platform/CCpuW.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using envtest::FakeCpu;

// Text of a UTF-16 text operation run into a buffer of size characters prefilled
// with '#'; the text when the result is 1, else what the buffer holds.
template <class Op> std::u16string Text(Op op, int size, int expected) {
    std::u16string buffer(static_cast<size_t>(size) + 1, u'#');
    EXPECT_EQ(op(&buffer[0], size), expected) << "size " << size;
    return expected == 1 ? std::u16string(buffer.c_str()) : buffer.substr(0, 1);
}

TEST(Utf16Texts, ProcessorTextsInUtf16) {
    FakeCpu fake("GenuineIntel", 0x00000F24, "   Intel(R) Pentium(R) 4 CPU 2.40GHz");
    ScopedCpuid cpuid(fake);
    CCpuW cpu;
    const std::u16string brand = u"Intel(R) Pentium(R) 4 CPU 2.40GHz";
    const struct {
        const char* name;
        int (CCpuW::*op)(char16_t*, int);
        std::u16string text;
    } cases[] = {
        {"internal", &CCpuW::GetCpuInternalStr, u"GenuineIntel"},
        {"vendor", &CCpuW::GetCpuVendorStr, u"Intel"},
        {"type", &CCpuW::GetCpuTypeStr, u"Pentium 4"},
        {"code name", &CCpuW::GetCpuCodeName, u"Northwood"},
        {"brand", &CCpuW::GetCpuBrandName, brand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = [&](char16_t* b, int s) { return (cpu.*c.op)(b, s); };
        const int length = static_cast<int>(c.text.size());
        EXPECT_EQ(Text(op, length + 1, 1), c.text);
        EXPECT_EQ(Text(op, length, 0), u"#") << "no room for the NUL: untouched";
    }
    EXPECT_EQ(Text([](char16_t* b, int s) { return CCpuW::GetCpuBrandNameIntel(b, s); }, 100, 1),
              brand);
    EXPECT_EQ(CCpuW::GetCpuBrandNameIntel(static_cast<char16_t*>(nullptr), 0), 1)
        << "size 0 asks whether there is a brand text";
    EXPECT_EQ(Text([](char16_t* b, int s) { return CCpuW::GetCpuBrandNameCyrix(b, s); }, 100, 0),
              u"#");
    // The brand text, or when that does not fit vendor and type, as the
    // 8-bit text.
    EXPECT_EQ(Text([&](char16_t* b, int s) { return cpu.GetCpuString(b, s); }, 100, 1), brand);
    EXPECT_EQ(Text([&](char16_t* b, int s) { return cpu.GetCpuString(b, s); }, 20, 1),
              u"Intel Pentium 4");
}

TEST(Utf16Texts, ProcessorWithoutCodeName) {
    FakeCpu fake("GenuineIntel", 0x00000683, "");
    ScopedCpuid cpuid(fake);
    CCpuW cpu;
    EXPECT_EQ(Text([&](char16_t* b, int s) { return cpu.GetCpuCodeName(b, s); }, 32, 0), u"#");
}

class FakeOs : public os::COsServices {
public:
    bool GetVersion(os::OsVersionInfo& out) override {
        out = os::OsVersionInfo{148, 5, 1, 2600, os::kPlatformNT, "Service Pack 1"};
        return true;
    }
    std::string UserName() override { return "Operator"; }
    uint16_t DefaultLanguageId() override { return 0x0409; }
};

TEST(Utf16Texts, OperatingSystemTextsInUtf16) {
    FakeOs fake;
    os::ScopedOs scope(fake);
    COSInformationW info;
    EXPECT_EQ(info.GetPlatformID(), COSInformation::kWindowsXP);
    auto platform = [&](char16_t* b, int s) { return info.GetPlatformStr(b, s, 0xFFFFFFFFu); };
    EXPECT_EQ(Text(platform, 100, 1), u"Microsoft Windows XP");
    EXPECT_EQ(Text(platform, 20, 0), u"#");
    EXPECT_EQ(Text([&](char16_t* b, int s) { return info.GetPlatformStr(b, s, 11); }, 100, 0),
              u"#");
    EXPECT_EQ(Text([&](char16_t* b, int s) { return info.GetPlatformVerStr(b, s); }, 100, 1),
              u"5.1.2600 Service Pack 1");
    _OSVERSIONW_ v = {};
    ASSERT_EQ(info.GetPlatformVer(&v), 1);
    EXPECT_EQ(v.dwBuildNumber, 2600u);
    EXPECT_EQ(std::u16string(v.szCSDVersion), u"Service Pack 1");

    EXPECT_EQ(info.GetLanguageID(), 31u);
    EXPECT_EQ(Text([&](char16_t* b, int s) { return info.GetLanguageStr(b, s, 0); }, 100, 1),
              u"English (US)");
    EXPECT_EQ(Text([&](char16_t* b, int s) { return info.GetLanguageStr(b, s, 105); }, 100, 1),
              u"Faeroese");

    auto user = [&](char16_t* b, int s) { return info.LoginUser(b, s); };
    EXPECT_EQ(Text(user, 9, 1), u"Operator");
    EXPECT_EQ(Text(user, 8, 0), u"#");
}

} // namespace

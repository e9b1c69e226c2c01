// The native build's system texts are UTF-8: where the UTF-16 motherboard
// object looks for its database, through the OS layer (the Windows build
// asks the wide-character calls, checked under Wine), and the user name of
// the UTF-16 OS information.
#include "environment/COSInformationW.h"
#include "environment/CVeltoMotherboardW.h"
#include "os/Os.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PathOs : public os::COsServices {
public:
    std::string variable, flat, program = "/opt/prog/zaza";
    bool GetEnvironment(const std::string& name, std::string& value) override {
        if (name != "QUARN_ENV_DATABASE_W" || variable.empty()) return false;
        value = variable;
        return true;
    }
    std::string LoadedModulePath(const std::string& name) override {
        return name == "QuarnA.dll" ? flat : std::string();
    }
    std::string ExecutablePath() override { return program; }
};

TEST(MotherboardWDatabasePath, BesideTheFlatLibraryElseTheProgram) {
    struct Case {
        const char* variable;
        const char* flat;
        const char16_t* path;
    } const cases[] = {
        {"", "", u"/opt/prog/QuarnEnv.ini"},
        {"", "C:\\Velto\\Common\\QuarnA.dll", u"C:\\Velto\\Common\\QuarnEnv.ini"},
        {"/data/Gr\xC3\xBC\xC3\x9F"
         "e.ini",
         "C:\\x\\QuarnA.dll", u"/data/Gr\u00FC\u00DFe.ini"},
    };
    for (const Case& c : cases) {
        PathOs fake;
        fake.variable = c.variable;
        fake.flat = c.flat;
        os::ScopedOs scope(fake);
        char16_t path[260] = {};
        CVeltoMotherboardW::DatabasePath(path, 260);
        EXPECT_EQ(std::u16string(path), c.path) << c.flat;
    }
    PathOs fake;
    os::ScopedOs scope(fake);
    char16_t small[8] = u"keep";
    CVeltoMotherboardW::DatabasePath(small, 8);
    EXPECT_EQ(std::u16string(small, 8), std::u16string(8, u'\0')) << "no part of a path";
}

class UserOs : public os::COsServices {
public:
    std::string UserName() override { return "J\xC3\xBCrgen \xE6\x97\xA5"; }
};

// The user name in UTF-16 characters, not in bytes of its UTF-8 form.
TEST(Utf16Texts, UserNameFromUtf8) {
    UserOs fake;
    os::ScopedOs scope(fake);
    COSInformationW info;
    char16_t name[20];
    ASSERT_EQ(info.LoginUser(name, 9), 1) << "8 characters and NUL, in 11 bytes of UTF-8";
    EXPECT_EQ(std::u16string(name), u"J\u00FCrgen \u65E5");
}

} // namespace

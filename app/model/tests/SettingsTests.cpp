#include "app/model/Settings.h"
#include "os/Os.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zaza;

// Each test works on an application key of its own in the real store (the
// process's registry natively, the Wine prefix's registry on Windows), and
// removes it afterwards.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest()
        : s_(std::string("Tranqo V5 test ") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
    void SetUp() override { s_.DeleteAll(); }
    void TearDown() override { s_.DeleteAll(); }

    // Writes a raw value the way another program (or an older version) might.
    void Raw(const std::string& section, const std::string& key, const std::string& text,
             uint32_t type = os::kRegSz) {
        ASSERT_EQ(os::Os().RegistrySet(os::RegHive::CurrentUser, s_.RootKey() + "\\" + section, key,
                                       type, text),
                  os::kOk);
    }

    CSettings s_;
    SettingsView v_{s_};
};

TEST(SettingsKey, ProductKeyUnderTheClassicSettingsPath) {
    EXPECT_EQ(CSettings().RootKey(), "Software\\VB and VBA Program Settings\\Tranqo V5");
    EXPECT_EQ(keys::FanKey(2, "_LoLimit"), "FAN2_LoLimit");
    EXPECT_EQ(keys::PwmTableSection(3), "FAN3 PWM Table");
    EXPECT_EQ(keys::PwmTableKey(0), "000");
    EXPECT_EQ(keys::PwmTableKey(7), "007");
    EXPECT_EQ(keys::PwmTableKey(255), "255");
    EXPECT_EQ(keys::TempHiLimitKey(1), "TEMP1_HiLimit");
    EXPECT_EQ(keys::VoltLoLimitKey(8), "VOLTAGE8_LoLimit");
}

TEST_F(SettingsTest, EmptyStoreReadsEveryDefault) {
    EXPECT_EQ(v_.ModelName(), "-1");
    EXPECT_TRUE(v_.AutoRun());
    EXPECT_FALSE(v_.TopMost());
    EXPECT_FALSE(v_.StartMinimized());
    EXPECT_FALSE(v_.ShowTempInF());
    EXPECT_TRUE(v_.WarningSound());
    EXPECT_EQ(v_.WaveFile(), 1);
    EXPECT_EQ(v_.WavePath(), "");
    EXPECT_EQ(v_.TrayItem(), 1);
    EXPECT_DOUBLE_EQ(v_.IntervalFan(), 0.5);
    EXPECT_DOUBLE_EQ(v_.IntervalTemp(), 1.0);
    EXPECT_DOUBLE_EQ(v_.IntervalVolt(), 1.0);
    for (const char* k : {keys::kDontShowCalibration, keys::kDontShowFinalProtect,
                          keys::kDontShowSpeedTooLow, keys::kDontShowZeroSpeed})
        EXPECT_FALSE(v_.DontShow(k)) << k;
    // Centred: (screen - window) / 2.
    EXPECT_DOUBLE_EQ(v_.MainX(15360, 4000), 5680);
    EXPECT_DOUBLE_EQ(v_.MainY(11520, 6001), 2759.5);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(v_.FanLoLimit(n), 1500);
        EXPECT_EQ(v_.FanMode(n), 1);
        EXPECT_FALSE(v_.FanCalibrated(n));
        EXPECT_EQ(v_.FanMinPwm(n), 1);
        EXPECT_EQ(v_.FanStartUpPwm(n), 1);
        EXPECT_EQ(v_.FanEnableControl(n), 0);
        EXPECT_DOUBLE_EQ(v_.FanSimpleSpeed(n, 4321), 4321);
        EXPECT_EQ(v_.FanSmartLevel(n), 2);
        double manual[4];
        v_.FanManualTemps(n, manual);
        EXPECT_DOUBLE_EQ(manual[0], 65);
        EXPECT_DOUBLE_EQ(manual[1], 55);
        EXPECT_DOUBLE_EQ(manual[2], 45);
        EXPECT_DOUBLE_EQ(manual[3], 35);
        EXPECT_EQ(v_.PwmTableRpm(n, 0), -1);
        EXPECT_EQ(v_.PwmTableRpm(n, 255), -1);
        EXPECT_DOUBLE_EQ(v_.TempHiLimit(n), 70);
    }
    EXPECT_DOUBLE_EQ(v_.VoltHiLimit(1, 13.2), 13.2);
    EXPECT_DOUBLE_EQ(v_.VoltLoLimit(1, 10.8), 10.8);
}

TEST_F(SettingsTest, StoredValuesAreTextsReadBackThroughTheirType) {
    ASSERT_TRUE(s_.SaveReal(keys::kGeneral, keys::kIntervalFan, 0.3));
    ASSERT_TRUE(s_.SaveInt(keys::kFan, keys::FanKey(2, "_LoLimit"), 2300));
    ASSERT_TRUE(s_.Save(keys::kFan, keys::FanKey(1, "_Calibrated"), "1"));
    ASSERT_TRUE(s_.SaveInt(keys::PwmTableSection(1), keys::PwmTableKey(128), 2150));
    ASSERT_TRUE(s_.SaveReal(keys::kTemp, keys::TempHiLimitKey(3), 62.5));
    ASSERT_TRUE(s_.Save(keys::kVoltage, keys::VoltHiLimitKey(2), "3.63"));
    EXPECT_EQ(s_.Get(keys::kGeneral, keys::kIntervalFan), "0.3");
    EXPECT_EQ(s_.Get(keys::kTemp, keys::TempHiLimitKey(3)), "62.5");
    EXPECT_DOUBLE_EQ(v_.IntervalFan(), 0.3);
    EXPECT_EQ(v_.FanLoLimit(2), 2300);
    EXPECT_EQ(v_.FanLoLimit(1), 1500);
    EXPECT_TRUE(v_.FanCalibrated(1));
    EXPECT_EQ(v_.PwmTableRpm(1, 128), 2150);
    EXPECT_DOUBLE_EQ(v_.TempHiLimit(3), 62.5);
    EXPECT_DOUBLE_EQ(v_.VoltHiLimit(2, 0), 3.63);
    // Section and key names are found without regard to case, as in the registry.
    EXPECT_EQ(s_.GetInt32("fan", "fan2_lolimit", 0), 2300);
}

TEST_F(SettingsTest, TextsThatAreNotTheirTypeReadAsTheDefault) {
    struct Case {
        const char* text;
        int int16;    // default 7
        long int32;   // default 7
        double real;  // default 7.5
        bool boolean; // default false
    } const cases[] = {
        {"12", 12, 12, 12, true},
        {" 12 ", 12, 12, 12, true},
        {"-3", -3, -3, -3, true},
        {"0", 0, 0, 0, false},
        {"2.5", 2, 2, 2.5, true}, // halves to even
        {"3.5", 4, 4, 3.5, true},
        {"1e3", 1000, 1000, 1000, true},
        {"40000", 7, 40000, 40000, true},         // beyond 16 bits
        {"3000000000", 7, 7, 3000000000.0, true}, // beyond 32 bits
        {"", 7, 7, 7.5, false},
        {"abc", 7, 7, 7.5, false},
        {"12abc", 7, 7, 7.5, false},
        {"0x10", 7, 7, 7.5, false},
        {"1,5", 7, 7, 7.5, false},
        {"inf", 7, 7, 7.5, false},
        {"nan", 7, 7, 7.5, false},
        {"1e999", 7, 7, 7.5, false},
        {".", 7, 7, 7.5, false},
        {"-", 7, 7, 7.5, false},
        {"1e", 7, 7, 7.5, false},
        {"True", 7, 7, 7.5, true},
        {"false", 7, 7, 7.5, false},
    };
    for (const Case& c : cases) {
        Raw("T", "k", c.text);
        EXPECT_EQ(s_.GetInt16("T", "k", 7), c.int16) << c.text;
        EXPECT_EQ(s_.GetInt32("T", "k", 7), c.int32) << c.text;
        EXPECT_DOUBLE_EQ(s_.GetReal("T", "k", 7.5), c.real) << c.text;
        EXPECT_EQ(s_.GetBool("T", "k", false), c.boolean) << c.text;
    }
}

// A value stored as a number by another program reads as that number; a
// value of any other type reads as missing.
TEST_F(SettingsTest, NumbersOfOtherRegistryTypesReadAsTheirNumber) {
    const uint32_t kQword = 11;
    struct Case {
        const char* what;
        uint32_t type;
        std::string data;
        const char* text; // as Get reads it, "<none>" for missing
    } const cases[] = {
        {"DWORD 1", os::kRegDword, std::string("\x01\x00\x00\x00", 4), "1"},
        {"DWORD 3500", os::kRegDword, std::string("\xac\x0d\x00\x00", 4), "3500"},
        {"DWORD all ones", os::kRegDword, std::string("\xff\xff\xff\xff", 4), "4294967295"},
        {"QWORD 70", kQword, std::string("\x46\0\0\0\0\0\0\0", 8), "70"},
        {"DWORD of 2 bytes", os::kRegDword, std::string("\x01\x00", 2), "<none>"},
        {"binary", os::kRegBinary, std::string("\x01\x00\x00\x00", 4), "<none>"},
        {"multi-text", 7, std::string("1\0\0", 3), "<none>"},
    };
    for (const Case& c : cases) {
        Raw("T", "k", c.data, c.type);
        EXPECT_EQ(s_.Get("T", "k", "<none>"), c.text) << c.what;
    }
    Raw(keys::kFan, keys::FanKey(2, "_Calibrated"), std::string("\x01\0\0\0", 4), os::kRegDword);
    EXPECT_TRUE(v_.FanCalibrated(2));
    Raw(keys::kFan, keys::FanKey(2, "_SimpleSpeed"), std::string("\xac\x0d\0\0", 4),
        os::kRegDword);
    EXPECT_DOUBLE_EQ(v_.FanSimpleSpeed(2, 3600), 3500);
}

// The readers take only what the window's own controls can write; anything
// else reads as missing, so its default applies (never a clamped value: a
// Simple target clamped to 0 would be a stopped fan).
TEST_F(SettingsTest, ValuesTheWindowCannotWriteReadAsMissing) {
    struct Case {
        const char* key;
        const char* text;
        double expected;
    } const cases[] = {
        {"FAN1_SimpleSpeed", "-2500", 3600},
        {"FAN1_SimpleSpeed", "1e12", 3600},
        {"FAN1_SimpleSpeed", "3601", 3600},
        {"FAN1_SimpleSpeed", "0", 0},
        {"FAN1_SimpleSpeed", "1575", 1575},
        {"FAN1_FanMode", "0", 1},
        {"FAN1_FanMode", "4", 1},
        {"FAN1_FanMode", "3", 3},
        {"FAN1_EnableControl", "2", 0},
        {"FAN1_EnableControl", "-1", 0},
        {"FAN1_EnableControl", "1", 1},
        {"FAN1_SmartLevel", "0", 2},
        {"FAN1_SmartLevel", "9", 2},
        {"FAN1_SmartLevel", "3", 3},
        {"FAN1_LoLimit", "100", 1500},
        {"FAN1_LoLimit", "1e9", 1500},
        {"FAN1_LoLimit", "10000", 10000},
    };
    for (const Case& c : cases) {
        s_.DeleteAll();
        Raw(keys::kFan, c.key, c.text);
        const std::string k = c.key;
        double got = -99;
        if (k == "FAN1_SimpleSpeed") got = v_.FanSimpleSpeed(1, 3600);
        if (k == "FAN1_FanMode") got = v_.FanMode(1);
        if (k == "FAN1_EnableControl") got = v_.FanEnableControl(1);
        if (k == "FAN1_SmartLevel") got = v_.FanSmartLevel(1);
        if (k == "FAN1_LoLimit") got = v_.FanLoLimit(1);
        EXPECT_DOUBLE_EQ(got, c.expected) << c.key << " = " << c.text;
    }
    // The options are switches.
    Raw(keys::kGeneral, keys::kTopMost, "2");
    Raw(keys::kGeneral, keys::kAutoRun, "-1");
    EXPECT_FALSE(v_.TopMost());
    EXPECT_TRUE(v_.AutoRun());
}

// The Manual thresholds: each from 25 to 80 degrees, highest first; a set
// out of order is four defaults.
TEST_F(SettingsTest, ManualThresholdsOutsideTheBarOrOutOfOrderReadAsDefaults) {
    struct Case {
        const char* what;
        const char* texts[4];
        double expected[4];
    } const cases[] = {
        {"as the markers set them", {"80", "60", "40", "25"}, {80, 60, 40, 25}},
        {"lowest far above the bar", {nullptr, nullptr, nullptr, "1e9"}, {65, 55, 45, 35}},
        {"below the bar", {nullptr, nullptr, "10", nullptr}, {65, 55, 45, 35}},
        {"one above the bar", {"81", nullptr, nullptr, nullptr}, {65, 55, 45, 35}},
        {"out of order", {nullptr, nullptr, nullptr, "60"}, {65, 55, 45, 35}},
        {"equal neighbours", {"50", "50", "40", "30"}, {50, 50, 40, 30}},
        {"not a number", {"hot", nullptr, nullptr, nullptr}, {65, 55, 45, 35}},
    };
    for (const Case& c : cases) {
        s_.DeleteAll();
        for (int k = 0; k < 4; ++k)
            if (c.texts[k]) Raw(keys::kFan, "FAN2_ManualTemp" + std::to_string(k + 1), c.texts[k]);
        double got[4];
        v_.FanManualTemps(2, got);
        for (int k = 0; k < 4; ++k)
            EXPECT_DOUBLE_EQ(got[k], c.expected[k]) << c.what << ", threshold " << k + 1;
    }
}

TEST_F(SettingsTest, HighTemperatureLimitIsClampedWhenRead) {
    Raw(keys::kTemp, keys::TempHiLimitKey(1), "-5");
    Raw(keys::kTemp, keys::TempHiLimitKey(2), "150");
    Raw(keys::kTemp, keys::TempHiLimitKey(3), "hot");
    EXPECT_DOUBLE_EQ(v_.TempHiLimit(1), 0);
    EXPECT_DOUBLE_EQ(v_.TempHiLimit(2), 100);
    EXPECT_DOUBLE_EQ(v_.TempHiLimit(3), 70);
}

TEST_F(SettingsTest, NewBoardModelDeletesEverySettingBeforeAnythingIsRead) {
    EXPECT_TRUE(s_.AdoptModel("VB-845PE")); // first start: "-1" differs
    EXPECT_EQ(v_.ModelName(), "VB-845PE");
    s_.SaveInt(keys::kFan, keys::FanKey(1, "_LoLimit"), 900);
    s_.Save(keys::kFan, keys::FanKey(1, "_Calibrated"), "1");
    s_.SaveInt(keys::PwmTableSection(1), keys::PwmTableKey(100), 1800);
    s_.SaveInt(keys::kGeneral, keys::kAutoRun, 0);

    EXPECT_FALSE(s_.AdoptModel("VB-845PE")); // the same board keeps everything
    EXPECT_EQ(v_.FanLoLimit(1), 900);

    EXPECT_TRUE(s_.AdoptModel("vb-845pe")); // compared exactly, case included
    EXPECT_EQ(v_.ModelName(), "vb-845pe");
    EXPECT_EQ(v_.FanLoLimit(1), 1500);
    EXPECT_FALSE(v_.FanCalibrated(1));
    EXPECT_EQ(v_.PwmTableRpm(1, 100), -1);
    EXPECT_TRUE(v_.AutoRun());
}

// Only a readable name that differs is another board. A name stored as a
// number (or any other type) is written again as the board's model, and every
// setting stays.
TEST_F(SettingsTest, ModelNameOfAnotherTypeIsRewrittenAndNothingDeleted) {
    for (uint32_t type : {os::kRegDword, os::kRegBinary}) {
        s_.DeleteAll();
        Raw(keys::kGeneral, keys::kModelName, std::string("\x07\0\0\0", 4), type);
        s_.Save(keys::kFan, keys::FanKey(1, "_Calibrated"), "1");
        s_.SaveInt(keys::PwmTableSection(1), keys::PwmTableKey(100), 1800);
        EXPECT_FALSE(s_.AdoptModel("VB-845PE")) << type;
        EXPECT_EQ(v_.ModelName(), "VB-845PE") << type;
        EXPECT_TRUE(v_.FanCalibrated(1)) << type;
        EXPECT_EQ(v_.PwmTableRpm(1, 100), 1800) << type;
    }
}

TEST(SettingsNumbers, GeneralFormIsShortestThatReadsBack) {
    EXPECT_EQ(FormatGeneral(0.5), "0.5");
    EXPECT_EQ(FormatGeneral(70), "70");
    EXPECT_EQ(FormatGeneral(-5), "-5");
    EXPECT_EQ(FormatGeneral(0.1), "0.1");
    EXPECT_EQ(FormatGeneral(1.0 / 3), "0.3333333333333333");
    // Single precision: the fewest digits that read back as the same float.
    EXPECT_EQ(FormatSingle(13.2f), "13.2");
    EXPECT_EQ(FormatSingle(10.8f), "10.8");
    EXPECT_EQ(FormatSingle(3.63f), "3.63");
    EXPECT_EQ(FormatSingle(1.6775f), "1.6775");
    EXPECT_EQ(FormatSingle(100.0f), "100");
    EXPECT_EQ(FormatSingle(-10.8f), "-10.8");
    EXPECT_EQ(FormatSingle(0.1f), "0.1");
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
}

} // namespace

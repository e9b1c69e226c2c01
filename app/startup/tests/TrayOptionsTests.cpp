// The tray tip texts and the Manual-marker captions, on a main window of
// their own with tables made by hand.
#include "app/window/TrayOptions.h"
#include "app/window/frmMain.h"
#include "app/startup/modMain.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zaza;

const std::string kHead = "Tranqo V5\r\nCurrent ";

TempInfoEntry Temp(const char* label, float value, bool exists = true) {
    TempInfoEntry e;
    e.Exists = exists;
    e.Label = label;
    e.ChipLabel = label;
    e.Value = value;
    return e;
}

FanInfoEntry Fan(const char* label, int32_t speed, bool exists = true) {
    FanInfoEntry e;
    e.Exists = exists;
    e.Label = label;
    e.CurSpeed = speed;
    return e;
}

VoltInfoEntry Volt(const char* label, float value) {
    VoltInfoEntry e;
    e.Exists = true;
    e.Label = label;
    e.ChipLabel = label;
    e.Value = value;
    return e;
}

class TrayTipTest : public ::testing::Test {
protected:
    TrayTipTest() : w_(CreateFrmMain(frm_)) {
        tables_.TempInfo = {Temp("CPU", 45.5f), Temp("System", 38.0f), Temp("", 30, false)};
        tables_.FanInfo = {Fan("CPU FAN", 2850), Fan("System FAN", 0), Fan("Power FAN", 1, false)};
        tables_.VoltInfo = {Volt("VCORE", 1.5041f), Volt("+12V", 12.1f), Volt("-5V", -4.98f),
                            Volt("+3.3V", 3.296f)};
        for (int i = 0; i < 3; ++i)
            frm_("lblC", i).SetCaption("\xB0"
                                       "C");
    }

    CHeadlessBackend backend_;
    CForm frm_{backend_, "frmMain"};
    std::unique_ptr<CMainWindow> w_;
    AppTables tables_;
};

TEST_F(TrayTipTest, EachKindOfEntryShowsItsReading) {
    struct Case {
        const char* entry;
        const char* reading;
    };
    const Case cases[] = {
        {"CPU Temp", "CPU Temperature: 45.5\xB0"
                     "C"},
        {"System Temp", "System Temperature: 38\xB0"
                        "C"},
        {"CPU FAN", "CPU FAN Speed: 2850 rpm"},
        // A stopped fan is still a reading.
        {"System FAN", "System FAN Speed: 0 rpm"},
        // Only present fans answer.
        {"Power FAN", ""},
        // The core voltage with three decimals, the others with two.
        {"VCORE Voltage", "VCORE Voltage: 1.504V"},
        {"+12V Voltage", "+12V Voltage: 12.10V"},
        {"-5V Voltage", "-5V Voltage: -4.98V"},
        {"+3.3V Voltage", "+3.3V Voltage: 3.30V"},
        // The label must equal the trimmed rest, not just occur in it.
        {"+3 Voltage", ""},
        {"Anything else", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrayTipText(frm_, tables_, c.entry), kHead + c.reading) << c.entry;
}

// The first present temperature whose label occurs in the entry answers; an
// empty label occurs in every entry.
TEST_F(TrayTipTest, AnEmptyTemperatureLabelMatchesAnyTemperatureEntry) {
    tables_.TempInfo = {Temp("CPU", 60, false), Temp("", 41.25f), Temp("CPU", 52)};
    EXPECT_EQ(TrayTipText(frm_, tables_, "CPU Temp"), kHead + " Temperature: 41.25\xB0"
                                                              "C");
    EXPECT_EQ(TrayTipText(frm_, tables_, " Temp"), kHead + " Temperature: 41.25\xB0"
                                                           "C");
    tables_.TempInfo[1].Exists = false;
    EXPECT_EQ(TrayTipText(frm_, tables_, "CPU Temp"), kHead + "CPU Temperature: 52\xB0"
                                                              "C");
    EXPECT_EQ(TrayTipText(frm_, tables_, "Power Temp"), kHead);
}

TEST_F(TrayTipTest, FahrenheitTemperaturesTakeTheUnitLabelsText) {
    frm_("chkShowTempInF").SetChecked(1);
    frm_("lblC", 0).SetCaption("\xB0"
                               "F");
    EXPECT_EQ(TrayTipText(frm_, tables_, "CPU Temp"), kHead + "CPU Temperature: 113.9\xB0"
                                                              "F");
}

TEST(TrayTexts, ShortestSingleAndManualCaptions) {
    struct Number {
        float value;
        const char* text;
    };
    const Number numbers[] = {{45, "45"},        {45.5f, "45.5"},     {45.3f, "45.3"},
                              {0, "0"},          {100, "100"},        {-7.25f, "-7.25"},
                              {113.9f, "113.9"}, {1234567, "1234567"}};
    for (const Number& n : numbers)
        EXPECT_EQ(ShortestSingle(n.value), n.text) << n.text;

    struct Caption {
        const char* tag;
        bool fahrenheit;
        const char* text;
    };
    const Caption captions[] = {
        {"65", false,
         "65\xB0"
         "C"},
        {"65", true,
         "149\xB0"
         "F"},
        {"35", true,
         "95\xB0"
         "F"},
        {"0", true,
         "32\xB0"
         "F"},
        {"47.5", true,
         "118\xB0"
         "F"},
    };
    for (const Caption& c : captions)
        EXPECT_EQ(ManualIndexCaption(c.tag, c.fahrenheit), c.text) << c.tag << c.fahrenheit;
}

// The tip record holds 63 characters; every change of the icon is traced
// under the window's name.
TEST(TrayIcon, TipsAreCutAndEveryStepIsTraced) {
    CHeadlessBackend backend;
    CForm frm(backend, "frmMain");
    IAppShell shell;
    std::vector<std::string> trace;
    TraceFn log = [&trace](const std::string& m, int) { trace.push_back(m); };
    const std::string longTip(80, 'x');
    const int id = TrayIcon_Create(shell, frm, longTip, log);
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 10000);
    EXPECT_EQ(shell.trayTip, std::string(63, 'x'));
    TrayIcon_SetTip(shell, frm, id, "Tranqo V5\r\n" + longTip, log);
    EXPECT_EQ(shell.trayTip.size(), 63u);
    EXPECT_EQ(shell.trayTip.substr(0, 11), "Tranqo V5\r\n");
    TrayIcon_Remove(shell, frm, id, log);
    EXPECT_EQ(shell.trayId, 0);
    const std::vector<std::string> expected = {
        "frmMain.TrayIcon_Create.Start", "frmMain.TrayIcon_Create.End", "frmMain.TrayIcon_SetTip",
        "frmMain.TrayIcon_Remove.Start"};
    EXPECT_EQ(trace, expected);

    // A system that refused the icon gives no id, and nothing is changed later.
    struct CRefusing : IAppShell {
        bool TrayIconAdd(CForm&, int, const std::string&) override { return false; }
    } refusing;
    const int none = TrayIcon_Create(refusing, frm, "tip");
    EXPECT_EQ(none, 0);
    TrayIcon_SetTip(refusing, frm, none, "other");
    EXPECT_EQ(refusing.tipChanges, 0);
}

} // namespace

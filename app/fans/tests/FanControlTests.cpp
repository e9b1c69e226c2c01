// The fan-control lookups on plain tables: the duty for a target speed, the
// pairing of fans and temperatures by label, the lowest recorded
// temperature and the mode of the selected tab.
#include "app/ui/Controls.h"
#include "app/fans/FanControl.h"

#include <gtest/gtest.h>

namespace {

using namespace zaza;

// A falling-sweep table over duties 0..maxPwm.
FanTableEntry Table(std::vector<int32_t> down) {
    FanTableEntry t;
    t.DownRPM = std::move(down);
    return t;
}

TEST(PwmForRpmTest, HighestDutyWhoseRecordedSpeedDoesNotExceedTheTarget) {
    // Standing below duty 2, a plateau at 3-4, missing duties read -1.
    const FanTableEntry t = Table({300, 300, 500, 900, 900, 1400, 2000, 2600});
    struct Case {
        long rpm;
        int duty;
    } cases[] = {
        {299, 0}, // below the first speed: never a duty below the table
        {0, 0},     {-5, 0},           {300, 1}, // equal to a recorded speed: the highest duty with
                                                 // it
        {899, 2},   {900, 4},          {1399, 4}, {2599, 6},
        {2600, 7},                     // the top speed and above give the last duty
        {9999, 7},  {65536 + 1400, 5}, // the target is taken as a 16-bit integer
        {65535, 0},                    // ... so this one is -1
    };
    for (const Case& c : cases)
        EXPECT_EQ(PwmForRpm(t, c.rpm), c.duty) << c.rpm;
}

TEST(PwmForRpmTest, AboveEveryRecordedSpeedGivesTheFullDutyOfEitherScale) {
    for (int maxPwm : {255, 127}) {
        std::vector<int32_t> down(maxPwm + 1);
        for (int d = 0; d <= maxPwm; ++d)
            down[d] = d * 10;
        const FanTableEntry t = Table(down);
        EXPECT_EQ(PwmForRpm(t, 30000), maxPwm);
        EXPECT_EQ(PwmForRpm(t, 1005), 100);
        // A table with a gap (a missing key reads -1) still finds the top.
        down[maxPwm - 1] = -1;
        EXPECT_EQ(PwmForRpm(Table(down), 30000), maxPwm);
    }
    EXPECT_EQ(PwmForRpm(FanTableEntry{}, 1000), 0) << "no table";
}

TEST(StepTableEntryTest, KeepsEveryEntryWithinAByte) {
    const struct {
        int16_t duty;
        uint8_t entry;
    } cases[] = {{-1, 0}, {0, 0}, {17, 17}, {255, 255}, {256, 255}, {1000, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(StepTableEntry(c.duty), c.entry) << c.duty;
}

AppTables Labelled(std::vector<std::string> fans, std::vector<std::string> temps) {
    AppTables t;
    for (auto& f : fans) {
        t.FanInfo.emplace_back();
        t.FanInfo.back().ChipLabel = f;
    }
    for (auto& l : temps) {
        t.TempInfo.emplace_back();
        t.TempInfo.back().ChipLabel = l;
    }
    return t;
}

TEST(LabelPairingTest, FansAndTemperaturesMeetByTheirFirstThreeCharacters) {
    const AppTables t = Labelled({"CPUFan", "SYSFan", "PWRFan"}, {"SYSTemp", "PWRTemp", "CPUTemp"});
    const int tempOfFan[] = {2, 0, 1};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(TempIndexOfFan(t, n), tempOfFan[n]) << n;
        EXPECT_EQ(FanIndexOfTemp(t, tempOfFan[n]), n) << n;
    }
}

TEST(LabelPairingTest, NoPartnerGivesOnePastTheLastSlotAndTheFirstMatchWins) {
    const AppTables t = Labelled({"CPUFan", "AUXFan", "CPU2"}, {"CPUTemp", "CPUx", "CP"});
    EXPECT_EQ(TempIndexOfFan(t, 0), 0) << "first of two matches";
    EXPECT_EQ(TempIndexOfFan(t, 1), 3) << "no AUX temperature";
    EXPECT_EQ(FanIndexOfTemp(t, 1), 0);
    EXPECT_EQ(FanIndexOfTemp(t, 2), 3) << "a two-character label matches nothing";
    EXPECT_EQ(TempIndexOfFan(t, 7), 3);
    EXPECT_EQ(FanIndexOfTemp(t, -1), 3);
}

TEST(LowestTemperatureTest, LowestNonZeroDegreeOfTheHistory) {
    TempInfoEntry e;
    EXPECT_EQ(LowestTemperature(e), 250) << "no sample yet";
    e.History[5] = 41;
    e.History[9] = 38;
    e.History[kHistoryLast] = 44;
    EXPECT_EQ(LowestTemperature(e), 38) << "zeros are empty places";
    e.History[2] = 251;
    EXPECT_EQ(LowestTemperature(e), 38);
    e.History.assign(e.History.size(), 0);
    e.History[3] = 260;
    EXPECT_EQ(LowestTemperature(e), 250) << "the search starts from 250";
}

TEST(SelectedModeTest, ModeComesFromTheSelectedTabsCaption) {
    CHeadlessBackend backend;
    CForm form(backend, "frmMain");
    CControl& tabs = form.Add(ControlKind::TabStrip, "tabFanMode", 0);
    tabs.SetTabs({"Simple", "Smart", "Manual"});
    for (int i = 0; i < 3; ++i) {
        tabs.SetSelectedTab(i);
        EXPECT_EQ(SelectedMode(tabs), i);
    }
    // By caption, not by position.
    tabs.SetTabs({"Manual", "Simple", "Smart"});
    const int byCaption[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        tabs.SetSelectedTab(i);
        EXPECT_EQ(SelectedMode(tabs), byCaption[i]);
    }
}

} // namespace

// The rules of the monitoring ticks that do not need a board: the limits,
// the trimmed mean of the fan readings and the warning colours and blinking.
#include "app/readings/Monitoring.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zaza;

TEST(MonitoringLimits, ReadingsAtALimitAreOutsideIt) {
    struct Case {
        double value, hi;
        bool over;
    } temps[] = {{69.9, 70, false}, {70, 70, true}, {70.1, 70, true}, {0, 0, true}};
    for (const Case& c : temps)
        EXPECT_EQ(TempOverLimit(c.value, c.hi), c.over) << c.value << " vs " << c.hi;

    struct VCase {
        double value, hi, lo;
        bool out;
    } volts[] = {
        {3.30, 3.63, 2.97, false},
        {3.63, 3.63, 2.97, true},
        {3.64, 3.63, 2.97, true},
        {2.97, 3.63, 2.97, true},
        {2.96, 3.63, 2.97, true},
        {2.98, 3.63, 2.97, false},
        // A negative supply: the high limit is the one nearer zero.
        {-12.0, -10.8, -13.2, false},
        {-10.8, -10.8, -13.2, true},
        {-13.2, -10.8, -13.2, true},
    };
    for (const VCase& c : volts)
        EXPECT_EQ(VoltOutOfRange(c.value, c.hi, c.lo), c.out)
            << c.value << " in " << c.lo << ".." << c.hi;
}

TEST(MonitoringAverage, TrimmedMeanDropsTheOuterReadingsAndRoundsHalvesToEven) {
    struct Case {
        const char* what;
        std::vector<int32_t> readings;
        int32_t mean;
    } cases[] = {
        {"steady", std::vector<int32_t>(20, 3000), 3000},
        // Five misreadings at each end do not move the mean.
        {"outliers",
         {0,    0,    0,    0,    0,    9000, 9000, 9000, 9000, 9000,
          3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000},
         3000},
        // Middle ten: 2 x 5 and 3 x 5, sum 25: 2.5 rounds to 2.
        {"half down to even", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 2},
        // Middle ten: 3 x 5 and 4 x 5, sum 35: 3.5 rounds to 4.
        {"half up to even", {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 4},
        // Order does not matter: the readings are sorted first.
        {"unsorted",
         {10, 1, 19, 2, 18, 3, 17, 4, 16, 5, 15, 6, 14, 7, 13, 8, 12, 9, 11, 0},
         // positions 5..14 of 0..19: 5..14, mean 9.5 -> 10
         10},
        {"stalled fan", std::vector<int32_t>(20, -1), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimmedMean(c.readings, 10), c.mean) << c.what;
}

TEST(MonitoringWarnings, ColoursFollowTheLabelKindAndTagHoldsTheState) {
    CHeadlessBackend backend;
    CForm frm(backend, "frmMain");
    struct Case {
        const char* name;
        Colour back, text;
    } cases[] = {
        {"lblCurTemp", Rgb(136, 255, 136), Rgb(0, 0, 128)},
        {"lblCurVolt", Rgb(136, 255, 136), Rgb(0, 0, 128)},
        {"lblTempHiLimit", Rgb(255, 255, 208), Rgb(0, 0, 128)},
        {"lblVoltLoLimit", Rgb(255, 255, 208), Rgb(0, 0, 128)},
        {"lblFanLabel", Rgb(244, 243, 238), Rgb(64, 64, 64)},
    };
    for (const Case& c : cases) {
        CControl& l = frm.Add(ControlKind::Label, c.name, 0);
        SetAlarmColours(l);
        EXPECT_EQ(l.BackColor(), Rgb(255, 0, 0)) << c.name;
        EXPECT_EQ(l.ForeColor(), Rgb(255, 255, 255)) << c.name;
        EXPECT_TRUE(l.Bold()) << c.name;
        EXPECT_EQ(l.Tag(), "1") << c.name;
        SetNormalColours(l);
        EXPECT_EQ(l.BackColor(), c.back) << c.name;
        EXPECT_EQ(l.ForeColor(), c.text) << c.name;
        EXPECT_FALSE(l.Bold()) << c.name;
        EXPECT_EQ(l.Tag(), "0") << c.name;
    }
}

TEST(MonitoringWarnings, BlinkFollowsTheTenthsOfTheTimeOfDayRoundedHalfToEven) {
    CHeadlessBackend backend;
    CForm frm(backend, "frmMain");
    CManualClock clock;
    CEventLoop loop(clock);
    AppTables tables;
    CMonitoring mon(frm, loop, tables);
    CControl& label = frm.Add(ControlKind::Label, "lblCurTemp", 0);
    struct Case {
        double seconds;
        bool alarm;
    } cases[] = {
        {36000.0, false},  {36000.1, true}, {36000.5, true}, {0.25, false}, // 2.5 -> 2, not 3
        {0.75, false},                                                      // 7.5 -> 8, not 7
        {0.125, true},                                                      // 1.25 -> 1
        {36000.25, false}, {86399.9, true},
    };
    for (const Case& c : cases) {
        mon.SecondsOfDay = [&c] { return c.seconds; };
        mon.Warning_Blink(label);
        EXPECT_EQ(label.Tag(), c.alarm ? "1" : "0") << c.seconds;
        EXPECT_EQ(label.BackColor(), c.alarm ? Rgb(255, 0, 0) : Rgb(136, 255, 136)) << c.seconds;
    }
}

} // namespace

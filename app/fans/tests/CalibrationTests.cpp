// The calibration's own rules without a board: the sweeps' duties, the gap
// filling of the speed table, the start-up and minimum duties, the graph's
// coordinates, the ratio texts, the waits, and the wide text the table
// window's list shows.
#include "app/fans/Calibration.h"
#include "app/ui/WideText.h"
#include "app/fans/frmCalibrate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zaza;

struct Segment {
    int from, to, step;
};

std::vector<int> Expand(const std::vector<Segment>& segments) {
    std::vector<int> d;
    for (const Segment& s : segments)
        for (int v = s.from; s.step < 0 ? v >= s.to : v <= s.to; v += s.step)
            d.push_back(v);
    return d;
}

// Each sweep in four segments of about 25 steps between the bounds full,
// half, quarter, eighth and 0 (halves rounded to even); for full scale 127
// the falling sweep measures 16 twice, where two segments meet.
TEST(CalibrationSweeps, DutiesOfBothSweepsOnBothScales) {
    const struct {
        int maxPwm;
        Sweep sweep;
        std::vector<Segment> segments;
        size_t points;
    } cases[] = {
        {255, Sweep::Falling, {{255, 135, -10}, {128, 68, -5}, {64, 34, -3}, {32, 0, -1}}, 70},
        {127, Sweep::Falling, {{127, 67, -5}, {64, 34, -3}, {32, 16, -1}, {16, 0, -1}}, 58},
        {255, Sweep::Rising, {{0, 32, 1}, {32, 62, 3}, {64, 124, 5}, {128, 248, 10}}, 70},
        {127, Sweep::Rising, {{0, 16, 1}, {16, 32, 1}, {32, 62, 3}, {64, 124, 5}}, 58},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxPwm) +
                     (c.sweep == Sweep::Falling ? " falling" : " rising"));
        const std::vector<int> duties = SweepDuties(c.maxPwm, c.sweep);
        EXPECT_EQ(duties, Expand(c.segments));
        EXPECT_EQ(duties.size(), c.points);
    }
    EXPECT_EQ(CalibrationBreakpoints(255), (std::array<double, 5>{255, 127.5, 63.75, 31.875, 0}));
    EXPECT_EQ(CalibrationBreakpoints(127), (std::array<double, 5>{127, 63.5, 31.75, 15.875, 0}));
    EXPECT_TRUE(SweepDuties(0, Sweep::Falling).empty());
    EXPECT_TRUE(SweepDuties(-1, Sweep::Rising).empty());
}

FanTableEntry Table(const std::vector<int32_t>& down, const std::vector<int32_t>& up = {}) {
    FanTableEntry t;
    t.DownRPM = down;
    t.UpRPM = up.empty() ? std::vector<int32_t>(down.size(), 0) : up;
    t.PWM.assign(down.size(), 0);
    for (size_t d = 0; d < down.size(); ++d)
        if (down[d] != 0) t.PWM[d] = static_cast<int16_t>(d);
    return t;
}

// Gaps are filled on the straight line between their measured neighbours;
// a gap reaching down to duty 0 is filled from the speed at duty 0, whose
// entry is never changed; an entry the line rounds to 0 stays 0, and the
// minimum duty is one above the highest zero left.
TEST(CalibrationTable, FillUpTableDrawsLinesAcrossTheGaps) {
    const struct {
        const char* name;
        std::vector<int32_t> down;
        std::vector<int32_t> filled;
        int16_t minPwm;
    } cases[] = {
        {"two gaps, one down to duty 0",
         {0, 0, 0, 0, 400, 0, 0, 0, 800, 900, 1000},
         {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000},
         1},
        {"line rounded to 0 near duty 0",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3},
         {0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3},
         2},
        {"a single gap between two points",
         {0, 0, 0, 500, 0, 700},
         {0, 167, 333, 500, 600, 700},
         1},
        {"duty 0 turning: its speed starts the line", {70, 0, 0, 310}, {70, 150, 230, 310}, 0},
        {"a gap at duty 1 alone stays", {70, 0, 200, 300}, {70, 0, 200, 300}, 2},
        {"nothing to fill", {0, 10, 20, 30}, {0, 10, 20, 30}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FanTableEntry t = Table(c.down);
        FillUpTable(t);
        EXPECT_EQ(t.DownRPM, c.filled);
        for (size_t d = 1; d < c.down.size(); ++d)
            if (c.down[d] == 0 && c.filled[d] != 0) {
                EXPECT_EQ(t.PWM[d], static_cast<int16_t>(d));
            }
        EXPECT_EQ(FindMinPWM(t), c.minPwm);
    }
    // Without a speed at the top there is no line to draw: nothing changes.
    FanTableEntry top = Table({0, 0, 50, 0});
    FillUpTable(top);
    EXPECT_EQ(top.DownRPM, (std::vector<int32_t>{0, 0, 50, 0}));
}

// The start-up duty is the first duty of the rising sweep that turned the
// fan; a sweep that never saw it turn gives one past the table, which the
// run refuses to store, as it refuses a table without a speed at full duty.
TEST(CalibrationTable, StartUpDutyAndTheSweepsARunRefuses) {
    const struct {
        const char* name;
        std::vector<int32_t> down, up;
        int16_t startUp;
        CalibrationFault fault;
    } cases[] = {
        {"starts at 3", {0, 0, 0, 300, 400}, {0, 0, 0, 310, 390}, 3, CalibrationFault::None},
        {"turns from duty 0", {5, 10, 20, 30, 40}, {6, 11, 19, 31, 40}, 0, CalibrationFault::None},
        {"never starts", {0, 0, 10, 20, 30}, {0, 0, 0, 0, 0}, 5, CalibrationFault::NeverStarted},
        {"no speed at full duty",
         {0, 10, 20, 30, 0},
         {0, 0, 20, 30, 40},
         2,
         CalibrationFault::NoSpeedAtFullDuty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FanTableEntry t = Table(c.down, c.up);
        EXPECT_EQ(FindStartUpPWM(t), c.startUp);
        EXPECT_EQ(CheckSweeps(t), c.fault);
    }
    EXPECT_EQ(CheckSweeps(FanTableEntry()), CalibrationFault::NoSpeedAtFullDuty);
}

// Graph points in twips: x from the duty (linear: full scale at 134 pixels;
// logarithmic: ln duty scaled to 127 pixels, duties 0 and 1 at 7), y from
// the sweep's own column (full speed at 14 pixels, standing at 134).
TEST(CalibrationGraph, PointsOnLinearAndLogarithmicAxes) {
    FanTableEntry t;
    t.DownRPM.assign(256, 0);
    t.UpRPM.assign(256, 0);
    t.DownRPM[255] = 3000;
    t.DownRPM[100] = 1500;
    t.UpRPM[100] = 750;
    const struct {
        int duty;
        bool log, rising;
        int maxPwm;
        int32_t x, y; // twips at 15 twips per pixel
    } cases[] = {
        {255, false, false, 255, 134 * 15, 14 * 15},  {0, false, false, 255, 7 * 15, 134 * 15},
        {100, false, false, 255, 852, 74 * 15}, // 100 / (255 / 127) + 7 = 56.80 px
        {100, false, true, 255, 852, 104 * 15}, // the rising column
        {127, false, false, 127, 134 * 15, 134 * 15}, {1, true, false, 255, 7 * 15, 134 * 15},
        {0, true, false, 255, 7 * 15, 134 * 15},      {255, true, false, 255, 134 * 15, 14 * 15},
        {100, true, false, 255, 1688, 74 * 15}, // ln 100 x 127 / ln 255 + 7 = 112.55 px
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("duty " + std::to_string(c.duty) + (c.log ? " log" : " linear"));
        const GraphPoint p = CalibrationPoint(t, c.duty, c.log, c.rising, c.maxPwm, 3000, 15, 15);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
    // The pixel sizes of each direction apply on their own.
    const GraphPoint p = CalibrationPoint(t, 255, false, false, 255, 3000, 12, 20);
    EXPECT_EQ(p.x, 134 * 12);
    EXPECT_EQ(p.y, 14 * 20);
}

TEST(CalibrationGraph, RatioTexts) {
    const struct {
        int32_t rpm, full;
        const char* text;
    } cases[] = {
        {1300, 2600, "50.00%"},  {1, 3, "33.33%"},        {0, 2600, "0.00%"},
        {2600, 2600, "100.00%"}, {2700, 2600, "100.00%"}, {2599, 2600, "99.96%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RatioText(c.rpm, c.full), c.text) << c.rpm << "/" << c.full;
}

// floor(s x 1000 / 40) + 1 sleeps of 40 ms, window events after each.
TEST(CalibrationWait, WaitSecondsSleepsInFortyMillisecondSlices) {
    const struct {
        double seconds;
        uint64_t ms;
    } cases[] = {{0.3, 320}, {0.5, 520}, {0, 40}, {0.04, 80}, {1.0, 1040}};
    for (const auto& c : cases) {
        CManualClock clock;
        CEventLoop loop(clock);
        int events = 0;
        CTimer t(loop, "count");
        t.SetInterval(40);
        t.Tick = [&] { ++events; };
        t.SetEnabled(true);
        WaitSeconds(loop, c.seconds);
        EXPECT_EQ(clock.Now(), c.ms) << c.seconds;
        EXPECT_EQ(events, static_cast<int>(c.ms / 40)) << "a tick after every sleep";
    }
}

// The list's texts reach the window as wide text: the application's own
// Western code page byte by byte, UTF-8 where it holds a multi-byte
// character (the table's bar).
TEST(CalibrationText, WideTextOfBothEncodings) {
    const struct {
        std::string text;
        std::u16string wide;
    } cases[] = {
        {"PWM", u"PWM"},
        {kTableBar, u"\u2551"},
        {"\xB0"
         "C",
         u"\u00B0C"},                          // the degree sign of the temperature units
        {"\x80 5", u"\u20AC 5"},               // code page 1252's euro sign
        {"\xE2\x95", u"\u00E2\u2022"},         // a cut UTF-8 sequence is not UTF-8
        {"\xC0\xAF", u"\u00C0\u00AF"},         // nor an overlong form
        {"a\xF0\x9F\x99\x82", u"a\U0001F642"}, // beyond the basic plane: a surrogate pair
        {"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideText(c.text), c.wide) << c.text;
    EXPECT_FALSE(IsMultiByteUtf8("plain"));
}

// A list view's cell can be rewritten in place; a short row grows, a row
// that is not there is left alone, and the change names its cell.
TEST(CalibrationText, ListCellsAreRewrittenInPlace) {
    CHeadlessBackend backend;
    CForm frm(backend, "frmCalibrate");
    CControl& list = frm.Add(ControlKind::ListView, "lvwPWMTable");
    list.AddRow({"255", "2600"});
    list.SetCell(0, 4, "248");
    EXPECT_EQ(list.Rows()[0], (std::vector<std::string>{"255", "2600", "", "", "248"}));
    EXPECT_EQ(list.CellRow(), 0);
    EXPECT_EQ(list.CellColumn(), 4);
    list.SetCell(0, 1, "2590");
    EXPECT_EQ(list.Rows()[0][1], "2590");
    list.SetCell(3, 1, "x");
    list.SetCell(-1, 1, "x");
    list.SetCell(0, -1, "x");
    EXPECT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.Rows()[0].size(), 5u);
}

} // namespace

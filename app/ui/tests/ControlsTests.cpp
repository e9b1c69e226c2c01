#include "app/ui/Controls.h"
#include "app/ui/EventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using namespace zaza;

// Records what a backend is told, to check that changes reach the windows.
class CRecordingBackend : public CHeadlessBackend {
public:
    void ControlChanged(CControl& c, Prop p) override {
        changes.push_back(c.Name() + "(" + std::to_string(c.Index()) + ")." +
                          std::to_string(static_cast<int>(p)));
    }
    std::vector<std::string> changes;
};

class ControlsTest : public ::testing::Test {
protected:
    CRecordingBackend backend_;
    CForm form_{backend_, "frmMain"};
};

TEST_F(ControlsTest, ControlArraysAreFoundByNameAndIndex) {
    for (int i = 0; i < 3; ++i)
        form_.Add(ControlKind::Label, "lblCurTemp", i).SetCaption("t" + std::to_string(i));
    form_.Add(ControlKind::Label, "lblTitle");
    EXPECT_EQ(form_("lblCurTemp", 2).Caption(), "t2");
    EXPECT_EQ(form_("lblTitle").Index(), -1);
    EXPECT_EQ(form_.Find("lblCurTemp", 3), nullptr);
    EXPECT_EQ(form_.Find("lblTitle", 0), nullptr);
    EXPECT_THROW(form_("lblMissing"), std::out_of_range);
    EXPECT_THROW(form_.Add(ControlKind::Label, "lblCurTemp", 1), std::logic_error);
}

TEST_F(ControlsTest, OnlyRealChangesReachTheBackend) {
    CControl& l = form_.Add(ControlKind::Label, "lblCurFanSpeed", 0);
    l.SetCaption("1500");
    l.SetCaption("1500");
    l.SetBold(false); // already off
    l.SetForeColor(Rgb(255, 0, 0));
    l.SetTag("1"); // the tag is the application's own: no window change
    ASSERT_EQ(backend_.changes.size(), 2u);
    EXPECT_EQ(l.ForeColor(), 0x0000FFu);
}

TEST_F(ControlsTest, SpinValueStaysInRangeAndFiresChangeOnlyWhenItMoves) {
    CControl& u = form_.Add(ControlKind::UpDown, "updFanLoLimit", 0);
    std::vector<int> seen;
    u.Change = [&] { seen.push_back(u.Value()); };
    u.SetRange(500, 10000);
    EXPECT_EQ(u.Value(), 500); // pulled into the new range
    u.SetIncrement(100);
    u.SetValue(1500);
    u.Step(+1);
    u.Step(-1);
    u.SetValue(20000);
    u.SetValue(20000);
    u.SetRange(500, 5000); // the value falls with the maximum
    u.SetEnabled(false);
    u.Step(+1); // a disabled control takes no step
    EXPECT_EQ(seen, (std::vector<int>{500, 1500, 1600, 1500, 10000, 5000}));
}

TEST_F(ControlsTest, CheckBoxTabAndComboFireClickOnChange) {
    CControl& chk = form_.Add(ControlKind::CheckBox, "chkAutoRun");
    CControl& tab = form_.Add(ControlKind::TabStrip, "SSTab1");
    CControl& cbo = form_.Add(ControlKind::ImageCombo, "imgcboTray");
    std::vector<std::string> clicks;
    chk.Click = [&] { clicks.push_back("chk" + std::to_string(chk.Checked())); };
    tab.Click = [&] { clicks.push_back("tab" + std::to_string(tab.SelectedTab())); };
    cbo.Click = [&] { clicks.push_back("cbo" + std::to_string(cbo.ListIndex())); };

    chk.SetChecked(1);
    chk.SetChecked(5); // any non-zero is checked: no change
    chk.DoClick();     // the user's click toggles
    tab.SetTabs({"Monitor", "Voltage", "Tranqo", "Options", "Info"});
    tab.SetTabEnabled(2, false);
    tab.SetSelectedTab(2); // disabled: cannot be selected
    tab.SetSelectedTab(4);
    tab.SetSelectedTab(9);
    cbo.AddItem("CPU Temp", "PIC_THEMO_S");
    cbo.SetListIndex(0);
    cbo.SetListIndex(3); // no such entry
    EXPECT_EQ(clicks, (std::vector<std::string>{"chk1", "chk0", "tab4", "cbo0"}));
    EXPECT_EQ(cbo.Items()[0].imageKey, "PIC_THEMO_S");
}

TEST_F(ControlsTest, HiddenOrDisabledControlsIgnoreTheUser) {
    CControl& b = form_.Add(ControlKind::Image, "imgBall", 2);
    int clicks = 0, downs = 0;
    b.Click = [&] { ++clicks; };
    b.MouseDown = [&](const MouseEvent&) { ++downs; };
    b.DoClick();
    b.SetVisible(false);
    b.DoClick();
    b.SetVisible(true);
    b.SetEnabled(false);
    b.DoMouse(0, MouseEvent{kLeftButton, 0, 1, 1});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, 0);
}

TEST_F(ControlsTest, ZOrderBringsToFrontAndSendsToBack) {
    CControl& normal = form_.Add(ControlKind::Image, "imgFanSpeedBar", 0);
    CControl& orange = form_.Add(ControlKind::Image, "imgFanSpeedBarOra", 0);
    orange.ZOrder(0);
    normal.ZOrder(0);
    EXPECT_GT(normal.ZPosition(), orange.ZPosition());
    normal.ZOrder(1);
    EXPECT_LT(normal.ZPosition(), orange.ZPosition());
}

// A control is covered while one that overlaps it lies above it in the
// windows' order: a later one, one brought to the front after it; not one
// beside it, not one sent to the back.
TEST_F(ControlsTest, CoveredByWhatOverlapsItFromAbove) {
    CControl& box = form_.Add(ControlKind::PictureBox, "picFanSpeedBar", 0);
    CControl& normal = form_.Add(ControlKind::Image, "imgFanSpeedBar", 0);
    CControl& orange = form_.Add(ControlKind::Image, "imgFanSpeedBarOra", 0);
    CControl& next = form_.Add(ControlKind::Image, "imgFanSpeedBar", 1);
    box.Move(100, 100, 1000, 150);
    normal.Move(100, 100, 600, 150);
    orange.Move(100, 100, 600, 150);
    next.Move(100, 400, 600, 150); // the next fan's row
    EXPECT_TRUE(normal.Covered()) << "made before the orange bar";
    EXPECT_FALSE(orange.Covered());
    normal.ZOrder(0);
    EXPECT_FALSE(normal.Covered());
    EXPECT_TRUE(orange.Covered());
    next.ZOrder(0);
    EXPECT_FALSE(normal.Covered()) << "the next row lies beside it";
    box.ZOrder(0);
    EXPECT_TRUE(normal.Covered());
    box.ZOrder(1);
    EXPECT_FALSE(normal.Covered());
    // Grown into a row made later: covered again.
    normal.SetHeight(350);
    EXPECT_TRUE(normal.Covered());
    // A line across it, made later, covers it.
    normal.SetHeight(150);
    CControl& line = form_.Add(ControlKind::Line, "lineSeparator", 0);
    line.Move(0, 200, 2000, 200);
    EXPECT_TRUE(normal.Covered());
    line.Move(0, 300, 2000, 300);
    EXPECT_FALSE(normal.Covered());
}

TEST_F(ControlsTest, CanvasFollowsThePixelSizeAndKeepsItsPicture) {
    form_.SetTwipsPerPixel(15, 15);
    CControl& pic = form_.Add(ControlKind::PictureBox, "picVoltWaveForm", 0);
    pic.Move(0, 0, 100 * 15, 40 * 15);
    pic.Canvas().Set(3, 4, 0x00FF00);
    EXPECT_EQ(pic.Canvas().Width(), 100);
    EXPECT_EQ(pic.Canvas().Height(), 40);
    pic.SetWidth(120 * 15);
    EXPECT_EQ(pic.Canvas().Width(), 120);
    EXPECT_EQ(pic.Canvas().Get(3, 4), 0x00FF00u);
}

TEST_F(ControlsTest, ListViewRowsAndScroll) {
    CControl& lv = form_.Add(ControlKind::ListView, "lvwDebug");
    lv.AddColumn({"Action", 3000, 0});
    lv.AddRow({"a", "b"});
    lv.AddRow({"c", "d"});
    lv.EnsureVisible(1);
    lv.EnsureVisible(7); // no such row: stays
    EXPECT_EQ(lv.ScrolledTo(), 1);
    lv.ClearRows();
    EXPECT_TRUE(lv.Rows().empty());
    EXPECT_EQ(lv.ScrolledTo(), -1);
}

// --- Timers and the event pump ----------------------------------------------

class LoopTest : public ::testing::Test {
protected:
    CManualClock clock_;
    CEventLoop loop_{clock_};
};

// A clock that waits for real (as the system's does) and a pump whose waits
// let the time pass: what the main loop asks of the system at idle.
class CWaitingClock : public IClock {
public:
    uint64_t now = 0;
    uint64_t Now() const override { return now; }
    void Sleep(uint32_t ms) override { now += ms; }
};
class CCountingPump : public IMessagePump {
public:
    explicit CCountingPump(CWaitingClock& c) : clock(c) {}
    CWaitingClock& clock;
    std::vector<uint32_t> waits;
    int pumps = 0;
    bool PumpPending() override {
        ++pumps;
        return true;
    }
    void WaitForMessage(uint32_t ms) override {
        waits.push_back(ms);
        clock.now += ms;
    }
};

// At idle the main loop wakes only when a timer falls due: one wait per due
// time, each lasting until then, not a wake every few tens of milliseconds.
TEST(LoopIdle, MainLoopWaitsForTheNextDueTimer) {
    CWaitingClock clock;
    CCountingPump pump(clock);
    CEventLoop loop(clock, &pump);
    CTimer fan(loop, "tmrGetFan"), temp(loop, "tmrGetTemp");
    int ticks = 0;
    fan.Tick = [&] {
        if (++ticks == 10) loop.Quit();
    };
    fan.SetInterval(500);
    temp.SetInterval(1000);
    fan.SetEnabled(true);
    temp.SetEnabled(true);
    loop.Run();
    EXPECT_EQ(clock.now, 5000u);
    EXPECT_EQ(pump.waits.size(), 10u);
    for (uint32_t w : pump.waits)
        EXPECT_EQ(w, 500u);
    // With no timer at all it waits for a message alone, in long spans.
    CEventLoop idle(clock, &pump);
    pump.waits.clear();
    idle.Post([&] {});
    idle.RunFor(CEventLoop::kIdleSpanMs);
    EXPECT_EQ(pump.waits, (std::vector<uint32_t>{CEventLoop::kIdleSpanMs}));
    EXPECT_EQ(idle.UntilNextDue(7), 7u) << "no timer";
}

// A fan's twenty readings let events run after each one: what the program
// itself posted and the timers due run every time, the system's queue is
// looked at once per pace, a plain DoEvents always looks at it.
TEST(LoopIdle, ABurstOfStepsLooksAtTheSystemQueueOncePerPace) {
    CWaitingClock clock;
    CCountingPump pump(clock);
    CEventLoop loop(clock, &pump);
    CTimer warning(loop, "tmrShowWarning");
    int ticks = 0, posted = 0;
    warning.Tick = [&] { ++ticks; };
    warning.SetInterval(5);
    warning.SetEnabled(true);
    clock.now = 5;
    for (int k = 0; k < 20; ++k) {
        loop.Post([&] { ++posted; });
        loop.LetEventsRun();
    }
    EXPECT_EQ(pump.pumps, 1);
    EXPECT_EQ(posted, 20);
    EXPECT_EQ(ticks, 1);
    clock.now += CEventLoop::kPumpPaceMs - 1;
    loop.LetEventsRun();
    EXPECT_EQ(pump.pumps, 1);
    EXPECT_EQ(ticks, 2) << "a due timer does not wait for the pace";
    clock.now += 1;
    loop.LetEventsRun();
    loop.LetEventsRun();
    EXPECT_EQ(pump.pumps, 2);
    loop.DoEvents();
    loop.DoEvents();
    EXPECT_EQ(pump.pumps, 4);
}

// A modal window's loop ends with the window, not at the end of its span.
TEST_F(LoopTest, RunForEndsAsSoonAsItsConditionHolds) {
    CTimer t(loop_, "t");
    bool closed = false;
    t.Tick = [&] { closed = true; };
    t.SetInterval(300);
    t.SetEnabled(true);
    loop_.RunFor(60000, [&] { return closed; });
    EXPECT_EQ(clock_.Now(), 300u);
}

TEST_F(LoopTest, TimersFireOnTheirPeriodsInDueOrder) {
    CTimer fan(loop_, "tmrGetFan"), temp(loop_, "tmrGetTemp");
    std::vector<std::pair<std::string, uint64_t>> log;
    fan.Tick = [&] { log.push_back({"fan", clock_.Now()}); };
    temp.Tick = [&] { log.push_back({"temp", clock_.Now()}); };
    fan.SetInterval(500);
    temp.SetInterval(1000);
    fan.SetEnabled(true);
    temp.SetEnabled(true);
    loop_.RunFor(2000);
    const std::vector<std::pair<std::string, uint64_t>> expected{
        {"fan", 500}, {"fan", 1000}, {"temp", 1000}, {"fan", 1500}, {"fan", 2000}, {"temp", 2000},
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(clock_.Now(), 2000u);
}

TEST_F(LoopTest, DisabledOrZeroIntervalTimersStayQuietAndEnablingStartsANewPeriod) {
    CTimer t(loop_, "tmrSetFan");
    std::vector<uint64_t> at;
    t.Tick = [&] { at.push_back(clock_.Now()); };
    t.SetInterval(1000);
    loop_.RunFor(1500); // not enabled yet
    t.SetEnabled(true); // period starts at 1500
    loop_.RunFor(1200);
    t.SetInterval(0);
    loop_.RunFor(5000);
    t.SetInterval(300); // a new interval starts a new period
    loop_.RunFor(700);
    EXPECT_EQ(at, (std::vector<uint64_t>{2500, 8000, 8300}));
}

TEST_F(LoopTest, HandlerNeverReentersItselfButOthersRunInsideIt) {
    CTimer fan(loop_, "tmrGetFan"), warn(loop_, "tmrShowWarning");
    int depth = 0, maxDepth = 0, warnings = 0, clicks = 0, ticks = 0;
    std::vector<int> warningsSeenInside;
    fan.SetInterval(500);
    warn.SetInterval(500);
    fan.Tick = [&] {
        maxDepth = std::max(maxDepth, ++depth);
        if (++ticks == 1) {
            loop_.Post([&] { ++clicks; });
            // A long reading: two seconds of waits that let events run.
            loop_.Wait(2000);
            warningsSeenInside.push_back(warnings);
        }
        --depth;
    };
    warn.Tick = [&] { ++warnings; };
    fan.SetEnabled(true);
    warn.SetEnabled(true);
    loop_.RunFor(2400);
    EXPECT_EQ(ticks, 2);    // the tick that fell due meanwhile came once, afterwards
    EXPECT_EQ(maxDepth, 1); // the fan tick never ran inside itself
    EXPECT_EQ(clicks, 1);   // the posted click ran inside the tick
    ASSERT_FALSE(warningsSeenInside.empty());
    EXPECT_GE(warningsSeenInside[0], 4); // the warning timer kept ticking meanwhile
}

TEST_F(LoopTest, LateTickIsNotRepeatedForEveryMissedPeriod) {
    CTimer slow(loop_, "tmrSlow");
    std::vector<uint64_t> at;
    slow.SetInterval(100);
    slow.Tick = [&] {
        at.push_back(clock_.Now());
        if (at.size() == 1) clock_.Sleep(1000); // busy without letting events run
    };
    slow.SetEnabled(true);
    loop_.RunFor(1250);
    EXPECT_EQ(at, (std::vector<uint64_t>{100, 1100, 1200}));
}

TEST_F(LoopTest, DoEventsFiresEachDueTimerOnceAndRunsPostedEventsInOrder) {
    CTimer t(loop_, "tmrA");
    int ticks = 0;
    std::vector<int> order;
    t.SetInterval(10);
    t.Tick = [&] { ++ticks; };
    t.SetEnabled(true);
    clock_.Advance(100);
    loop_.Post([&] {
        order.push_back(1);
        loop_.Post([&] { order.push_back(3); }); // waits for the next pump
    });
    loop_.Post([&] { order.push_back(2); });
    loop_.DoEvents();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loop_.DoEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(LoopTest, HandlerMayStopOrDestroyItsOwnTimer) {
    auto t = std::make_unique<CTimer>(loop_, "tmrOnce");
    int ticks = 0;
    t->SetInterval(100);
    t->Tick = [&] {
        ++ticks;
        t.reset();
    };
    t->SetEnabled(true);
    loop_.RunFor(1000);
    EXPECT_EQ(ticks, 1);
}

} // namespace

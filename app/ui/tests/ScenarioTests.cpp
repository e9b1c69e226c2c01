#include "app/ui/Controls.h"
#include "app/ui/EventLoop.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zaza;

// The way the application's tests will run: a form on the headless backend,
// timers on a manual clock, a reading that waits between samples letting
// events run, a user's click in the middle, then 30 simulated seconds and a
// look at what the window shows.
TEST(Scenario, ThirtySimulatedSecondsOfReadingsBlinkingAndAClick) {
    CHeadlessBackend backend;
    CManualClock clock;
    CEventLoop loop(clock);
    CForm frm(backend, "frmMain");
    CControl& speed = frm.Add(ControlKind::Label, "lblCurFanSpeed", 0);
    CControl& limit = frm.Add(ControlKind::UpDown, "updFanLoLimit", 0);
    limit.SetRange(500, 10000);
    limit.SetIncrement(100);
    limit.SetValue(1500);
    speed.SetCaption("2000"); // as discovery left it

    int rpm = 2000, readings = 0, blinks = 0, nested = 0, depth = 0;
    CTimer tmrGetFan(loop, "tmrGetFan"), tmrShowWarning(loop, "tmrShowWarning");
    tmrGetFan.SetInterval(500);
    tmrGetFan.Tick = [&] {
        nested = std::max(nested, ++depth);
        long sum = 0;
        for (int i = 0; i < 5; ++i) { // five samples, 60 ms apart
            sum += rpm;
            loop.Wait(60);
        }
        speed.SetCaption(std::to_string(sum / 5));
        ++readings;
        --depth;
    };
    tmrShowWarning.SetInterval(500);
    tmrShowWarning.Tick = [&] {
        const bool low = std::stoi(speed.Caption().empty() ? "0" : speed.Caption()) < limit.Value();
        if (low) {
            ++blinks;
            const bool on = speed.Tag() != "1";
            speed.SetTag(on ? "1" : "0");
            speed.SetForeColor(on ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
        } else if (speed.Tag() != "0") {
            speed.SetTag("0");
            speed.SetForeColor(Rgb(0, 0, 0));
        }
    };
    tmrGetFan.SetEnabled(true);
    tmrShowWarning.SetEnabled(true);

    loop.RunFor(10000);
    EXPECT_EQ(speed.Caption(), "2000");
    EXPECT_EQ(blinks, 0);

    rpm = 1200; // the fan slows below the limit
    loop.RunFor(10000);
    EXPECT_EQ(speed.Caption(), "1200");
    EXPECT_GT(blinks, 10);

    // The user lowers the limit to 1000 rpm: ten steps down.
    for (int i = 0; i < 5; ++i)
        loop.Post([&] { limit.Step(-1); });
    loop.RunFor(10000);
    EXPECT_EQ(limit.Value(), 1000);
    EXPECT_EQ(speed.Tag(), "0");
    EXPECT_EQ(speed.ForeColor(), Rgb(0, 0, 0));
    EXPECT_GE(clock.Now(), 30000u); // a reading due at the end finishes its samples
    EXPECT_EQ(nested, 1);
    EXPECT_GE(readings, 55); // every 500 ms for 30 s, less the time a reading takes
}

} // namespace

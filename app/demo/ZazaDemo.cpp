// A small form on the Win32 backend: labels with colours and tips, a spin
// control, a check box, a tab strip, a list view, an image combo box and a
// live waveform chart, driven by timers of the event loop. It runs for the
// number of seconds given on its command line (default 10) and then ends;
// it proves that the control layer shows real windows.
#include "app/ui/Controls.h"
#include "app/ui/EventLoop.h"
#include "app/win32/Win32Backend.h"
#include "app/ui/classWaveForm.h"
#include "app/ui/modGUI.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zaza;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int) {
    const int seconds = cmdLine && *cmdLine ? std::atoi(cmdLine) : 10;
    CWin32Backend backend;
    CSystemClock clock;
    CEventLoop loop(clock, &backend);
    backend.AttachLoop(loop);

    CForm form(backend, "frmMain");
    form.SetCaption("Tranqo V5");
    form.Move(600, 600, 7200, 6000);
    form.Close = [&] { loop.Quit(); };
    form.SetBorderless(true);
    modGUI::DrawMacStyle(form.Canvas());
    modGUI::DrawRim(form.Canvas());

    CControl& tabs = form.Add(ControlKind::TabStrip, "SSTab1");
    tabs.Move(240, 240, 6600, 5000);
    tabs.SetTabs({"Monitor", "Voltage", "Tranqo", "Options", "Information"});
    tabs.SetTabEnabled(2, false);

    CControl& name = form.Add(ControlKind::Label, "lblTempLabel", 0);
    name.Move(360, 600, 1200, 300);
    name.SetCaption("CPU");
    name.SetBold(true);
    CControl& temp = form.Add(ControlKind::Label, "lblCurTemp", 0);
    temp.Move(1680, 600, 900, 300);
    temp.SetToolTip("Current CPU Temperature");
    CControl& limit = form.Add(ControlKind::Label, "lblTempHiLimit", 0);
    limit.Move(2760, 600, 700, 300);
    CControl& spin = form.Add(ControlKind::UpDown, "updTempHiLimit", 0);
    spin.Move(3480, 570, 255, 360);
    spin.SetToolTip("Adjust Warning Cue");
    spin.Change = [&] { limit.SetCaption(std::to_string(spin.Value())); };
    spin.SetRange(0, 212);
    spin.SetValue(70);

    CControl& check = form.Add(ControlKind::CheckBox, "chkAutoRun");
    check.Move(360, 1080, 2600, 300);
    check.SetCaption(" Launch on Startup");
    check.SetChecked(1);

    CControl& combo = form.Add(ControlKind::ImageCombo, "imgcboTray");
    combo.Move(3200, 1080, 2400, 330);
    for (const char* e : {"CPU Temp", "System Temp", "CPU FAN", "VCORE Voltage"})
        combo.AddItem(e);
    combo.SetListIndex(0);

    CControl& list = form.Add(ControlKind::ListView, "lvwDebug");
    list.Move(360, 1560, 6300, 1500);
    list.AddColumn({"Action", 2700, 0});
    list.AddColumn({"Start at", 1100, 0});
    list.AddColumn({"TickCount", 1300, 1});
    list.AddColumn({"ms", 900, 1});

    CControl& box = form.Add(ControlKind::PictureBox, "picVoltWaveForm", 0);
    box.Move(360, 3240, 3000, 1200);
    classWaveForm chart(backend, [&] { loop.DoEvents(); });
    chart.Name(box);
    chart.SetBaseLine(1.5f);
    chart.SetMax(1.8f);
    chart.SetMin(1.2f);
    chart.SetHiLimit(1.65f);
    chart.SetLoLimit(1.35f);
    CControl& volt = form.Add(ControlKind::Label, "lblCurVolt", 0);
    volt.Move(3600, 3600, 1200, 300);

    // Title buttons with their hover pictures, and the temperature faces.
    for (int i = 0; i < 3; ++i) {
        CControl& ball = form.Add(ControlKind::Image, "imgBall", i);
        ball.Move(5200 + i * 300, 600, 13 * form.TwipsPerPixelX(), 13 * form.TwipsPerPixelY());
        const std::string key = "PIC_BALL_" + std::to_string(i);
        ball.SetPicture(key + (i == 2 ? "1" : "0"));
        ball.MouseMove = [&ball, key](const MouseEvent&) { ball.SetPicture(key + "1"); };
    }
    const char* faces[] = {"FACE_COOL", "FACE_MID", "FACE_HOT"};
    for (int i = 0; i < 3; ++i) {
        CControl& face = form.Add(ControlKind::Image, "imgTempIndex", i);
        face.Move(5200 + i * 420, 3360, 16 * form.TwipsPerPixelX(), 16 * form.TwipsPerPixelY());
        face.SetPicture(faces[i]);
        face.SetToolTip(faces[i]);
    }
    CControl& bar = form.Add(ControlKind::Image, "imgTempBar", 0);
    bar.Move(5200, 3840, 1200, 8 * form.TwipsPerPixelY());
    bar.SetPicture("PIC_TEMPBAR");

    form.SetVisible(true);

    double phase = 0;
    CTimer tmrGetVoltage(loop, "tmrGetVoltage");
    tmrGetVoltage.SetInterval(50);
    tmrGetVoltage.Tick = [&] {
        phase += 0.15;
        const float v = 1.5f + 0.2f * static_cast<float>(std::sin(phase)) +
                        0.05f * static_cast<float>(std::sin(phase * 5.3));
        chart.AddPoint(v);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f V", v);
        volt.SetCaption(text);
    };
    tmrGetVoltage.SetEnabled(true);

    int rows = 0;
    CTimer tmrGetTemp(loop, "tmrGetTemp");
    tmrGetTemp.SetInterval(400);
    tmrGetTemp.Tick = [&] {
        const double t = 48 + 30 * std::fabs(std::sin(rows / 4.0));
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", t);
        temp.SetCaption(text);
        const bool hot = t >= spin.Value();
        temp.SetForeColor(hot ? Rgb(255, 0, 0) : Rgb(0, 0, 128));
        temp.SetBold(hot);
        list.AddRow({"frmMain.Tick" + std::to_string(++rows) + ".Start", "02:40:00",
                     std::to_string(GetTickCount()), "400"});
        list.EnsureVisible(static_cast<int>(list.Rows().size()) - 1);
    };
    tmrGetTemp.SetEnabled(true);

    CTimer tmrEnd(loop, "tmrEnd");
    tmrEnd.SetInterval(static_cast<uint32_t>(seconds) * 1000u);
    tmrEnd.Tick = [&] { loop.Quit(); };
    tmrEnd.SetEnabled(true);

    loop.Run();
    return 0;
}

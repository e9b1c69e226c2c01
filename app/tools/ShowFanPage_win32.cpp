// Shows the whole window program's fan-control page over the board the flat
// library sees (set QUARN_SIM_BOARD for a simulated one), with every fan
// calibrated and switched on: fan 1 in Simple mode with its tip shown, fan 2
// in Smart mode, fan 3 in Manual mode. ShowFanPage SECONDS [PAGE] (another
// page of the window selected afterwards, prepared by the program's own page
// switch). A tool for
// looking at the page; it empties the program's settings before and after.
#include "app/board/FlatBinding.h"
#include "app/win32/Win32Backend.h"
#include "app/startup/modMain.h"
#include "app/win32/modMain_win32.h"
#include "os/Os.h"

#include <windows.h>

#include <cmath>
#include <sstream>
#include <string>

using namespace zaza;

namespace {

// A falling sweep as calibration records it: standing below a third of the
// full duty, then rising with the duty to the full speed.
void SaveCalibration(CSettings& s, int n, double full) {
    s.Save(keys::kFan, keys::FanKey(n, "_Calibrated"), "1");
    s.SaveInt(keys::kFan, keys::FanKey(n, "_MinPWM"), 85);
    s.SaveInt(keys::kFan, keys::FanKey(n, "_StartUpPWM"), 120);
    for (int d = 0; d <= 255; ++d) {
        const long rpm = d < 85 ? 0 : std::lround(full * d / 255.0);
        s.SaveInt(keys::PwmTableSection(n), keys::PwmTableKey(d), rpm);
    }
}

void Touch(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int) {
    int seconds = 20, page = kPageTranqo;
    std::istringstream args(cmdLine ? cmdLine : "");
    args >> seconds >> page;

    // The library check looks for the common files; this view runs from the
    // build folder, so they are laid out empty where it looks.
    const std::string programFiles = os::Os().SpecialFolderPath(kProgramFilesFolder);
    CreateDirectoryA((programFiles + "\\Velto").c_str(), nullptr);
    CreateDirectoryA((programFiles + kCommonFolder).c_str(), nullptr);
    for (const char* f : kCommonFiles)
        if (!os::Os().FileExists(programFiles + kCommonFolder + f))
            Touch(programFiles + kCommonFolder + f);

    CSettings settings(kProductName);
    settings.DeleteAll();
    char model[255] = {};
    quarn::veMbInfoGetMotherboardModelName(model, sizeof model);
    settings.Save(keys::kGeneral, keys::kModelName, model);
    settings.Save(keys::kGeneral, keys::kAutoRun, "0");
    const double full[3] = {3500, 2600, 2000};
    for (int n = 1; n <= 3; ++n) {
        SaveCalibration(settings, n, full[n - 1]);
        settings.Save(keys::kFan, keys::FanKey(n, "_EnableControl"), "1");
        settings.SaveInt(keys::kFan, keys::FanKey(n, "_FanMode"), n);
        settings.SaveInt(keys::kFan, keys::FanKey(n, "_SimpleSpeed"),
                         std::lround(full[n - 1] * 0.6));
        settings.Save(keys::kFan, keys::FanKey(n, "_SmartLevel"), "2");
    }

    CWin32Backend backend;
    CSystemClock clock;
    CEventLoop loop(clock, &backend);
    backend.AttachLoop(loop);
    CWin32AppShell shell(backend);
    {
        CZazaApp app(backend, loop, shell);
        if (!app.Form_Load()) return 1;
        // The fan animations: the program's own Pics folder, or the build's.
        const std::string exe = os::Os().ExecutablePath();
        const std::string folder = exe.substr(0, exe.find_last_of("\\/"));
        if (!os::Os().FileExists(folder + "\\Pics\\AniFan01.GIF"))
            app.Monitoring().ProgramFolder = folder + "\\..\\app\\assets";
        CForm& frm = app.frmMain();
        frm.Move(300, 300, frm.Width(), frm.Height());
        frm("SSTab1").SetSelectedTab(kPageTranqo);
        // The first fan's hand grabbed: its tip shows the target.
        MouseEvent grab;
        grab.button = kLeftButton;
        if (CControl* hand = frm.Find("picHand", 0)) {
            hand->DoMouse(0, grab);
            hand->DoMouse(1, grab);
        }
        frm("SSTab1").SetSelectedTab(page);

        CTimer tmrEnd(loop, "tmrEnd");
        tmrEnd.SetInterval(static_cast<uint32_t>(seconds) * 1000u);
        tmrEnd.Tick = [&] { loop.Quit(); };
        tmrEnd.SetEnabled(true);
        loop.Run();
        app.End_Proc();
    }
    settings.DeleteAll();
    return 0;
}

// Zaza.exe: the monitor window program. The main window's load routine runs
// the start-up; the program then lives in its window's events until
// End_Proc (the exit button, Alt+F4, a close request, a log-off or a system
// shutdown) ends it with every fan at full duty.
#include "app/ui/EventLoop.h"
#include "app/win32/FanSafety_win32.h"
#include "app/win32/Win32Backend.h"
#include "app/startup/modMain.h"
#include "app/win32/modMain_win32.h"

#include <windows.h>

using namespace zaza;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    CWin32Backend backend;
    CSystemClock clock;
    CEventLoop loop(clock, &backend);
    backend.AttachLoop(loop);
    CWin32AppShell shell(backend);
    // A fault from here on ends the program with its fans at full duty.
    CWin32FanSafety safety;
    CZazaApp app(backend, loop, shell);
    app.SetFanSafety(&safety);
    if (!app.Form_Load()) return 1;
    loop.Run();
    // A quit that did not come through End_Proc still leaves the fans at full.
    app.End_Proc();
    return 0;
}

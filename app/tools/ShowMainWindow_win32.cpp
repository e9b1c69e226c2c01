// Shows the main window over the board the flat library sees (set
// QUARN_SIM_BOARD for a simulated one), after sensor discovery, on one page
// of its tab control, for a number of seconds: ShowMainWindow PAGE SECONDS.
// A tool for looking at the layout; it keeps its settings under a key of its
// own.
#include "app/startup/Discovery.h"
#include "app/board/FlatBinding.h"
#include "app/win32/Win32Backend.h"
#include "app/window/frmMain.h"

#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <string>

using namespace zaza;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int) {
    int page = 0, seconds = 20;
    std::istringstream args(cmdLine ? cmdLine : "");
    args >> page >> seconds;

    CWin32Backend backend;
    CSystemClock clock;
    CEventLoop loop(clock, &backend);
    backend.AttachLoop(loop);

    CForm frm(backend, "frmMain");
    std::unique_ptr<CMainWindow> window = CreateFrmMain(frm);
    frm.Move(300, 300, frm.Width(), frm.Height());
    frm.Close = [&] { loop.Quit(); };
    CControl& tab = frm("SSTab1");
    tab.Click = [&] { window->ShowPage(tab.SelectedTab()); };

    CSettings settings("Tranqo V5 layout view");
    settings.DeleteAll();
    AppTables tables;
    tables.FanChip = quarn::veMbInfoGetFanHwMonitorChip();
    DiscoveryContext c{frm, loop, settings, tables, {}, window.get()};
    frm.SetVisible(true);
    Initial_Temp(c);
    Initial_Fan(c);
    Initial_Voltage(c);
    ShowSysInfo(c);
    Initial_TranqoTab(c);
    for (auto& g : tables.VoltGraphs)
        if (g)
            for (int i = 0; i < 200; ++i)
                g->AddPoint(tables.VoltInfo[&g - &tables.VoltGraphs[0]].Value);
    frm("cboSelectWave").SetListIndex(0);
    frm("imgcboTray").SetListIndex(0);
    tab.SetSelectedTab(page);

    CTimer tmrEnd(loop, "tmrEnd");
    tmrEnd.SetInterval(static_cast<uint32_t>(seconds) * 1000u);
    tmrEnd.Tick = [&] { loop.Quit(); };
    tmrEnd.SetEnabled(true);
    loop.Run();
    settings.DeleteAll();
    return 0;
}

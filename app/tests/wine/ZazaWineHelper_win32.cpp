// A helper of the Zaza scenarios under Wine:
//   ZazaWineHelper wait TITLE SECONDS  waits for a visible top-level window
//   ZazaWineHelper alt-f4 TITLE        brings it to the front and types Alt+F4
//   ZazaWineHelper endsession TITLE    tells it the session ends (log-off)
//   ZazaWineHelper slow NAME           sets the default board's three fan
//                                      outputs (W83627THF) to a low duty
//   ZazaWineHelper board NAME          the simulated board's fans from the
//                                      shared state file (QUARN_SIM_STATE):
//                                      one line "fanN drive D" per chip fan
//   ZazaWineHelper click-tab TITLE N   clicks the first tab of the window's page
//                                      tabs and goes N tabs on with the arrow key
//   ZazaWineHelper click TITLE TEXT    clicks the middle of the child window
//                                      with that text
//   ZazaWineHelper click-at TITLE X Y  clicks a point of the window (pixels)
//   ZazaWineHelper key TITLE VK        brings the window to the front and
//                                      types one key (virtual-key code)
//   ZazaWineHelper gone TITLE SECONDS  waits until no such window is visible
//   ZazaWineHelper height TITLE PX SECONDS  waits until the window is PX high
//   ZazaWineHelper click-tray          clicks the first icon of the
//                                      notification area
//   ZazaWineHelper runvalue NAME       prints the current user's auto-start
//                                      value NAME; status 1 when it is missing
// Exit status 0 on success, 1 when the window or board is not there.
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND Find(const char* title) {
    HWND h = FindWindowA(nullptr, title);
    return h && IsWindowVisible(h) ? h : nullptr;
}

void Key(WORD vk, bool up) {
    INPUT in;
    std::memset(&in, 0, sizeof in);
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, 0));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
    Sleep(50);
}

// A left click at a point of the screen, with the pointer moved there as a
// user's hand would.
void ClickAt(HWND window, POINT client) {
    ClientToScreen(window, &client);
    SetForegroundWindow(window);
    Sleep(200);
    SetCursorPos(client.x, client.y);
    Sleep(100);
    const int w = GetSystemMetrics(SM_CXSCREEN) - 1, h = GetSystemMetrics(SM_CYSCREEN) - 1;
    for (DWORD flags : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
        INPUT in;
        std::memset(&in, 0, sizeof in);
        in.type = INPUT_MOUSE;
        in.mi.dx = client.x * 65535 / w;
        in.mi.dy = client.y * 65535 / h;
        in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
        SendInput(1, &in, sizeof in);
        Sleep(100);
    }
}

struct ChildSearch {
    const char* text;
    HWND found;
};

BOOL CALLBACK MatchChild(HWND h, LPARAM l) {
    auto* s = reinterpret_cast<ChildSearch*>(l);
    char buf[256];
    GetWindowTextA(h, buf, sizeof buf);
    if (std::strcmp(buf, s->text) != 0 || !IsWindowVisible(h)) return TRUE;
    s->found = h;
    return FALSE;
}

HWND Child(HWND parent, const char* text) {
    ChildSearch s{text, nullptr};
    EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The middle of a child window in its parent's client coordinates.
POINT Middle(HWND parent, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(parent, &p);
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 && !(argc == 2 && std::strcmp(argv[1], "click-tray") == 0)) {
        std::fprintf(stderr, "usage: ZazaWineHelper wait|alt-f4|endsession|board ARG [SECONDS]\n");
        return 2;
    }
    const std::string what = argv[1];
    if (what == "wait") {
        const int seconds = argc > 3 ? std::atoi(argv[3]) : 30;
        for (int i = 0; i < seconds * 10; ++i) {
            if (Find(argv[2])) return 0;
            Sleep(100);
        }
        return 1;
    }
    if (what == "alt-f4") {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        SetForegroundWindow(h);
        SetFocus(h);
        Sleep(300);
        Key(VK_MENU, false);
        Key(VK_F4, false);
        Key(VK_F4, true);
        Key(VK_MENU, true);
        return 0;
    }
    if (what == "endsession") {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        SendMessageA(h, WM_QUERYENDSESSION, 0, 0);
        SendMessageA(h, WM_ENDSESSION, TRUE, 0);
        return 0;
    }
    if (what == "slow") {
        std::string error;
        auto machine = sim::CSimMachine::Load(argv[2], error);
        if (!machine || !machine->HwMonitor()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (uint8_t reg : {0x01, 0x03, 0x11})
            machine->HwMonitor()->Poke(0, reg, 0x50);
        return 0;
    }
    if (what == "board") {
        std::string error;
        auto machine = sim::CSimMachine::Load(argv[2], error);
        if (!machine || !machine->HwMonitor()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        machine->HwMonitor()->Step();
        for (int fan = 0; fan < 3; ++fan)
            std::printf("fan%d drive %.4f\n", fan + 1, machine->HwMonitor()->FanDrive(fan));
        return 0;
    }
    if (what == "click-tab" && argc > 3) {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        // The window's page tabs: the tab control with the most tabs.
        HWND tab = nullptr;
        LRESULT most = 0;
        for (HWND c = FindWindowExA(h, nullptr, WC_TABCONTROLA, nullptr); c;
             c = FindWindowExA(h, c, WC_TABCONTROLA, nullptr)) {
            const LRESULT n = SendMessageA(c, TCM_GETITEMCOUNT, 0, 0);
            if (n > most) {
                most = n;
                tab = c;
            }
        }
        if (!tab) {
            std::fprintf(stderr, "no tab control in %s\n", argv[2]);
            return 1;
        }
        // The tab's own rectangle lives in the other process; the first tab
        // is clicked near the control's corner and the arrow keys go on.
        RECT r;
        GetWindowRect(tab, &r);
        POINT p{r.left + 12, r.top + 10};
        ScreenToClient(h, &p);
        ClickAt(h, p);
        for (int k = 0; k < std::atoi(argv[3]); ++k) {
            Key(VK_RIGHT, false);
            Key(VK_RIGHT, true);
        }
        return 0;
    }
    if (what == "click" && argc > 3) {
        HWND h = Find(argv[2]);
        HWND c = h ? Child(h, argv[3]) : nullptr;
        if (!c) return 1;
        ClickAt(h, Middle(h, c));
        return 0;
    }
    if (what == "click-at" && argc > 4) {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        ClickAt(h, POINT{std::atoi(argv[3]), std::atoi(argv[4])});
        return 0;
    }
    if (what == "key" && argc > 3) {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        SetForegroundWindow(h);
        Sleep(300);
        const WORD vk = static_cast<WORD>(std::atoi(argv[3]));
        Key(vk, false);
        Key(vk, true);
        return 0;
    }
    if (what == "gone") {
        const int seconds = argc > 3 ? std::atoi(argv[3]) : 30;
        for (int i = 0; i < seconds * 10; ++i) {
            if (!Find(argv[2])) return 0;
            Sleep(100);
        }
        return 1;
    }
    if (what == "height" && argc > 3) {
        const long wanted = std::atol(argv[3]);
        const int seconds = argc > 4 ? std::atoi(argv[4]) : 30;
        for (int i = 0; i < seconds * 10; ++i) {
            RECT r;
            HWND h = Find(argv[2]);
            if (h && GetWindowRect(h, &r) && r.bottom - r.top == wanted) return 0;
            Sleep(100);
        }
        return 1;
    }
    if (what == "click-tray") {
        // The system's own notification area under Wine is a window of its
        // own when no desktop panel holds the icons.
        HWND tray = FindWindowA(nullptr, "Wine System Tray");
        if (!tray || !IsWindowVisible(tray)) tray = FindWindowA("Shell_TrayWnd", nullptr);
        if (!tray) {
            std::fprintf(stderr, "no notification area\n");
            return 1;
        }
        RECT r;
        GetClientRect(tray, &r);
        // The icons are squares along the area, the first at its left end.
        const int side = r.bottom - r.top;
        ClickAt(tray, POINT{side / 2, side / 2});
        return 0;
    }
    if (what == "runvalue") {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                          KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return 1;
        char data[1024] = {};
        DWORD type = 0, size = sizeof data - 1;
        const LONG rc =
            RegQueryValueExA(key, argv[2], nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) return 1;
        std::printf("%s %s\n", type == REG_SZ ? "REG_SZ" : "other", data);
        return 0;
    }
    return 2;
}

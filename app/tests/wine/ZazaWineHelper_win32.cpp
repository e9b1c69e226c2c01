// A helper of the Zaza scenarios under Wine:
//   ZazaWineHelper wait TITLE SECONDS  waits for a visible top-level window
//   ZazaWineHelper alt-f4 TITLE        brings it to the front and types Alt+F4
//   ZazaWineHelper endsession TITLE    tells it the session ends (log-off)
//   ZazaWineHelper slow NAME           sets the default board's three fan
//                                      outputs (W83627THF) to a low duty
//   ZazaWineHelper board NAME          the simulated board's fans from the
//                                      shared state file (QUARN_SIM_STATE):
//                                      one line "fanN drive D" per chip fan
//   ZazaWineHelper kill TITLE          ends the window's process at once
//                                      (as the task manager does)
//   ZazaWineHelper kill-process EXE    ends every process of that file name
//   ZazaWineHelper fault TITLE         posts the test-mode fault message
//   ZazaWineHelper resume TITLE        sends the resume from sleep
//   ZazaWineHelper firmware-reset NAME puts the default board's three fans in
//                                      the chip's thermal cruise towards
//                                      127 degrees (the fans slow to a stop)
//   ZazaWineHelper modes NAME          one line "fanN mode M" per chip fan
//                                      (0 manual, 1 thermal cruise)
//   ZazaWineHelper process EXE SECONDS present|gone
//                                      waits until a process of that file
//                                      name runs, or none does
//   ZazaWineHelper tab TITLE INDEX     selects a page of the window's tab
//                                      control, as a click on its tab does
//   ZazaWineHelper click TITLE CAPTION K
//                                      clicks the K-th (0-based, left to
//                                      right) button of that caption in sight
//   ZazaWineHelper answer TITLE ID     chooses a button of a message box
//                                      (1 OK, 6 Yes, 7 No)
//   ZazaWineHelper front TITLE         brings a window to the front
//   ZazaWineHelper corner TITLE        moves a window to the screen's
//                                      bottom-right corner
//   ZazaWineHelper press TITLE TEXT    clicks the middle of the child window
//                                      with that text, with the pointer
//   ZazaWineHelper click-at TITLE X Y  clicks a point of the window (pixels)
//   ZazaWineHelper key TITLE VK        brings the window to the front and
//                                      types one key (virtual-key code)
//   ZazaWineHelper gone TITLE SECONDS  waits until no such window is visible
//   ZazaWineHelper height TITLE PX SECONDS  waits until the window is PX high
//   ZazaWineHelper click-tray          clicks the first icon of the
//                                      notification area
//   ZazaWineHelper runvalue NAME       prints the current user's auto-start
//                                      value NAME; status 1 when it is missing
//   ZazaWineHelper point TITLE X Y     the screen point of client point X, Y
//   ZazaWineHelper checked TITLE TEXT  1 or 0: the check box captioned TEXT
//   ZazaWineHelper colours TITLE X Y SECONDS
//                                      the colours of the text control at
//                                      client point X, Y (pixels), sampled
//                                      inside its top-right corner every
//                                      100 ms, one RRGGBB line per change
// Exit status 0 on success, 1 when the window or board is not there.
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"

#include <windows.h>

#include <tlhelp32.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

bool ProcessRuns(const char* exe) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32 e;
    e.dwSize = sizeof e;
    bool found = false;
    for (BOOL ok = Process32First(snap, &e); ok && !found; ok = Process32Next(snap, &e))
        found = lstrcmpiA(e.szExeFile, exe) == 0;
    CloseHandle(snap);
    return found;
}

// The fan mode fields of the default board's chip (W83627THF): register and
// shift of FAN1-FAN3, and their thermal cruise targets.
struct ModeField {
    uint8_t reg, shift, target;
};
constexpr ModeField kModeFields[3] = {{0x04, 2, 0x05}, {0x04, 4, 0x06}, {0x12, 1, 0x13}};

// The scenarios of the fans' safety beyond the program's life; 2 when the
// command is not one of them.
int SafetyCommand(const std::string& what, int argc, char** argv) {
    if (what == "kill" || what == "fault" || what == "resume") {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        if (what == "fault") {
            PostMessageA(h, RegisterWindowMessageA("TranqoV5.TestFault"), 0, 0);
        } else if (what == "resume") {
            // A resume as the system reports it: the automatic one, then the
            // one for a user who is present.
            SendMessageA(h, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
            SendMessageA(h, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
        } else {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
            if (!p) return 1;
            const BOOL ended = TerminateProcess(p, 9);
            WaitForSingleObject(p, 10000);
            CloseHandle(p);
            if (!ended) return 1;
        }
        return 0;
    }
    if (what == "firmware-reset" || what == "modes") {
        std::string error;
        auto machine = sim::CSimMachine::Load(argv[2], error);
        if (!machine || !machine->HwMonitor()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        sim::CSimHwMonitor& chip = *machine->HwMonitor();
        for (int fan = 0; fan < 3; ++fan) {
            const ModeField& m = kModeFields[fan];
            const uint8_t v = chip.Peek(0, m.reg);
            if (what == "modes") {
                std::printf("fan%d mode %d\n", fan + 1, (v >> m.shift) & 3);
                continue;
            }
            chip.Poke(0, m.reg, static_cast<uint8_t>((v & ~(3u << m.shift)) | (1u << m.shift)));
            chip.Poke(0, m.target, 0x7F);
        }
        return 0;
    }
    if (what == "kill-process") {
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snap == INVALID_HANDLE_VALUE) return 1;
        PROCESSENTRY32 e;
        e.dwSize = sizeof e;
        int ended = 0;
        for (BOOL ok = Process32First(snap, &e); ok; ok = Process32Next(snap, &e)) {
            if (lstrcmpiA(e.szExeFile, argv[2]) != 0) continue;
            if (HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, e.th32ProcessID)) {
                if (TerminateProcess(p, 9)) ++ended;
                WaitForSingleObject(p, 10000);
                CloseHandle(p);
            }
        }
        CloseHandle(snap);
        return ended ? 0 : 1;
    }
    if (what == "process" && argc > 4) {
        const bool present = std::strcmp(argv[4], "present") == 0;
        const int seconds = std::atoi(argv[3]);
        for (int i = 0; i <= seconds * 10; ++i) {
            if (ProcessRuns(argv[2]) == present) return 0;
            Sleep(100);
        }
        return 1;
    }
    return 2;
}

struct ButtonSearch {
    std::string caption;
    std::vector<std::pair<LONG, HWND>> found; // screen x, window
};

BOOL CALLBACK CollectButton(HWND h, LPARAM l) {
    auto* search = reinterpret_cast<ButtonSearch*>(l);
    char cls[32] = {}, text[128] = {};
    GetClassNameA(h, cls, sizeof cls);
    GetWindowTextA(h, text, sizeof text);
    RECT r;
    // Controls of the pages not shown lie far to the left of the window.
    // Plain push buttons and the window's own styled ones (both take BM_CLICK).
    const bool button = _stricmp(cls, "Button") == 0 || _stricmp(cls, "ZazaStyledButton") == 0;
    if (button && search->caption == text && IsWindowVisible(h) && GetWindowRect(h, &r) &&
        r.left > -1000)
        search->found.emplace_back(r.left, h);
    return TRUE;
}

// The window's main tab control: the child tab control with the most tabs
// (the fans' mode tabs have three).
HWND MainTabControl(HWND parent) {
    HWND best = nullptr;
    LRESULT most = 0;
    for (HWND t = FindWindowExA(parent, nullptr, WC_TABCONTROLA, nullptr); t;
         t = FindWindowExA(parent, t, WC_TABCONTROLA, nullptr)) {
        const LRESULT n = SendMessageA(t, TCM_GETITEMCOUNT, 0, 0);
        if (n > most) {
            most = n;
            best = t;
        }
    }
    return best;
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
    const char* cls;
    const char* text;
    HWND found;
};

BOOL CALLBACK FindChild(HWND h, LPARAM l) {
    ChildSearch* s = reinterpret_cast<ChildSearch*>(l);
    if (!IsWindowVisible(h)) return TRUE;
    char buf[256] = {};
    if (s->cls) {
        GetClassNameA(h, buf, sizeof buf);
        if (lstrcmpiA(buf, s->cls) != 0) return TRUE;
    }
    if (s->text) {
        GetWindowTextA(h, buf, sizeof buf);
        if (std::strcmp(buf, s->text) != 0) return TRUE;
    }
    s->found = h;
    return FALSE;
}

HWND Child(HWND parent, const char* cls, const char* text) {
    ChildSearch s{cls, text, nullptr};
    EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&s));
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

struct LabelSearch {
    POINT at;
    HWND found;
    long area;
};

BOOL CALLBACK FindLabel(HWND h, LPARAM l) {
    LabelSearch* s = reinterpret_cast<LabelSearch*>(l);
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    RECT r;
    if (lstrcmpiA(cls, "Static") != 0 || !IsWindowVisible(h) || !GetWindowRect(h, &r) ||
        !PtInRect(&r, s->at))
        return TRUE;
    const long area = static_cast<long>(r.right - r.left) * (r.bottom - r.top);
    if (!s->found || area < s->area) {
        s->found = h;
        s->area = area;
    }
    return TRUE;
}

// The colour inside the control's top-right corner as the screen shows it
// (copied off the screen: a window's own device context cannot be read).
COLORREF ScreenPixel(HWND control) {
    RECT r;
    if (!GetWindowRect(control, &r)) return CLR_INVALID;
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 1;
    bi.bmiHeader.biHeight = 1;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    COLORREF c = CLR_INVALID;
    if (bmp && bits) {
        HGDIOBJ old = SelectObject(mem, bmp);
        if (BitBlt(mem, 0, 0, 1, 1, screen, r.right - 3, r.top + 2, SRCCOPY)) {
            const uint32_t px = *static_cast<uint32_t*>(bits);
            c = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
        }
        SelectObject(mem, old);
    }
    if (bmp) DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return c;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 && !(argc == 2 && std::strcmp(argv[1], "click-tray") == 0)) {
        std::fprintf(stderr, "usage: ZazaWineHelper wait|alt-f4|endsession|slow|board|tab|click|"
                             "answer|front|corner|point|checked|colours|press|click-at|key|gone|height|"
                             "click-tray|runvalue|kill|kill-process|fault|resume|"
                             "firmware-reset|modes|process ARG...\n");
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
    if (what == "tab" && argc > 3) {
        HWND h = Find(argv[2]);
        HWND tab = h ? MainTabControl(h) : nullptr;
        if (!tab) return 1;
        const int wanted = std::atoi(argv[3]);
        // A click on each place of the tab row until the wanted tab is chosen.
        for (int x = 6; x < 560; x += 8) {
            if (SendMessageA(tab, TCM_GETCURSEL, 0, 0) == wanted) return 0;
            PostMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 10));
            PostMessageA(tab, WM_LBUTTONUP, 0, MAKELPARAM(x, 10));
            Sleep(150);
        }
        return SendMessageA(tab, TCM_GETCURSEL, 0, 0) == wanted ? 0 : 1;
    }
    if (what == "click" && argc > 4) {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        ButtonSearch search;
        search.caption = argv[3];
        EnumChildWindows(h, CollectButton, reinterpret_cast<LPARAM>(&search));
        std::sort(search.found.begin(), search.found.end());
        const size_t k = static_cast<size_t>(std::atoi(argv[4]));
        if (k >= search.found.size()) return 1;
        // Posted: the click's handler may run for minutes.
        PostMessageA(search.found[k].second, BM_CLICK, 0, 0);
        return 0;
    }
    if (what == "answer" && argc > 3) {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        // Until the box is gone: one that is still opening may miss it.
        for (int i = 0; i < 50 && IsWindow(h); ++i) {
            PostMessageA(h, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[3])), 0);
            Sleep(200);
        }
        return IsWindow(h) ? 1 : 0;
    }
    if (what == "front") {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(h);
        return 0;
    }
    if (what == "corner") {
        HWND h = Find(argv[2]);
        RECT r;
        if (!h || !GetWindowRect(h, &r)) return 1;
        const int w = r.right - r.left, hh = r.bottom - r.top;
        SetWindowPos(h, HWND_TOP, GetSystemMetrics(SM_CXSCREEN) - w,
                     GetSystemMetrics(SM_CYSCREEN) - hh, 0, 0, SWP_NOSIZE);
        return 0;
    }
    if (what == "press" && argc > 3) {
        HWND h = Find(argv[2]);
        HWND c = h ? Child(h, nullptr, argv[3]) : nullptr;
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
    if (what == "point" && argc > 4) {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        POINT p{std::atoi(argv[3]), std::atoi(argv[4])};
        ClientToScreen(h, &p);
        std::printf("%ld %ld\n", static_cast<long>(p.x), static_cast<long>(p.y));
        return 0;
    }
    if (what == "checked" && argc > 3) {
        HWND h = Find(argv[2]);
        HWND box = h ? Child(h, "Button", argv[3]) : nullptr;
        if (!box) return 1;
        std::printf("%d\n", SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        return 0;
    }
    if (what == "colours" && argc > 5) {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        POINT p{std::atoi(argv[3]), std::atoi(argv[4])};
        // The smallest visible text control there (the tab control lies
        // under the page's controls).
        ClientToScreen(h, &p);
        LabelSearch search{p, nullptr, 0};
        EnumChildWindows(h, FindLabel, reinterpret_cast<LPARAM>(&search));
        HWND c = search.found;
        if (!c) return 1;
        COLORREF last = CLR_INVALID;
        for (int i = 0; i < std::atoi(argv[5]) * 10; ++i) {
            const COLORREF now = ScreenPixel(c);
            if (now != last && now != CLR_INVALID)
                std::printf("%02x%02x%02x\n", GetRValue(now), GetGValue(now), GetBValue(now));
            last = now;
            Sleep(100);
        }
        return 0;
    }
    return SafetyCommand(what, argc, argv);
}

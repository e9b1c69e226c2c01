// A helper of the Zaza scenarios under Wine:
//   ZazaWineHelper wait TITLE SECONDS  waits for a visible top-level window
//   ZazaWineHelper alt-f4 TITLE        brings it to the front and types Alt+F4
//   ZazaWineHelper endsession TITLE    tells it the session ends (log-off)
//   ZazaWineHelper slow NAME           sets the default board's three fan
//                                      outputs (W83627THF) to a low duty
//   ZazaWineHelper board NAME          the simulated board's fans from the
//                                      shared state file (QUARN_SIM_STATE):
//                                      one line "fanN drive D" per chip fan
//   ZazaWineHelper page TITLE N        clicks the window's tab N (a press and
//                                      release posted to the tab control)
//   ZazaWineHelper move TITLE X Y      moves the window to screen point X, Y
//   ZazaWineHelper point TITLE X Y     the screen point of client point X, Y
//   ZazaWineHelper checked TITLE TEXT  1 or 0: the check box captioned TEXT
//   ZazaWineHelper colours TITLE X Y SECONDS
//                                      the colours of the control at client
//                                      point X, Y (pixels), sampled inside
//                                      its top-right corner every 100 ms, one
//                                      RRGGBB line per change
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

void Click(int x, int y) {
    SetCursorPos(x, y);
    Sleep(100);
    INPUT in[2];
    std::memset(in, 0, sizeof in);
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof in[0]);
    Sleep(200);
}

struct ChildSearch {
    const char* cls;
    const char* text;
    HWND found;
};

BOOL CALLBACK FindChild(HWND h, LPARAM l) {
    ChildSearch* s = reinterpret_cast<ChildSearch*>(l);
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
    if (argc < 3) {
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
    if (what == "page" && argc > 3) {
        HWND h = Find(argv[2]);
        // The window's page tabs: the tab control with the most tabs.
        HWND tab = nullptr;
        LRESULT most = 0;
        for (HWND c = h ? GetWindow(h, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) {
            char cls[64] = {};
            GetClassNameA(c, cls, sizeof cls);
            const LRESULT count = lstrcmpiA(cls, "SysTabControl32") == 0
                                      ? SendMessageA(c, TCM_GETITEMCOUNT, 0, 0)
                                      : 0;
            if (count > most) {
                most = count;
                tab = c;
            }
        }
        if (!tab) return 1;
        SetForegroundWindow(h);
        Sleep(200);
        // The tab's rectangle, asked for in the program's own memory.
        DWORD pid = 0;
        GetWindowThreadProcessId(tab, &pid);
        HANDLE process =
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (!process) return 1;
        void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
        RECT r{};
        SIZE_T got = 0;
        const bool ok = remote &&
                        SendMessageA(tab, TCM_GETITEMRECT, std::atoi(argv[3]),
                                     reinterpret_cast<LPARAM>(remote)) &&
                        ReadProcessMemory(process, remote, &r, sizeof r, &got) && got == sizeof r;
        if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        CloseHandle(process);
        if (!ok) {
            std::fprintf(stderr, "no rectangle of tab %s\n", argv[3]);
            return 1;
        }
        // The press and release reach the tab control as the mouse's would.
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(tab, WM_LBUTTONUP, 0, at);
        Sleep(300);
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
    if (what == "move" && argc > 4) {
        HWND h = Find(argv[2]);
        if (!h) return 1;
        SetWindowPos(h, nullptr, std::atoi(argv[3]), std::atoi(argv[4]), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    return 2;
}

// A helper of the Zaza scenarios under Wine:
//   ZazaWineHelper wait TITLE SECONDS  waits for a visible top-level window
//   ZazaWineHelper alt-f4 TITLE        brings it to the front and types Alt+F4
//   ZazaWineHelper endsession TITLE    tells it the session ends (log-off)
//   ZazaWineHelper slow NAME           sets the default board's three fan
//                                      outputs (W83627THF) to a low duty
//   ZazaWineHelper board NAME          the simulated board's fans from the
//                                      shared state file (QUARN_SIM_STATE):
//                                      one line "fanN drive D" per chip fan
// Exit status 0 on success, 1 when the window or board is not there.
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"

#include <windows.h>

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

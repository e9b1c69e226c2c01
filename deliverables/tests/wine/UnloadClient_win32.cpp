// A program of its own that uses QuarnA.dll as any other program may: it
// loads the library by name, binds the functions it needs with their
// standard-call prototypes, puts fans 1 and 2 in smart mode and then unloads
// the library, or ends the process, while the workers run. A second run of
// it reads the board through the shared state file (QUARN_SIM_STATE).
//
//   UnloadClient set D1 D2        sets fans 1 and 2 to duties D1 and D2
//   UnloadClient read             prints "fanN R": the duty registers of
//                                 the chip's first two fan outputs
//   UnloadClient free MS          smart mode, MS milliseconds, FreeLibrary
//   UnloadClient free-after-log   smart mode, FreeLibrary once the first
//                                 round's last line reached the log list
//   UnloadClient free-then-exit   smart mode, FreeLibrary, and the process
//                                 ends at once
//   UnloadClient free-then-exit-busy  the same, with the Super I/O bus's
//                                 shared named mutex held by the program
//                                 itself from before the unload: the
//                                 workers wait for the bus to write their
//                                 top steps when the process ends
//   UnloadClient free-then-hwa    smart mode entered and left, FreeLibrary,
//                                 and at once QuarnHwA.dll loaded by name
//                                 with other boards chosen (see ReuseHwa)
//   UnloadClient exit FILE        smart mode, 1.5 s, then the process ends
//                                 from main with both workers running; the
//                                 moment goes to FILE (ms since 1970)
//
// The log list is a list box with identifier 1 in the program's own window,
// kept in the foreground. After FreeLibrary the program checks that the
// call returned within 5 s, that the environment library is unloaded once
// its threads are gone (within 10 s), and that nothing of it runs later
// (6 s more, past the log thread's idle time). Exit codes: 0 fine, 2 usage,
// 3 a library or function missing, 4 smart mode refused, 5 FreeLibrary
// blocked, 6 the environment library stayed loaded, 7 no log line arrived,
// 8 the hardware access library answered for a board it did not attach.
#include "environment/FanStepTable.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"
#include "sim/SimSuperIo.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

using SetFanFn = int16_t(__stdcall*)(int16_t, int16_t);
using EnterFn = int16_t(__stdcall*)(int16_t, int16_t, double, double, int16_t,
                                    const _FANSTEPTABLE_*, int16_t, int16_t);

const _FANSTEPTABLE_ kFan1 = {0, {0x20, 0x40, 0x60, 0x80, 0xE0}};
const _FANSTEPTABLE_ kFan2 = {0, {0x10, 0x30, 0x50, 0x70, 0xC0}};

HWND g_list = nullptr;

// Waits ms milliseconds while the window's messages (the log lines sent to
// its list) are handled.
void Pump(DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        const DWORD now = GetTickCount();
        if (static_cast<int32_t>(end - now) <= 0) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    }
}

bool MakeLogWindow() {
    HWND window =
        CreateWindowExA(0, "STATIC", "Unload client", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                        300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) return false;
    g_list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, window,
                             reinterpret_cast<HMENU>(1), GetModuleHandleA(nullptr), nullptr);
    SetForegroundWindow(window);
    Pump(200);
    return g_list != nullptr;
}

int LogLines() {
    return g_list ? static_cast<int>(SendMessageA(g_list, LB_GETCOUNT, 0, 0)) : 0;
}

HMODULE g_dll = nullptr;

template <class F> F Bind(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(g_dll, name)));
}

int EnterSmartMode() {
    g_dll = LoadLibraryA("QuarnA.dll");
    if (!g_dll) {
        std::fprintf(stderr, "QuarnA.dll does not load (%lu)\n", GetLastError());
        return 3;
    }
    EnterFn enter = Bind<EnterFn>("veHwMonFanSmartModeEnter");
    if (!enter) return 3;
    if (enter(1, 1, 30.0, 80.0, 2, &kFan1, 2, 3) != 1 ||
        enter(2, 2, 30.0, 80.0, 2, &kFan2, 2, 3) != 1) {
        std::fprintf(stderr, "smart mode refused\n");
        return 4;
    }
    return 0;
}

volatile LONG g_freed = 0;

// Ends the process when FreeLibrary has not returned within 5 s. Only
// TerminateProcess can: a blocked unload holds the loader lock that an
// ordinary end of the process needs. The thread runs before FreeLibrary is
// called, since a thread cannot even start while the loader lock is held.
DWORD WINAPI Watchdog(LPVOID running) {
    SetEvent(static_cast<HANDLE>(running));
    Sleep(5000);
    if (!InterlockedCompareExchange(&g_freed, 0, 0)) {
        std::fprintf(stderr, "FreeLibrary has not returned within 5 s\n");
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 5);
    }
    return 0;
}

int FreeAndCheck() {
    HANDLE running = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE watchdog = CreateThread(nullptr, 0, Watchdog, running, 0, nullptr);
    if (!watchdog || WaitForSingleObject(running, 10000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "no watchdog thread\n");
        return 3;
    }
    CloseHandle(running);
    const DWORD start = GetTickCount();
    const BOOL freed = FreeLibrary(g_dll);
    InterlockedExchange(&g_freed, 1);
    std::printf("FreeLibrary returned %d after %lu ms\n", freed, GetTickCount() - start);
    CloseHandle(watchdog);
    // The environment library goes once the last of its threads has left.
    const DWORD unloadStart = GetTickCount();
    while (GetModuleHandleA("QuarnEnvA.dll") && GetTickCount() - unloadStart < 10000)
        Pump(50);
    if (GetModuleHandleA("QuarnEnvA.dll")) {
        std::fprintf(stderr, "QuarnEnvA.dll is still loaded 10 s after FreeLibrary\n");
        return 6;
    }
    std::printf("QuarnEnvA.dll unloaded after %lu ms\n", GetTickCount() - start);
    // Nothing of the library may run from here on: a thread left in its
    // code would crash the process within this time.
    Pump(6000);
    std::printf("still running 6 s later\n");
    return 0;
}

// Sets a variable for the libraries both ways they read it: the system's
// block and the runtime's copy behind getenv.
bool SetSetting(const char* name, const char* value) {
    const std::string line = std::string(name) + "=" + value;
    return _putenv(line.c_str()) == 0 && SetEnvironmentVariableA(name, *value ? value : nullptr);
}

// QuarnA.dll is gone, but QuarnEnvA.dll and QuarnHwA.dll below it may stay
// loaded a while longer (the log thread keeps the environment library until
// it has been idle). A program that loads QuarnHwA.dll now gets the library
// that is already there, and chooses its board as a fresh program would:
// the driver handle it asks for must stand for that board, and every access
// after it must reach that board or fail, never a board that is gone.
int ReuseHwa() {
    using GetHandleFn = void* (*)();
    using SetByteFn = int (*)(uint16_t, uint8_t);
    using GetByteFn = int (*)(uint16_t, uint8_t*);
    std::printf("QuarnEnvA.dll %s loaded after FreeLibrary\n",
                GetModuleHandleA("QuarnEnvA.dll") ? "still" : "no longer");
    const std::string stateFile =
        std::getenv("QUARN_SIM_STATE") ? std::getenv("QUARN_SIM_STATE") : "";
    HMODULE hwa = LoadLibraryA("QuarnHwA.dll");
    if (!hwa) return 3;
    auto getHandle = reinterpret_cast<GetHandleFn>(
        reinterpret_cast<void*>(GetProcAddress(hwa, "GetDriverHandle")));
    auto setByte = reinterpret_cast<SetByteFn>(
        reinterpret_cast<void*>(GetProcAddress(hwa, "HalSetIoPortValByte")));
    auto getByte = reinterpret_cast<GetByteFn>(
        reinterpret_cast<void*>(GetProcAddress(hwa, "HalGetIoPortValByte")));
    if (!getHandle || !setByte || !getByte) return 3;

    // The chip identification behind a configuration port, entered with
    // the key the board's maker uses.
    auto chipId = [&](uint16_t port, std::initializer_list<uint8_t> key) {
        for (uint8_t k : key)
            if (setByte(port, k) != 1) return -1;
        uint8_t high = 0, low = 0;
        if (setByte(port, 0x20) != 1 || getByte(port + 1, &high) != 1 || setByte(port, 0x21) != 1 ||
            getByte(port + 1, &low) != 1)
            return -1;
        return high << 8 | low;
    };
    struct Step {
        const char* board;
        bool stateFile; // the board shared through the case's state file
        bool ready;
        uint16_t port;
        int id; // what the chip identification reads, when ready
    } const steps[] = {
        {"it8712f", false, true, 0x4E, 0x8712},
        {"no-such-board", false, false, 0x4E, 0},
        {"default", true, true, 0x2E, 0x8283},
    };
    int failed = 0;
    for (const Step& step : steps) {
        if (!SetSetting("QUARN_SIM_BOARD", step.board) ||
            !SetSetting("QUARN_SIM_STATE", step.stateFile ? stateFile.c_str() : ""))
            return 3;
        void* handle = getHandle();
        const bool valid = handle != INVALID_HANDLE_VALUE && handle != nullptr;
        if (valid) CloseHandle(handle);
        int id = -1;
        uint8_t value = 7;
        int read = -1;
        if (valid) {
            id = step.port == 0x4E ? chipId(0x4E, {0x87, 0x01, 0x55, 0xAA})
                                   : chipId(0x2E, {0x87, 0x87});
            setByte(step.port, 0xAA); // the Winbond exit key; the ITE chip ignores it
        } else {
            read = getByte(step.port, &value);
        }
        std::printf("%s: handle %s, id %04X, read %d value %d\n", step.board,
                    valid ? "valid" : "invalid", id < 0 ? 0 : id, read, value);
        if (valid != step.ready || (step.ready && id != step.id) ||
            (!step.ready && (read != 0 || value != 0))) {
            std::fprintf(stderr, "%s: expected %s\n", step.board,
                         step.ready ? "the board's chip" : "no handle and failing reads");
            failed = 8;
        }
    }
    FreeLibrary(hwa);
    if (failed) return failed;
    // Both libraries go once the last thread has left them.
    const DWORD start = GetTickCount();
    while ((GetModuleHandleA("QuarnEnvA.dll") || GetModuleHandleA("QuarnHwA.dll")) &&
           GetTickCount() - start < 10000)
        Pump(50);
    if (GetModuleHandleA("QuarnEnvA.dll") || GetModuleHandleA("QuarnHwA.dll")) {
        std::fprintf(stderr, "QuarnEnvA.dll or QuarnHwA.dll still loaded 10 s later\n");
        return 6;
    }
    std::printf("both libraries unloaded %lu ms after QuarnHwA.dll was freed\n",
                GetTickCount() - start);
    return 0;
}

uint64_t NowMs() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return t / 10000 - 11644473600000ull;
}

int Read() {
    const char* name = std::getenv("QUARN_SIM_BOARD");
    std::string error;
    auto machine = sim::CSimMachine::Load(name ? name : "default", error);
    if (!machine || !machine->HwMonitor() || !machine->SuperIo()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    const sim::HwChipLayout& layout = sim::LayoutOf(machine->SuperIo()->Model());
    for (int fan = 0; fan < 2; ++fan)
        std::printf("fan%d %d\n", fan + 1, machine->HwMonitor()->Peek(0, layout.fans[fan].outReg));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 2) return 2;
    const std::string what = argv[1];
    if (what == "read") return Read();
    if (what == "set" && argc == 4) {
        g_dll = LoadLibraryA("QuarnA.dll");
        SetFanFn set = g_dll ? Bind<SetFanFn>("veHwMonSetFanSpeed") : nullptr;
        if (!set) return 3;
        return set(1, static_cast<int16_t>(std::atoi(argv[2]))) == 1 &&
                       set(2, static_cast<int16_t>(std::atoi(argv[3]))) == 1
                   ? 0
                   : 4;
    }
    if (!MakeLogWindow()) {
        std::fprintf(stderr, "no window for the log\n");
        return 3;
    }
    if (const int r = EnterSmartMode()) return r;
    if (what == "free" && argc == 3) {
        Pump(static_cast<DWORD>(std::atoi(argv[2])));
        return FreeAndCheck();
    }
    if (what == "free-then-exit") {
        // The process ends at once after the unload, before the workers
        // that were told to stop may have run again.
        Pump(500);
        FreeLibrary(g_dll);
        return 0;
    }
    if (what == "free-then-exit-busy") {
        // The name hardware-monitoring programs share for the Super I/O bus.
        HANDLE bus = CreateMutexA(nullptr, FALSE, "Global\\Access_ISABUS.HTP.Method");
        Pump(500);
        if (!bus || WaitForSingleObject(bus, 5000) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "cannot take the bus mutex\n");
            return 3;
        }
        FreeLibrary(g_dll);
        // Long enough for the workers to wait for the bus, not for their
        // wait to end.
        Sleep(50);
        return 0;
    }
    if (what == "free-then-hwa") {
        // Smart mode left in full (each fan at its top step, its worker
        // gone); only the log thread's idle time keeps the libraries.
        Pump(1500);
        using ExitFn = int16_t(__stdcall*)(int16_t);
        ExitFn leave = Bind<ExitFn>("veHwMonFanSmartModeExit");
        if (!leave) return 3;
        if (leave(1) != 1 || leave(2) != 1) {
            std::fprintf(stderr, "smart mode not left with the fans at their top steps\n");
            return 4;
        }
        FreeLibrary(g_dll);
        return ReuseHwa();
    }
    if (what == "free-after-log") {
        // The first round ends with its separator; the worker then waits its
        // interval. Once the list has not grown for 500 ms, the last line
        // so far has just been delivered.
        int lines = -1;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 10000) {
            Pump(500);
            const int now = LogLines();
            if (now > 9 && now == lines) break;
            lines = now;
        }
        std::printf("%d log lines before FreeLibrary\n", LogLines());
        if (LogLines() <= 9) return 7;
        return FreeAndCheck();
    }
    if (what == "exit" && argc == 3) {
        Pump(1500);
        std::printf("%d log lines; ending the process\n", LogLines());
        if (FILE* f = std::fopen(argv[2], "w")) {
            std::fprintf(f, "%llu\n", static_cast<unsigned long long>(NowMs()));
            std::fclose(f);
        }
        return 0;
    }
    return 2;
}

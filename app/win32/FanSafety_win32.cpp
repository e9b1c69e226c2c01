#include "app/win32/FanSafety_win32.h"

#include "app/board/GuardianCommand.h"
#include "app/shell/AppShell.h"
#include "os/Os.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace zaza {

namespace {

// How long a second faulting thread waits for the first one's fans.
constexpr int kWaitForRunnerSteps = 150;
constexpr DWORD kWaitForRunnerStepMs = 100;
// A guardian whose board is not open by then is left running unwatched.
constexpr DWORD kGuardianReadyMs = 10000;
constexpr DWORD kFreshStackThreadMs = 10000;

std::atomic<DWORD> g_runner{0};

DWORD WINAPI FailsafeThread(void*) {
    RunFailsafeOnce();
    return 0;
}

// The fans to full duty, then the process ends at once: no destructors, no
// library unloading and no crash dialog, all of which could hang or undo
// the duty in a damaged process.
[[noreturn]] void FailsafeAndEnd(UINT code, bool freshStack) {
    const DWORD self = GetCurrentThreadId();
    DWORD none = 0;
    if (!g_runner.compare_exchange_strong(none, self)) {
        // Another thread runs it (or this one faulted inside it): wait for
        // the other one, never for oneself.
        if (none != self)
            for (int i = 0; i < kWaitForRunnerSteps && FailsafeRunning(); ++i)
                Sleep(kWaitForRunnerStepMs);
        TerminateProcess(GetCurrentProcess(), code);
    } else if (freshStack) {
        // An overflowed stack has no room for the commands: a thread of its
        // own sends them (a bus lock held by the overflowed thread is then
        // out of reach, and the guardian acts instead).
        if (HANDLE t = CreateThread(nullptr, 64 * 1024, FailsafeThread, nullptr, 0, nullptr)) {
            WaitForSingleObject(t, kFreshStackThreadMs);
            CloseHandle(t);
        }
    } else {
        RunFailsafeOnce();
    }
    TerminateProcess(GetCurrentProcess(), code);
    for (;;)
        Sleep(INFINITE);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
    const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 1;
    FailsafeAndEnd(code, code == EXCEPTION_STACK_OVERFLOW);
}

void OnTerminate() {
    FailsafeAndEnd(3, false);
}

void OnAbort(int) {
    FailsafeAndEnd(3, false);
}

// --- The test mode --------------------------------------------------------------

enum class TestFault { None, AccessViolation, Terminate, Thread };
TestFault g_testFault = TestFault::None;
UINT g_testFaultMessage = 0;
// Read through a volatile so that the compiler emits the access as written.
volatile uintptr_t g_badAddress = 0x10;

void AccessViolation() {
    *reinterpret_cast<volatile int*>(g_badAddress) = 1;
}

DWORD WINAPI FaultingThread(void*) {
    AccessViolation();
    return 0;
}

void ForceFault() {
    switch (g_testFault) {
    case TestFault::AccessViolation:
        AccessViolation();
        break;
    case TestFault::Terminate:
        throw std::runtime_error("test fault");
    case TestFault::Thread:
        if (HANDLE t = CreateThread(nullptr, 0, FaultingThread, nullptr, 0, nullptr))
            CloseHandle(t);
        break;
    case TestFault::None:
        break;
    }
}

void ReadTestMode() {
    std::string mode;
    if (!os::Os().GetEnvironment(kTestFaultVariable, mode)) return;
    if (mode == "access-violation")
        g_testFault = TestFault::AccessViolation;
    else if (mode == "terminate")
        g_testFault = TestFault::Terminate;
    else if (mode == "thread")
        g_testFault = TestFault::Thread;
    if (g_testFault != TestFault::None)
        g_testFaultMessage = RegisterWindowMessageA(kTestFaultMessage);
}

std::string Folder(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

HANDLE InheritableEvent() {
    SECURITY_ATTRIBUTES sa;
    std::memset(&sa, 0, sizeof sa);
    sa.nLength = sizeof sa;
    sa.bInheritHandle = TRUE;
    return CreateEventA(&sa, TRUE, FALSE, nullptr);
}

uint32_t Value(HANDLE h) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
}

} // namespace

void InstallFaultHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::set_terminate(OnTerminate);
    std::signal(SIGABRT, OnAbort);
    ReadTestMode();
}

CWin32FanSafety::CWin32FanSafety() {
    InstallFaultHandlers();
}

CWin32FanSafety::~CWin32FanSafety() {
    if (clean_) CloseHandle(static_cast<HANDLE>(clean_));
    if (guardian_) CloseHandle(static_cast<HANDLE>(guardian_));
}

bool CWin32FanSafety::Arm(const FailsafeFans& fans) {
    IFanSafety::Arm(fans);
    if (guardian_ || fans.count == 0) return false;
    const std::string program = Folder(os::Os().ExecutablePath()) + kGuardianFile;
    if (!os::Os().FileExists(program)) return false;

    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                         SYNCHRONIZE, TRUE, 0))
        return false;
    HANDLE clean = InheritableEvent();
    HANDLE ready = InheritableEvent();
    bool started = false;
    if (clean && ready) {
        GuardianCommand c;
        c.parent = Value(self);
        c.clean = Value(clean);
        c.ready = Value(ready);
        c.fans = fans;
        std::string line = "\"" + program + "\" " + FormatGuardianCommand(c);
        STARTUPINFOA si;
        std::memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        PROCESS_INFORMATION pi;
        std::memset(&pi, 0, sizeof pi);
        if (CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &si, &pi)) {
            CloseHandle(pi.hThread);
            guardian_ = pi.hProcess;
            HANDLE waits[2] = {ready, pi.hProcess};
            started = WaitForMultipleObjects(2, waits, FALSE, kGuardianReadyMs) == WAIT_OBJECT_0;
        }
    }
    CloseHandle(self);
    if (ready) CloseHandle(ready);
    clean_ = clean;
    return started;
}

void CWin32FanSafety::Disarm(bool allFull) {
    IFanSafety::Disarm(allFull);
    if (allFull && clean_) SetEvent(static_cast<HANDLE>(clean_));
}

void FanSafetyWindowMessage(unsigned message, uintptr_t wParam) {
    IAppLifetime* app = CurrentLifetime();
    if (!app) return;
    if (message == WM_POWERBROADCAST &&
        (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND ||
         wParam == PBT_APMRESUMECRITICAL)) {
        // From the event loop, not inside the system's call.
        app->Post([] {
            if (IAppLifetime* a = CurrentLifetime()) a->Resumed();
        });
        return;
    }
    if (g_testFaultMessage && message == g_testFaultMessage) app->Post(ForceFault);
}

} // namespace zaza

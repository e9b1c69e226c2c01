// The Windows side of keeping the fans safe: the process's fault handlers
// (an unhandled exception in any thread, a C++ termination, an abort) that
// set the armed fans to full duty and end the process at once, the guardian
// process, and the main window's messages for it: the resume from sleep and,
// in a test mode only, a forced fault.
#pragma once

#include "app/board/FanSafety.h"

#include <cstdint>

namespace zaza {

// The guardian's file, beside the program.
constexpr const char* kGuardianFile = "ZazaGuardian.exe";
// The test mode: this environment variable, read once at start, names the
// fault that the window message kTestFaultMessage forces. Without it (or
// with any other value) the message does nothing.
constexpr const char* kTestFaultVariable = "ZAZA_TEST_FAULT";
constexpr const char* kTestFaultMessage = "TranqoV5.TestFault";

class CWin32FanSafety : public IFanSafety {
public:
    // Installs the fault handlers for the life of the process.
    CWin32FanSafety();
    ~CWin32FanSafety() override;
    CWin32FanSafety(const CWin32FanSafety&) = delete;
    CWin32FanSafety& operator=(const CWin32FanSafety&) = delete;

    // Starts the guardian and waits (bounded) until its board is open.
    bool Arm(const FailsafeFans& fans) override;
    void Disarm(bool allFull) override;

private:
    void* guardian_ = nullptr;
    void* clean_ = nullptr;
};

// Installs the handlers (once; later calls do nothing).
void InstallFaultHandlers();

// For the main window's procedure, before the window's own: a resume from
// sleep lets the application apply its fan modes again (from the event
// loop), and in the test mode the forced fault is queued.
void FanSafetyWindowMessage(unsigned message, uintptr_t wParam);

} // namespace zaza

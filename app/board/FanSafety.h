// Keeping the fans safe when the program does not end through End_Proc:
// the list of fans that a fault handler or the guardian process sets to full
// duty, the call that sends it, and the program's side of the guardian. The
// resume from sleep is the application object's (CZazaApp::OnResume).
//
// The fault path runs in a process that may be corrupt: it reads only the
// fixed list armed at start-up, allocates nothing and calls only the flat
// function that sets a duty, bound before. That function takes the Super I/O
// bus lock of the library for each command. A lock that the faulting thread
// itself holds (the fault struck inside a chip operation) nests, so the
// command is a new, whole register sequence that takes over from the one cut
// off; a lock held by another thread is waited for a bounded time per
// attempt and the fan is tried again; a fan that never gets its duty is left
// to the guardian, which acts once the process is gone.
#pragma once

#include "app/model/AppTables.h"

#include <cstdint>

namespace zaza {

// The fans to set: 1-based fan numbers and the chip's full duty.
struct FailsafeFans {
    int16_t fans[kFanSlots] = {};
    int count = 0;
    int16_t fullDuty = 0;
};

// Every present fan of the tables and the fan chip's full duty (none when
// the chip has no full scale).
FailsafeFans FailsafeFansOf(const AppTables& tables);

// Sends the full duty to each listed fan, each tried up to attempts times,
// and takes the fans that took it off the list: what is left did not. The
// flat function veHwMonSetFanSpeed must be bound (quarn::Bind).
void SendFailsafeDuty(FailsafeFans& fans, int attempts);

// The process-wide list of the fault handlers: armed once the fans are known,
// read by the fault path.
void ArmFailsafe(const FailsafeFans& fans);
bool FailsafeArmed();
// The fault path: the armed fans at full duty, once per process. False when
// nothing was armed or another thread runs (or ran) it; true when every fan
// took its duty.
bool RunFailsafeOnce();
// True while some thread runs it.
bool FailsafeRunning();
// Forgets the armed list and the run, for tests.
void ResetFailsafe();

// The program's means to keep the fans safe beyond its life. The base does
// nothing but record (the headless build and its tests); the Windows program
// installs the fault handlers and starts the guardian process.
class IFanSafety {
public:
    virtual ~IFanSafety() = default;
    // Start-up found the fans; true when a guardian watches the program.
    virtual bool Arm(const FailsafeFans& fans) {
        armed = fans;
        ++arms;
        return false;
    }
    // End_Proc has run: allFull says every fan took its full duty, and only
    // then may the guardian end without touching them.
    virtual void Disarm(bool allFull) {
        disarmed = true;
        disarmedAllFull = allFull;
    }

    FailsafeFans armed;
    int arms = 0;
    bool disarmed = false;
    bool disarmedAllFull = false;
};

} // namespace zaza

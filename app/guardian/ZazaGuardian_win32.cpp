// ZazaGuardian.exe: started by Zaza once its fans are known, with the board
// open the same way (the flat library by its name through the search path
// Zaza set up, on the same board or simulated board). It waits for Zaza's
// end. When End_Proc reports every fan at full duty it ends without touching
// them; when Zaza is gone without that (killed, crashed), it sets every fan
// Zaza saw present to the chip's full duty, trying again while the bus is
// busy, and ends. It never sends anything but full duty, and it never
// outlives Zaza by more than that.
//
// Exit status: 0 Zaza ended cleanly, 1 the fans were set to full duty, 2 a
// bad command line or a board that cannot be opened, 4 some fan would not
// take its duty.
#include "app/board/FanSafety.h"
#include "app/board/FlatBinding.h"
#include "app/board/GuardianCommand.h"

#include <windows.h>

#include <cstdint>
#include <string>

using namespace zaza;

namespace {

// Rounds of full-duty commands over the fans that did not take it yet.
constexpr int kRounds = 20;
constexpr DWORD kRoundPauseMs = 250;
constexpr int kAttemptsPerRound = 2;

HANDLE Handle(uint32_t value) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
}

// A library that cannot be bound ends the guardian quietly: it has nothing
// to show and nothing it may do without the library.
void QuietFatal(const char*, const std::string&) {
    ExitProcess(2);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    GuardianCommand command;
    if (!ParseGuardianCommand(GuardianArguments(GetCommandLineA()), command)) return 2;
    // Handles that were not inherited leave nothing to watch.
    for (uint32_t h : {command.parent, command.clean})
        if (WaitForSingleObject(Handle(h), 0) == WAIT_FAILED) return 2;
    quarn::SetFatalHandler(QuietFatal);

    // The board is opened now, while Zaza is still starting, so that the
    // end needs no loading and no parsing.
    if (quarn::veLibInfoIsDriverReady() != 1) return 2;
    const int16_t full = quarn::veHwMonGetMaxDuty();
    if (full <= 0 || !quarn::Bind("veHwMonSetFanSpeed")) return 2;
    command.fans.fullDuty = full;
    SetEvent(Handle(command.ready));
    CloseHandle(Handle(command.ready));

    // The clean end first: when both are there, Zaza ended through End_Proc.
    HANDLE waits[2] = {Handle(command.clean), Handle(command.parent)};
    const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0) return 0;
    if (r == WAIT_OBJECT_0 + 1 && WaitForSingleObject(waits[0], 0) == WAIT_OBJECT_0) return 0;
    // Zaza is gone without End_Proc (or the wait itself failed, which leaves
    // nothing to watch): the fans go to full duty.
    FailsafeFans pending = command.fans;
    for (int round = 0; round < kRounds && pending.count > 0; ++round) {
        if (round > 0) Sleep(kRoundPauseMs);
        SendFailsafeDuty(pending, kAttemptsPerRound);
    }
    return pending.count == 0 ? 1 : 4;
}

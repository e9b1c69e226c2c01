#include "DeadBusHolder.h"

#include "hwaccess/BusLock.h"

#include <windows.h>

namespace smartfantest {

namespace {
DWORD WINAPI Hold(LPVOID holding) {
    CBusGuard bus(Bus::SuperIo);
    SetEvent(static_cast<HANDLE>(holding));
    Sleep(INFINITE);
    return 0;
}
} // namespace

void DieHoldingTheBus() {
    HANDLE holding = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, Hold, holding, 0, nullptr);
    WaitForSingleObject(holding, INFINITE);
    TerminateThread(thread, 9);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(holding);
}

} // namespace smartfantest

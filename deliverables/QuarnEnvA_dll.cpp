// QuarnEnvA.dll's entry point. A program that unloads QuarnA.dll gives its
// smart fan workers up (each keeps this library loaded until it has set its
// fan to its top step and gone); when the program then ends at once, the
// system ends those workers wherever they are, and their fans are set to
// their top steps here. The entry point waits for no thread.
#include "environment/CSmartFanWorker.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved) CSmartFanWorker::AbandonedTopStepsAtProcessEnd();
    return TRUE;
}

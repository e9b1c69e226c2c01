// QuarnA.dll creates its board, processor and OS-information objects when it
// is loaded and ends them when it is unloaded. Its entry point never waits
// for a thread: the loader lock it runs under is one that every ending
// thread needs. At an unload the smart fan workers are only told to stop
// (each keeps the environment library loaded until it has set its fan to
// the top step and gone); as the process ends, when the system has already
// ended them, each of their fans is set to its top step here.
#include "flat/FlatObjects.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // Nothing may leave the loader's call; objects that cannot be made
        // now are made at the first call.
        try {
            flat::Get();
        } catch (...) {
        }
        break;
    case DLL_PROCESS_DETACH:
        if (reserved)
            flat::AtProcessEnd();
        else
            flat::ReleaseAtUnload();
        break;
    default:
        break;
    }
    return TRUE;
}

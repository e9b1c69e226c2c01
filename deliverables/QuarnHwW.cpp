// QuarnHwW.dll: the hardware access library of the UTF-16 builds. It holds
// the same code as QuarnHwA.dll (the hwaccess, hwmonitor and platform
// layers, whose static initialisation opens the driver), with the UTF-16
// text operations of CCpuW among it; the entry point has nothing to do.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

// QuarnHwA.dll: the hardware access library. Its code comes from the
// hwaccess, hwmonitor and platform layers; the library's load-time step
// (opening the driver) runs from their static initialisation, so the DLL
// entry point itself has nothing to do on attach or detach.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

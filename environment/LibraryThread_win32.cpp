// A thread that pins the module holding this code: the reference is taken
// before the thread starts and given back by FreeLibraryAndExitThread,
// which never returns into the module it may unload.
#include "environment/LibraryThread.h"

#include <windows.h>

#include <new>

namespace envthread {

namespace {

struct Start {
    void (*entry)(void*);
    void* argument;
    HMODULE module;
};

DWORD WINAPI Trampoline(LPVOID p) {
    const Start start = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    start.entry(start.argument);
    FreeLibraryAndExitThread(start.module, 0);
    return 0;
}

} // namespace

bool StartDetached(void (*entry)(void*), void* argument) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&Trampoline), &module))
        return false;
    Start* start = new (std::nothrow) Start{entry, argument, module};
    if (!start) {
        FreeLibrary(module);
        return false;
    }
    HANDLE thread = CreateThread(nullptr, 0, Trampoline, start, 0, nullptr);
    if (!thread) {
        delete start;
        FreeLibrary(module);
        return false;
    }
    CloseHandle(thread);
    return true;
}

} // namespace envthread

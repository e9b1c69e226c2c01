// Natively the library is never unloaded under a running thread: a plain
// detached thread.
#include "environment/LibraryThread.h"

#include <thread>

namespace envthread {

bool StartDetached(void (*entry)(void*), void* argument) {
    try {
        std::thread(entry, argument).detach();
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace envthread

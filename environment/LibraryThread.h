// Threads of the environment library that end by themselves. A program may
// unload the library while one of them still runs (a smart fan worker that
// was told to stop, the log delivery), and no thread may then run code that
// is gone: on Windows each such thread holds its own reference on the
// library's module while it runs and drops it as its very last step, so the
// library stays loaded until its last thread has left it.
#pragma once

namespace envthread {

// Starts entry(argument) on a detached thread; false when no thread could
// be made (entry then never runs). Nothing waits for the thread: it tells
// whoever needs to know that it is done through its own means.
bool StartDetached(void (*entry)(void*), void* argument);

} // namespace envthread

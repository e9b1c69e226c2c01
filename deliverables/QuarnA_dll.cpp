// QuarnA.dll creates its board, processor and OS-information objects when it
// is loaded, and ends them (smart fan workers first) when it is unloaded.
#include "flat/FlatObjects.h"

namespace {
struct LoadTime {
    LoadTime() { flat::Get(); }
    ~LoadTime() { flat::Reset(); }
} g_loadTime;
} // namespace

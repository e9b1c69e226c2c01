// The native build's log target: the last lines in memory, for tests and
// diagnostics to read back.
#include "environment/CSmartFanWorker.h"

#include <deque>
#include <mutex>

namespace {

struct Kept {
    std::mutex mutex;
    std::deque<std::string> lines;
};

Kept& Log() {
    static Kept kept;
    return kept;
}

} // namespace

void SmartFanLogWrite(const char* line) {
    if (!line) return;
    Kept& k = Log();
    std::lock_guard<std::mutex> lock(k.mutex);
    if (k.lines.size() == kSmartFanLogKept) k.lines.pop_front();
    k.lines.emplace_back(line);
}

std::vector<std::string> SmartFanLogLines() {
    Kept& k = Log();
    std::lock_guard<std::mutex> lock(k.mutex);
    return std::vector<std::string>(k.lines.begin(), k.lines.end());
}

void SmartFanLogClear() {
    Kept& k = Log();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.lines.clear();
}

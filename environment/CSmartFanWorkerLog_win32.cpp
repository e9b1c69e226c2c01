// The Windows log target: each line becomes a new item of the list box with
// identifier 1 of whatever window is in the foreground when it is delivered.
// Callers only queue the line; a delivery thread of its own sends it, with a
// bounded wait, so that a busy or hung window holds up no worker. The thread
// ends when it has been idle for a while and starts again with the next line;
// it keeps the library loaded while it runs.
#include "environment/CSmartFanWorker.h"
#include "environment/LibraryThread.h"

#include <windows.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

// Lines waiting beyond this are dropped: the log is a diagnostic aid and
// must not grow without bound while no list takes them.
constexpr size_t kQueued = 1024;
constexpr UINT kSendTimeoutMs = 1000;
constexpr auto kIdleEnd = std::chrono::seconds(5);

struct Queue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::string> lines;
    bool delivering = false;
};

// Never destroyed: the delivery thread may still hold it while the process
// ends.
Queue& TheQueue() {
    static Queue* q = new Queue();
    return *q;
}

bool IsListBox(HWND control) {
    char name[64] = {};
    if (GetClassNameA(control, name, sizeof name) <= 0) return false;
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::strstr(name, "listbox") != nullptr;
}

void Deliver(const std::string& line) {
    HWND window = GetForegroundWindow();
    if (!window) return;
    HWND list = GetDlgItem(window, 1);
    if (!list || !IsListBox(list)) return;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()),
                        SMTO_NORMAL | SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
}

void DeliveryLoop(void*) {
    Queue& q = TheQueue();
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        if (q.lines.empty() && !q.cv.wait_for(lock, kIdleEnd, [&] { return !q.lines.empty(); })) {
            q.delivering = false;
            return;
        }
        std::string line = std::move(q.lines.front());
        q.lines.pop_front();
        lock.unlock();
        Deliver(line);
        lock.lock();
    }
}

} // namespace

void SmartFanLogWrite(const char* line) {
    if (!line) return;
    Queue& q = TheQueue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (q.lines.size() >= kQueued) return;
        try {
            q.lines.emplace_back(line);
            // The delivery thread holds the library loaded while it runs, so
            // an unload within its idle time leaves it code to return to.
            if (!q.delivering && envthread::StartDetached(&DeliveryLoop, nullptr))
                q.delivering = true;
        } catch (...) {
            return;
        }
    }
    q.cv.notify_one();
}

std::vector<std::string> SmartFanLogLines() {
    return {};
}

void SmartFanLogClear() {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.lines.clear();
}

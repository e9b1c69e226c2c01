#include "app/board/FanSafety.h"

#include "app/board/FlatBinding.h"

#include <atomic>

namespace zaza {

namespace {

// Each fault-path command may wait for a bus that another thread holds.
constexpr int kFaultAttempts = 4;

FailsafeFans g_armed;
std::atomic<bool> g_isArmed{false};
// 0 not run, 1 running, 2 done.
std::atomic<int> g_run{0};

} // namespace

FailsafeFans FailsafeFansOf(const AppTables& tables) {
    FailsafeFans f;
    const int full = MaxPwmOfChip(tables.FanChip);
    f.fullDuty = static_cast<int16_t>(full > 0 ? full : 0);
    for (size_t i = 0; i < tables.FanInfo.size() && f.count < kFanSlots; ++i)
        if (tables.FanInfo[i].Exists) f.fans[f.count++] = static_cast<int16_t>(i + 1);
    return f;
}

void SendFailsafeDuty(FailsafeFans& fans, int attempts) {
    // Without a full scale nothing can be sent: every fan stays listed.
    if (fans.fullDuty <= 0) return;
    int kept = 0;
    for (int i = 0; i < fans.count && i < kFanSlots; ++i) {
        int sent = 0;
        for (int a = 0; a < attempts && sent != 1; ++a)
            sent = quarn::veHwMonSetFanSpeed(fans.fans[i], fans.fullDuty);
        if (sent != 1) fans.fans[kept++] = fans.fans[i];
    }
    fans.count = kept;
}

void ArmFailsafe(const FailsafeFans& fans) {
    g_isArmed.store(false);
    g_armed = fans;
    g_isArmed.store(true, std::memory_order_release);
}

bool FailsafeArmed() {
    return g_isArmed.load(std::memory_order_acquire);
}

bool RunFailsafeOnce() {
    if (!FailsafeArmed()) return false;
    int idle = 0;
    if (!g_run.compare_exchange_strong(idle, 1)) return false;
    FailsafeFans pending = g_armed;
    SendFailsafeDuty(pending, kFaultAttempts);
    g_run.store(2);
    return pending.count == 0;
}

bool FailsafeRunning() {
    return g_run.load() == 1;
}

void ResetFailsafe() {
    g_isArmed.store(false);
    g_armed = FailsafeFans();
    g_run.store(0);
}

// --- The application's side ---------------------------------------------------

} // namespace zaza

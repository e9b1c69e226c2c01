#include "app/board/FanSafety.h"

#include "app/fans/FanControl.h"
#include "app/board/FlatBinding.h"
#include "app/startup/modMain.h"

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

void CZazaApp::ArmFanSafety() {
    const FailsafeFans fans = FailsafeFansOf(tables_);
    // The fault path must not look anything up: the duty function is bound
    // now (a failure here is fatal, as for any other function).
    if (!quarn::Bind("veHwMonSetFanSpeed")) return;
    ArmFailsafe(fans);
    if (!safety_) return;
    Log(safety_->Arm(fans) ? "frmMain.FanGuardian.Started" : "frmMain.FanGuardian.NotStarted", 1);
}

void CZazaApp::OnResume() {
    if (!loaded_ || closing_ || ended_) return;
    Log("frmMain.OnResume.Start", 1);
    // A smart worker sends a duty only when its step changes, so a chip that
    // lost its settings would keep the firmware's: each is ended (its fan
    // left at the top step) and the mode's next tick starts a fresh one.
    for (size_t i = 0; i < tables_.FanInfo.size() && i < static_cast<size_t>(kFanSlots); ++i) {
        const FanInfoEntry& fan = tables_.FanInfo[i];
        if (!fan.Exists || !fan.Controllable) continue;
        const int16_t n = static_cast<int16_t>(i + 1);
        if (quarn::veHwMonFanSmartModeExit(n) == 1)
            Log("FAN" + std::to_string(n) + " smart mode restarted", 2);
    }
    if (quarn::veHwMonRestoreFanModes() == 1)
        Log("Fan modes restored", 2);
    else
        Log("Fan modes could not be restored", 3);
    // The modes' duties now rather than at the next second; a tick that is
    // running (a handler letting events run) sends them itself.
    if (tmrSetFan.Enabled() && !tmrSetFan.Running()) fanControl_->tmrSetFan_Timer();
    Log("frmMain.OnResume.End", 1);
}

} // namespace zaza

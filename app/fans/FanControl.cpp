#include "app/fans/FanControl.h"

#include "app/ui/Controls.h"
#include "app/board/FlatBinding.h"
#include "app/model/Settings.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace zaza {

namespace {

bool SamePrefix(const std::string& a, const std::string& b) {
    return a.compare(0, 3, b, 0, 3) == 0 && a.size() >= 3 && b.size() >= 3;
}

int16_t ToInt16(double v) {
    long r = RoundHalfEven(v);
    r = std::max<long>(INT16_MIN, std::min<long>(INT16_MAX, r));
    return static_cast<int16_t>(r);
}

} // namespace

int16_t PwmForRpm(const FanTableEntry& table, long rpm) {
    const int16_t target = static_cast<int16_t>(rpm);
    const std::vector<int32_t>& down = table.DownRPM;
    if (down.empty()) return 0;
    for (size_t i = 0; i < down.size(); ++i)
        if (down[i] > target) return static_cast<int16_t>(i == 0 ? 0 : i - 1);
    return static_cast<int16_t>(down.size() - 1);
}

uint8_t StepTableEntry(int16_t duty) {
    return static_cast<uint8_t>(std::max<int>(0, std::min<int>(255, duty)));
}

int TempIndexOfFan(const AppTables& tables, int n) {
    const int count = static_cast<int>(tables.TempInfo.size());
    if (n < 0 || n >= static_cast<int>(tables.FanInfo.size())) return count;
    for (int t = 0; t < count; ++t)
        if (SamePrefix(tables.TempInfo[t].ChipLabel, tables.FanInfo[n].ChipLabel)) return t;
    return count;
}

int FanIndexOfTemp(const AppTables& tables, int t) {
    const int count = static_cast<int>(tables.FanInfo.size());
    if (t < 0 || t >= static_cast<int>(tables.TempInfo.size())) return count;
    for (int n = 0; n < count; ++n)
        if (SamePrefix(tables.FanInfo[n].ChipLabel, tables.TempInfo[t].ChipLabel)) return n;
    return count;
}

int16_t LowestTemperature(const TempInfoEntry& temp) {
    int16_t lowest = kNoLowestTemperature;
    for (int16_t v : temp.History)
        if (v != 0 && v < lowest) lowest = v;
    return lowest;
}

int SelectedMode(const CControl& tabFanMode) {
    const int i = tabFanMode.SelectedTab();
    const auto& tabs = tabFanMode.Tabs();
    if (i < 0 || i >= static_cast<int>(tabs.size())) return 0;
    if (tabs[i] == "Smart") return 1;
    if (tabs[i] == "Manual") return 2;
    return 0;
}

CFanControl::CFanControl(FanControlContext context) : c_(std::move(context)) {
    c_.tmrSetFan.Tick = [this] { tmrSetFan_Timer(); };
    c_.tmrMaintainSpeed.Tick = [this] { tmrMaintainSpeed_Timer(); };
    c_.tmrFinalProtect.Tick = [this] { tmrFinalProtect_Timer(); };
}

void CFanControl::HoldFan(int n) {
    c_.tmrSetFan.SetEnabled(false);
    CalibratingFan = n;
    LeaveSmartMode(n);
}

void CFanControl::ReleaseFan(bool resumeModes) {
    CalibratingFan = -1;
    if (resumeModes) c_.tmrSetFan.SetEnabled(true);
}

void CFanControl::Send(int n, long duty) {
    const FanInfoEntry& fan = c_.tables.FanInfo[n];
    if (fan.MaxPWM <= 0) return;
    duty = std::max<long>(0, std::min<long>(fan.MaxPWM, duty));
    quarn::veHwMonSetFanSpeed(static_cast<int16_t>(n + 1), static_cast<int16_t>(duty));
}

void CFanControl::LeaveSmartMode(int n) {
    if (n < 0 || n >= kFanSlots) return;
    smartRunning_[n] = false;
    quarn::veHwMonFanSmartModeExit(static_cast<int16_t>(n + 1));
}

void CFanControl::SendDuty(int n, long duty) {
    const AppTables& tables = c_.tables;
    if (n < 0 || n >= kFanSlots || n >= static_cast<int>(tables.FanInfo.size())) return;
    const FanInfoEntry& fan = tables.FanInfo[n];
    if (!fan.Exists || !fan.Controllable) return;
    if (protected_[n] || !fan.Calibrated || !ControlEnabled(n)) duty = fan.MaxPWM;
    Send(n, duty);
}

bool CFanControl::Temperature(int t, float& value) const {
    const auto& temps = c_.tables.TempInfo;
    if (t < 0 || t >= static_cast<int>(temps.size())) return false;
    value = temps[t].Value;
    return true;
}

float CFanControl::ManualThreshold(int n, int k) const {
    static const float defaults[4] = {65, 55, 45, 35};
    return inputs_ ? inputs_->ManualThreshold(n, k) : defaults[k];
}

int16_t CFanControl::FractionPwm(int n, double fraction) const {
    const AppTables& tables = c_.tables;
    const double full = tables.FanInfo[n].FullSpeed;
    return PwmForRpm(tables.FanTable[n], ToInt16(full * fraction));
}

bool CFanControl::ControlEnabled(int n) const {
    return inputs_ && inputs_->ControlEnabled(n);
}

void CFanControl::tmrSetFan_Timer() {
    AppTables& tables = c_.tables;
    const int fans = std::min<int>(kFanSlots, static_cast<int>(tables.FanInfo.size()));
    for (int n = 0; n < fans; ++n) {
        const FanInfoEntry& fan = tables.FanInfo[n];
        if (!fan.Exists || !fan.Controllable) continue;
        // Only a fan in Smart mode keeps its worker: any other duty would be
        // fought over.
        const bool smart = fan.FanMode == 2 && !protected_[n] && fan.Calibrated &&
                           n < static_cast<int>(tables.FanTable.size()) && ControlEnabled(n);
        if (!smart && smartRunning_[n]) LeaveSmartMode(n);
        if (protected_[n] || !fan.Calibrated || n >= static_cast<int>(tables.FanTable.size()) ||
            !ControlEnabled(n)) {
            Send(n, fan.MaxPWM);
            continue;
        }
        const int t = TempIndexOfFan(tables, n);
        float T = 0;
        const bool hasTemp = Temperature(t, T);
        switch (fan.FanMode) {
        case 1: {
            // Control is on, so the page gives its target.
            const double target = inputs_->SimpleTarget(n);
            Send(n, PwmForRpm(tables.FanTable[n], ToInt16(target)));
            break;
        }
        case 2:
            SetSmart(n, t);
            break;
        case 3: {
            // Without a temperature of its own the fan has no band.
            if (!hasTemp) break;
            long duty;
            if (ManualThreshold(n, 3) > T)
                duty = 0;
            else if (ManualThreshold(n, 2) > T)
                duty = FractionPwm(n, 0.4);
            else if (ManualThreshold(n, 1) > T)
                duty = FractionPwm(n, 0.6);
            else if (ManualThreshold(n, 0) > T)
                duty = FractionPwm(n, 0.8);
            else
                duty = fan.MaxPWM;
            Send(n, duty);
            break;
        }
        default:
            break;
        }
    }
}

void CFanControl::SetSmart(int n, int t) {
    AppTables& tables = c_.tables;
    const FanInfoEntry& fan = tables.FanInfo[n];
    _FANSTEPTABLE_ steps{};
    steps.LimitFlag = 0;
    steps.Steps[0] = 0;
    steps.Steps[1] = StepTableEntry(FractionPwm(n, 0.4));
    steps.Steps[2] = StepTableEntry(FractionPwm(n, 0.6));
    steps.Steps[3] = StepTableEntry(FractionPwm(n, 0.8));
    steps.Steps[4] = StepTableEntry(fan.MaxPWM);
    const bool hasTemp = t >= 0 && t < static_cast<int>(tables.TempInfo.size());
    const int16_t lowest = hasTemp ? LowestTemperature(tables.TempInfo[t]) : kNoLowestTemperature;
    const int16_t ok = quarn::veHwMonFanSmartModeEnter(
        static_cast<int16_t>(n + 1), static_cast<int16_t>(t + 1), static_cast<double>(lowest),
        kDangerTemperature, fan.SmartLevel, &steps, kSmartInitialStep, kSmartInterval);
    if (ok == 1) smartRunning_[n] = true;
    if (!c_.DebugMode || !c_.DebugMode()) return;
    c_.Log_Write(std::string("SmartMode = ") + (ok == 1 ? "True" : "False"), 0);
    c_.Log_Write("Target FAN = " + std::to_string(n), 0);
    c_.Log_Write("Target Temp = " + std::to_string(t), 0);
    c_.Log_Write("MinTemp = " + std::to_string(lowest), 0);
    c_.Log_Write("DangerTemp = 80", 0);
    c_.Log_Write("SilentLevel = " + std::to_string(fan.SmartLevel), 0);
    for (int k = 0; k < 5; ++k)
        c_.Log_Write(
            "FanStepTable(" + std::to_string(k) + ") = " + std::to_string(steps.Steps[k]), 0);
    c_.Log_Write("Initial Step = 2", 0);
    c_.Log_Write("Interval = 3", 0);
    c_.Log_Write("", 0);
}

void CFanControl::tmrMaintainSpeed_Timer() {
    AppTables& tables = c_.tables;
    const int fans = std::min<int>(kFanSlots, static_cast<int>(tables.FanInfo.size()));
    for (int n = 0; n < fans; ++n) {
        const FanInfoEntry& fan = tables.FanInfo[n];
        if (!fan.Exists || !fan.Controllable || n == CalibratingFan) continue;
        // A fan that tmrSetFan drives at full duty (no calibration, control
        // off, held by protection) has no start-up duty below that: a
        // restart there must not slow it.
        if (fan.CurSpeed > 0) weakKick_[n] = false;
        const bool full = protected_[n] || !fan.Calibrated || !ControlEnabled(n) || weakKick_[n];
        const long restart = full ? fan.MaxPWM : fan.StartUpPWM;
        bool kick = false;
        if (fan.FanMode == 1) {
            // The stored target is read only for a fan that stands.
            kick = fan.CurSpeed <= 0 &&
                   SettingsView{c_.settings}.FanSimpleSpeed(n + 1, fan.FullSpeed) != 0;
        } else if (fan.FanMode == 3) {
            float T = 0;
            if (!Temperature(TempIndexOfFan(tables, n), T)) continue;
            kick = ManualThreshold(n, 3) < T && fan.CurSpeed <= 0;
        }
        if (!kick) continue;
        Send(n, restart);
        // Still standing at the next round after this kick: the start-up
        // duty is not enough for this fan, so the rounds kick at full until
        // it turns.
        if (restart != fan.MaxPWM) weakKick_[n] = true;
    }
}

void CFanControl::tmrFinalProtect_Timer() {
    struct Limit {
        const char* prefix;
        float celsius;
        bool notice;
    };
    static const Limit limits[] = {
        {"CPU", 80.0f, true}, {"SYS", 60.0f, false}, {"PWR", 70.0f, false}};
    AppTables& tables = c_.tables;
    const int temps = std::min<int>(kTempSlots, static_cast<int>(tables.TempInfo.size()));
    for (int t = 0; t < temps; ++t) {
        const TempInfoEntry& temp = tables.TempInfo[t];
        if (!temp.Exists) continue;
        const Limit* limit = nullptr;
        for (const Limit& l : limits)
            if (temp.ChipLabel.compare(0, 3, l.prefix) == 0) limit = &l;
        if (!limit) continue;
        const int f = FanIndexOfTemp(tables, t);
        // A temperature without a fan of its own has nothing to drive; a fan
        // that cannot be controlled has no duty to send.
        if (f >= static_cast<int>(tables.FanInfo.size())) continue;
        FanInfoEntry& fan = tables.FanInfo[f];
        if (f < kFanSlots) protected_[f] = temp.Value > limit->celsius;
        if (temp.Value > limit->celsius) {
            if (f < kFanSlots && smartRunning_[f]) LeaveSmartMode(f);
            if (fan.Exists && fan.Controllable) Send(f, fan.MaxPWM);
            if (limit->notice && ShowProtectionNotice) ShowProtectionNotice();
        } else if (ControlEnabled(f)) {
            const int mode = inputs_->SelectedMode(f);
            if (mode >= 0) fan.FanMode = static_cast<int16_t>(mode + 1);
        }
    }
    long product = 1;
    for (int n = 0; n < kFanSlots; ++n)
        product *= n < static_cast<int>(tables.FanInfo.size()) ? tables.FanInfo[n].FanMode : 0;
    if (product != 0 && CloseProtectionNotice) CloseProtectionNotice();
}

} // namespace zaza

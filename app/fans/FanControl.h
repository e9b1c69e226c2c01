// The fan control modes: the lookups that turn a target speed into a duty
// through a fan's calibration table and pair fans with temperatures by their
// label prefix, and the three timers that carry the modes out: tmrSetFan
// (the mode's duty every second), tmrMaintainSpeed (restarts stalled fans)
// and tmrFinalProtect (full duty above a fixed temperature limit).
// Everything runs on the window thread.
#pragma once

#include "app/fans/FanInterfaces.h"
#include "app/model/AppTables.h"
#include "app/model/Settings.h"
#include "app/ui/EventLoop.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zaza {

class CControl;

// What the fan modes work on: the tables, the settings, the three timers of
// the main window that carry the modes out, and the diagnostic trace
// (written only in debug mode).
struct FanControlContext {
    AppTables& tables;
    CSettings& settings;
    CTimer& tmrSetFan;
    CTimer& tmrMaintainSpeed;
    CTimer& tmrFinalProtect;
    std::function<bool()> DebugMode;
    std::function<void(const std::string&, int)> Log_Write;
};

// The highest duty whose recorded falling-sweep rpm does not exceed the
// target (taken as a 16-bit integer); the last duty when every recorded rpm
// is at or below it. A target below the rpm at duty 0 gives 0 (never a duty
// below the table). An empty table gives 0.
int16_t PwmForRpm(const FanTableEntry& table, long rpm);
// A lookup result stored as one entry of the byte step table: 0 to 255.
uint8_t StepTableEntry(int16_t duty);
// The first temperature slot whose chip label starts with the same three
// characters as fan slot n's; one past the last slot when none matches.
int TempIndexOfFan(const AppTables& tables, int n);
// The first fan slot matched the same way to temperature slot t.
int FanIndexOfTemp(const AppTables& tables, int t);
// The lowest non-zero whole degree in the history; 250 when there is none.
int16_t LowestTemperature(const TempInfoEntry& temp);
// 0, 1 or 2 by the caption of the selected tab: "Simple", "Smart", "Manual"
// (0 for any other caption).
int SelectedMode(const CControl& tabFanMode);

constexpr double kDangerTemperature = 80.0;
constexpr int16_t kSmartInitialStep = 2;
constexpr int16_t kSmartInterval = 3;
constexpr int16_t kNoLowestTemperature = 250;

class CFanControl : public IFanDuty, public IFanHold {
public:
    // Attaches the three timers.
    explicit CFanControl(FanControlContext context);
    // The user's choices (the fan-control page); without them every fan
    // runs at full duty. They must outlive this object.
    void SetInputs(const IFanModeInputs* inputs) { inputs_ = inputs; }

    void tmrSetFan_Timer();
    void tmrMaintainSpeed_Timer();
    void tmrFinalProtect_Timer();

    // Ends the smart worker of fan slot n, when one may run, so that no
    // other controller fights the one that takes the fan over (the worker
    // leaves its fan at full duty). For a fan leaving Smart mode: another
    // mode, control switched off, a calibration run starting.
    void LeaveSmartMode(int n) override;
    // A duty for fan slot n from the window's sliders, kept within
    // 0..MaxPWM; full duty instead while the fan is not calibrated, its
    // control is off or protection holds it.
    void SendDuty(int n, long duty) override;

    // Calibration's hold on a fan.
    void HoldFan(int n) override;
    void ReleaseFan(bool resumeModes) override;

    // The final-protection notice for an over-hot CPU, and the closing of an
    // open one once every fan has a mode again; empty until the notice
    // window exists.
    std::function<void()> ShowProtectionNotice;
    std::function<void()> CloseProtectionNotice;

    // The fan slot a calibration is sweeping (-1: none). The restart timer
    // leaves it alone: a kick while the sweep holds a low duty would put a
    // wrong speed into its table and a wrong start-up duty into its settings.
    int CalibratingFan = -1;

private:
    // Sends the duty to fan slot n, kept within 0..MaxPWM of the fan; nothing
    // to a fan without a known full scale.
    void Send(int n, long duty);
    // The current Celsius temperature of slot t; false for a slot outside
    // the table (a fan without a partner).
    bool Temperature(int t, float& value) const;
    // Manual threshold k (0 highest .. 3 lowest) of fan n, in Celsius.
    float ManualThreshold(int n, int k) const;
    int16_t FractionPwm(int n, double fraction) const;
    bool ControlEnabled(int n) const;
    void SetSmart(int n, int t);

    FanControlContext c_;
    const IFanModeInputs* inputs_ = nullptr;
    // Fans that protection holds at full duty until their temperature is
    // back at or below its limit.
    std::array<bool, kFanSlots> protected_{};
    // Fans whose smart worker was started and not ended since.
    std::array<bool, kFanSlots> smartRunning_{};
    // Fans the restart timer kicked at their start-up duty and that have not
    // turned since: the next kick is at full duty (the fan on the board may
    // need more than its stored start-up duty, a fan replaced since its
    // calibration, say).
    std::array<bool, kFanSlots> weakKick_{};
};

} // namespace zaza

// The monitoring timers of the main window: fan, temperature and voltage
// readings with their labels, bars, markers, history and graphs, and the
// warning tick that blinks the labels of readings outside their limits.
// Everything runs on the window thread; a fan tick lets window events run
// between its readings, so other ticks may run inside it.
#pragma once

#include "app/model/AppTables.h"
#include "app/ui/Controls.h"
#include "app/ui/EventLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zaza {

// The colours of a warning label (value, limit or name label) in their normal
// and alarm states.
struct WarningColours {
    Colour back;
    Colour text;
};
constexpr WarningColours kValueNormal = {Rgb(136, 255, 136), Rgb(0, 0, 128)};
constexpr WarningColours kLimitNormal = {Rgb(255, 255, 208), Rgb(0, 0, 128)};
constexpr WarningColours kNameNormal = {Rgb(244, 243, 238), Rgb(64, 64, 64)};
constexpr WarningColours kAlarm = {Rgb(255, 0, 0), Rgb(255, 255, 255)};

// Normal colours of a label by its control name ("Cur", "Limit", "Label").
WarningColours NormalColoursOf(const std::string& controlName);
// Normal colours: bold off, Tag "0". Alarm colours: bold on, Tag "1".
void SetNormalColours(CControl& label);
void SetAlarmColours(CControl& label);

// The out-of-range rules; a reading equal to a limit is outside it.
bool TempOverLimit(double celsius, double hiLimit);
bool VoltOutOfRange(double volts, double hiLimit, double loLimit);

// The trimmed mean of 2 x count readings: the count / 2 lowest and highest
// dropped, the middle count averaged, halves to even.
int32_t TrimmedMean(std::vector<int32_t> readings, int count);

class CMonitoring {
public:
    // The form, loop and tables must outlive the object.
    CMonitoring(CForm& frm, CEventLoop& loop, AppTables& tables);
    CMonitoring(const CMonitoring&) = delete;
    CMonitoring& operator=(const CMonitoring&) = delete;

    // Installs the tick handlers.
    void Attach(CTimer& getFan, CTimer& getTemp, CTimer& getVoltage, CTimer& showWarning);

    void GetFan_Tick();
    void GetTemp_Tick();
    void GetVoltage_Tick();
    void ShowWarning_Tick();

    // 2 x count readings of fan slot n in one hold of the bus, window events
    // let run after them; a reading above 1.5 x FullSpeed counts as 0.
    int32_t AverageFanSpeed(int slot, int count);
    // Blinks a label on the time of day: normal colours on even tenths of a
    // second, alarm colours on odd ones.
    void Warning_Blink(CControl& label);

    // The shared write position of the temperature histories.
    int16_t HistoryPos() const { return historyPos_; }
    void SetHistoryPos(int16_t pos) { historyPos_ = pos; }

    // Seconds since midnight, local time (replaceable for tests).
    std::function<double()> SecondsOfDay;
    // Told at the end of every warning tick whether any reading is outside
    // its limits (the warning sound follows it).
    std::function<void(bool warning)> WarningSound;
    // The program's folder (the animation files lie in its "\Pics").
    std::string ProgramFolder;

    // The fan-control page's animation of fan slot n by its speed (only
    // while that page is selected).
    void UpdateFanAnimation(int slot);

private:
    void ShowFanSpeed(int slot, int32_t speed);
    void ShowTemperature(int slot);
    void AddHistory();
    std::unique_ptr<classWaveForm> OwnGraph(const VoltInfoEntry& e, int row);

    CForm& frm_;
    CEventLoop& loop_;
    AppTables& tables_;
    int16_t historyPos_ = 0;
    // The graphs this object made (their event hook is its own loop).
};

// Seconds since local midnight, with milliseconds.
double LocalSecondsOfDay();

} // namespace zaza

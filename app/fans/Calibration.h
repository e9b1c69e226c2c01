// Fan calibration: for one fan, the speed of each duty on a falling sweep
// from full duty to 0 (with its gaps filled on straight lines, the fan's
// speed table FanTable) and on a rising sweep back up (the duty that starts
// a standing fan, StartUpPWM). A run starts with the fan's Calibrate button,
// draws its points live into the fan's picture box picCalibrate and lists
// them in the window frmCalibrate; the Stop button ends it early. Only a
// completed run changes the fan's table, its FanInfo fields and the saved
// settings. The run has no thread of its own: it executes inside the click,
// on the window thread, and lets window events run while it waits.
#pragma once

#include "app/fans/FanInterfaces.h"
#include "app/model/AppTables.h"
#include "app/model/Settings.h"
#include "app/readings/Monitoring.h"
#include "app/shell/AppShell.h"
#include "app/ui/Controls.h"
#include "app/ui/EventLoop.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zaza {


enum class Sweep { Falling, Rising };

// Waits s seconds in 40 ms sleeps, letting window events run after each,
// floor(s x 1000 / 40) + 1 sleeps in all.
void WaitSeconds(CEventLoop& loop, double seconds);
constexpr uint32_t kWaitSliceMs = 40;
// Readings averaged per point (2 x this many are taken).
constexpr int kCalibrationReadings = 10;

// One measured point: the duty and its speed in the column of its sweep
// (DownRPM falling, UpRPM rising; the other is 0).
struct MeasuredPoint {
    int16_t PWM = 0;
    int32_t UpRPM = 0;
    int32_t DownRPM = 0;
};
// Sends the duty to fan slot n, waits 0.3 s (falling) or 0.5 s (rising) and
// averages the speed; a negative average counts as 0.
MeasuredPoint MeasurePoint(CEventLoop& loop, CMonitoring& monitoring, int n, int duty, Sweep sweep);

// The five sweep bounds: full scale, its half, quarter and eighth, and 0.
std::array<double, 5> CalibrationBreakpoints(int maxPwm);
// The duties each sweep measures, in order; consecutive segments may share a
// bound, which is then measured twice.
std::vector<int> SweepDuties(int maxPwm, Sweep sweep);

// A graph point in twips: x from the duty on a linear or logarithmic axis,
// y from the rpm of the sweep's column; the plotting area is 127 pixels wide
// from x = 7 and 120 pixels high above y = 134.
struct GraphPoint {
    int32_t x = 0;
    int32_t y = 0;
};
GraphPoint CalibrationPoint(const FanTableEntry& table, int duty, bool logarithmic, bool rising,
                            int maxPwm, int32_t fullSpeed, int twipsPerPixelX, int twipsPerPixelY);

// Fills the gaps (zero entries) of DownRPM on straight lines between their
// measured neighbours; index 0 is never changed. The last entry must be
// non-zero (the line needs an upper neighbour).
void FillUpTable(FanTableEntry& table);
// One above the highest zero of DownRPM; 0 when none is zero.
int16_t FindMinPWM(const FanTableEntry& table);
// The lowest duty whose UpRPM is above 0; one past the table when none is.
int16_t FindStartUpPWM(const FanTableEntry& table);

// Why a finished sweep gives no table.
enum class CalibrationFault {
    None,
    NoSpeedAtFullDuty, // DownRPM at full duty is 0: the fan did not turn
    NeverStarted,      // the rising sweep never saw the fan turn
};
// Checks the sweeps of a completed run before anything is evaluated.
CalibrationFault CheckSweeps(const FanTableEntry& table);

// What a run works on: the main window's form, the tables, the settings,
// the loop, the speed readings, the hold on the fan, the dialogs; the
// window's timers (a click that arrives inside one of their handlers waits
// until it is done), whether the program is closing, the spin-up to full
// duty before the sweep, and the diagnostic trace.
struct CalibrationContext {
    CForm& frm;
    AppTables& tables;
    CSettings& settings;
    CEventLoop& loop;
    CMonitoring& monitoring;
    IFanHold& hold;
    IAppShell& shell;
    std::vector<const CTimer*> timers;
    std::function<bool()> Closing;
    std::function<void(int)> SpinUp;
    std::function<void(const std::string&, int)> Log;
};

class CCalibration {
public:
    // Builds frmCalibrate and installs the handlers of the calibration
    // buttons of the main window; what the context refers to must outlive
    // the object.
    explicit CCalibration(CalibrationContext context);
    ~CCalibration();
    CCalibration(const CCalibration&) = delete;
    CCalibration& operator=(const CCalibration&) = delete;

    // The run on fan slot n (btnCalibrate click).
    void btnCalibrate_Click(int n);
    // A mouse button on btnCalibrate: three right buttons in a row show the
    // last run's graph and table again.
    void btnCalibrate_MouseDown(int n, const MouseEvent& e);
    void btnStopCalibrate_Click(int n);
    void btnCloseCalibrate_Click(int n);

    CForm& frmCalibrate() { return *frm_; }
    bool StopRequested() const { return stopRequested_; }
    // The fan slot of the run in progress; -1 when none runs.
    int Running() const { return running_; }

private:
    void Log(int n, const std::string& text);
    void Draw(int n, const FanTableEntry& table, int duty, bool rising);
    bool Halted() const;
    // Stops the run when the protection holds fan n at full duty.
    void StopIfProtected(int n);
    void Finish(int n, FanTableEntry& work, uint64_t runStart);
    void EndRun(int n);

    bool Closing() const { return c_.Closing && c_.Closing(); }

    CalibrationContext c_;
    IAppShell& shell_;
    std::unique_ptr<CForm> frm_;
    bool stopRequested_ = false;
    int running_ = -1;
    int rightClicks_ = 0;
    bool penSet_ = false;
    GraphPoint pen_;
};

} // namespace zaza

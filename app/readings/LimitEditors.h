// The main window's limit and interval editors (spin controls): a fan's
// low-speed limit, a temperature's high limit in the shown unit, a voltage's
// high and low limits in millivolts, the three reading intervals, and the
// switch between the two voltage pages. Every change takes effect at once
// and is saved.
#pragma once

#include "app/model/AppTables.h"
#include "app/model/Settings.h"
#include "app/ui/Controls.h"
#include "app/ui/EventLoop.h"
#include "app/ui/PanelSwitch.h"

#include <functional>
#include <string>

namespace zaza {

// What the editors work on: the main window's form and its panel switch
// (asked at each use; null while there is none), the tables, the settings,
// the three reading timers and the diagnostic trace (message, level).
struct LimitEditorsContext {
    CForm& frm;
    AppTables& tables;
    CSettings& settings;
    CTimer& tmrGetFan;
    CTimer& tmrGetTemp;
    CTimer& tmrGetVoltage;
    std::function<IPanelSwitch*()> Panels;
    std::function<void(const std::string&, int)> Log;
};

// The interval editors move in 0.1 s steps up to 1 s and in 0.5 s steps
// above: the step of a click by the value clicked on and its direction.
int IntervalStep(int milliseconds, int direction);

class CLimitEditors {
public:
    explicit CLimitEditors(LimitEditorsContext context);
    CLimitEditors(const CLimitEditors&) = delete;
    CLimitEditors& operator=(const CLimitEditors&) = delete;

    // Installs the editors' events; discovery and the settings have set
    // their values and ranges before.
    void Attach();

    void updFanLoLimit_Change(int slot);
    void updTempHiLimit_Change(int slot);
    void updVoltHiLimit_Change(int row);
    void updVoltLoLimit_Change(int row);
    void updInterval_Change(int index);
    void updVoltSwap_Change();
    // The mouse over a voltage graph: its tip gives the current reading.
    void picVoltWaveForm_MouseMove(int row);

private:
    void VoltLimitChanged(int row, bool high);
    void Log(const std::string& message, int level) {
        if (c_.Log) c_.Log(message, level);
    }

    LimitEditorsContext c_;
};

} // namespace zaza

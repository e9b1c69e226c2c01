#include "app/startup/Discovery.h"

#include "app/board/FlatBinding.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace zaza {

namespace {

constexpr size_t kLabelBuffer = 20;
constexpr size_t kInfoBuffer = 100;
const char kDegree[] = "\xB0";

void Log(DiscoveryContext& c, const std::string& message, int level) {
    if (c.Log) c.Log(message, level);
}

// The switcher that moves a panel's controls with it, if frm has one.
CMainWindow* Window(DiscoveryContext& c) {
    return c.window ? c.window : MainWindowOf(c.frm);
}

void Enable(CTimer* t) {
    if (t) t->SetEnabled(true);
}

double ToFahrenheit(double c) {
    return c * 1.8 + 32;
}

void Hide(CForm& frm, const char* const* names, size_t count, int index) {
    for (size_t k = 0; k < count; ++k)
        if (CControl* ctl = frm.Find(names[k], index)) ctl->SetVisible(false);
}

// Centres a marker horizontally on a position in twips.
void CentreOn(CControl& marker, double x) {
    marker.SetLeft(static_cast<int>(RoundHalfEven(x - marker.Width() / 2.0)));
}

} // namespace

void Initial_Temp(DiscoveryContext& c) {
    Log(c, "frmMain.Initial_Temp.Start", 1);
    CForm& frm = c.frm;
    const SettingsView view{c.settings};
    const bool inF = frm("chkShowTempInF").Checked() != 0;
    auto& info = c.tables.TempInfo;
    info.assign(kTempSlots, TempInfoEntry());
    int16_t count = 0;
    for (int i = 0; i < kTempSlots; ++i) {
        const int n = i + 1;
        TempInfoEntry& e = info[i];
        char label[kLabelBuffer] = {};
        const double value = quarn::veHwMonGetTemperatureC(static_cast<int16_t>(n), label);
        e.Value = static_cast<float>(value);
        e.ChipLabel = CutAtNul(label, sizeof label);
        e.Exists = value > 0 && value < 100;
        if (!e.Exists) {
            static const char* const row[] = {"lblTempLabel",   "lblCurTemp",    "lblC",
                                              "lblTempHiLimit", "imgTempBar",    "imgTempIndex",
                                              "picTempLimit",   "updTempHiLimit"};
            Hide(frm, row, sizeof row / sizeof row[0], i);
            Log(c, "Hide TEMP" + std::to_string(n) + " items", 2);
            continue;
        }
        ++count;
        e.Label = TempLabelOf(e.ChipLabel);
        frm("lblTempLabel", i).SetCaption(e.Label);
        CControl& unit = frm("lblC", i);
        unit.SetCaption(std::string(kDegree) + (inF ? "F" : "C"));
        frm("imgcboTray").AddItem(e.Label + " Temp", "PIC_THEMO_S");
        e.HiLimit = static_cast<float>(view.TempHiLimit(n));
        const double shownLimit = inF ? ToFahrenheit(e.HiLimit) : e.HiLimit;
        CControl& editor = frm("updTempHiLimit", i);
        editor.SetValue(static_cast<int>(RoundHalfEven(shownLimit)));
        CControl& limit = frm("lblTempHiLimit", i);
        limit.SetCaption(std::to_string(editor.Value()));
        limit.SetToolTip(e.Label + " Temperature Warning at: " + limit.Caption() + unit.Caption());
        const std::string shown = Format(inF ? ToFahrenheit(e.Value) : e.Value, 1);
        CControl& valueLabel = frm("lblCurTemp", i);
        valueLabel.SetCaption(shown);
        const std::string tip = "Current " + e.Label + " Temperature: " + shown + unit.Caption();
        const CControl& bar = frm("imgTempBar", i);
        CControl& marker = frm("imgTempIndex", i);
        CentreOn(marker, ScaleToBar(bar, e.Value));
        CentreOn(frm("picTempLimit", i), ScaleToBar(bar, e.HiLimit));
        marker.SetPicture(e.Value >= e.HiLimit ? "FACE_HOT"
                          : e.Value >= 55      ? "FACE_MID"
                                               : "FACE_COOL");
        for (CControl* ctl : {&valueLabel, &frm("imgTempBar", i), &marker})
            ctl->SetToolTip(tip);
    }
    for (TempInfoEntry& e : info)
        e.TempCount = count;
    Enable(c.tmrGetTemp);
    Log(c, "frmMain.Initial_Temp.End", 1);
}

void SetFanToFullSpeed(DiscoveryContext& c, int slot) {
    const int n = slot + 1;
    Log(c, "Set FAN" + std::to_string(n) + " to FullSpeed.Start", 3);
    // The chip's full scale: a duty above it is refused, and 255 would leave
    // an ITE chip's fan where it was.
    const int full = MaxPwmOfChip(c.tables.FanChip);
    quarn::veHwMonSetFanSpeed(static_cast<int16_t>(n), static_cast<int16_t>(full > 0 ? full : 255));
    int32_t& previous = c.tables.SpinUpPrevious;
    int noRise = 0, failed = 0;
    for (;;) {
        char label[kLabelBuffer] = {};
        const int32_t r = quarn::veHwMonGetFanSpeed(static_cast<int16_t>(n), label);
        c.loop.Wait(kSpinUpPaceMs);
        if (r < previous * 1.05 || r == previous) {
            if (++noRise >= 9) break;
            previous = r;
        } else if (r != -1) {
            previous = r;
        } else if (++failed >= 17) {
            break;
        }
    }
    Log(c, "Set FAN" + std::to_string(n) + " to FullSpeed.End", 3);
}

void Initial_Fan(DiscoveryContext& c) {
    Log(c, "frmMain.Initial_Fan.Start", 1);
    CForm& frm = c.frm;
    const SettingsView view{c.settings};
    auto& info = c.tables.FanInfo;
    info.assign(kFanSlots, FanInfoEntry());

    Log(c, "frmMain.SetFanToFullSpeed.Start", 2);
    for (int i = 0; i < kFanSlots; ++i)
        SetFanToFullSpeed(c, i);
    Log(c, "frmMain.SetFanToFullSpeed.End", 2);

    int16_t count = 0;
    for (int i = 0; i < kFanSlots; ++i) {
        const int n = i + 1;
        const std::string fan = "FAN" + std::to_string(n);
        Log(c, "Initial " + fan + ".Start", 2);
        FanInfoEntry& e = info[i];
        char label[kLabelBuffer] = {};
        e.CurSpeed = quarn::veHwMonGetFanSpeed(static_cast<int16_t>(n), label);
        e.ChipLabel = CutAtNul(label, sizeof label);
        e.Controllable = quarn::veHwMonIsFanControllable(static_cast<int16_t>(n)) == 1;
        if (e.CurSpeed > 0) {
            e.Exists = true;
            e.LoLimit = static_cast<int32_t>(view.FanLoLimit(n));
            e.FullSpeed = e.CurSpeed; // the fan was just spun up
        }
        if (e.Exists) {
            ++count;
            e.Label = FanLabelOf(e.ChipLabel);
            frm("lblFanLabel", i).SetCaption(e.Label);
            frm("lblCurFanSpeed", i).SetCaption(std::to_string(e.CurSpeed));
            if (CControl* t = frm.Find("lblTranqoFanSpeed", i))
                t->SetCaption(std::to_string(e.CurSpeed));
            CControl& editor = frm("updFanLoLimit", i);
            editor.SetValue(e.LoLimit);
            CControl& limit = frm("lblFanLoLimit", i);
            limit.SetCaption(std::to_string(editor.Value()));
            limit.SetToolTip(e.Label + " Speed Warning at: " + std::to_string(e.LoLimit) + " rpm");
            const CControl& box = frm("picFanSpeedBar", i);
            CControl& orange = frm("imgFanSpeedBarOra", i);
            CControl& normal = frm("imgFanSpeedBar", i);
            for (CControl* bar : {&orange, &normal})
                bar->Move(box.Left(), box.Top(), box.Width(), box.Height());
            orange.ZOrder(0);
            normal.ZOrder(0); // the orange bar behind the normal one
            frm("imgcboTray").AddItem(e.Label, "PIC_FAN_S");
        } else {
            static const char* const row[] = {
                "lblFanLabel",   "lblCurFanSpeed", "lblFanRpm",      "lblFanLoLimit",
                "updFanLoLimit", "picFanSpeedBar", "imgFanSpeedBar", "imgFanSpeedBarOra"};
            Hide(frm, row, sizeof row / sizeof row[0], i);
        }
        Log(c, "Initial " + fan + ".End", 2);
    }
    for (FanInfoEntry& e : info)
        e.FanCount = count;

    for (int i = 0; i < kFanSlots; ++i) {
        const int n = i + 1;
        info[i].FanMode = static_cast<int16_t>(view.FanMode(n));
        c.settings.SaveInt(keys::kFan, keys::FanKey(n, "_FanMode"), info[i].FanMode);
    }

    auto& tables = c.tables.FanTable;
    tables.assign(kFanSlots, FanTableEntry());
    for (int i = 0; i < kFanSlots; ++i) {
        const int n = i + 1;
        FanInfoEntry& e = info[i];
        if (e.Exists && e.Controllable) {
            e.MaxPWM = static_cast<int16_t>(MaxPwmOfChip(c.tables.FanChip));
            const size_t size = e.MaxPWM >= 0 ? static_cast<size_t>(e.MaxPWM) + 1 : 0;
            FanTableEntry& t = tables[i];
            t.PWM.assign(size, 0);
            t.UpRPM.assign(size, 0);
            t.DownRPM.assign(size, 0);
            for (size_t j = 0; j < size; ++j)
                t.PWM[j] = static_cast<int16_t>(j);
            e.Calibrated = view.FanCalibrated(n);
            if (e.Calibrated) {
                for (size_t j = 0; j < size; ++j)
                    t.DownRPM[j] = static_cast<int32_t>(view.PwmTableRpm(n, static_cast<int>(j)));
                // The calibration run writes the start-up duty with the table,
                // from 0 to one past the full scale (a fan never seen to start);
                // the restart of a stalled fan needs it.
                const int none = -1;
                const int startUp = c.settings.GetChoice(
                    keys::kFan, keys::FanKey(n, "_StartUpPWM"), 0, e.MaxPWM + 1, none);
                if (startUp == none || !StoredTableUsable(t.DownRPM, e.FullSpeed)) {
                    // A table that cannot be a sweep of this fan would slow or stop
                    // it at the wrong duty: the fan is not calibrated, and runs at
                    // full duty until it is calibrated again.
                    e.Calibrated = false;
                    t.DownRPM.assign(size, 0);
                    Log(c, "FAN" + std::to_string(n) + " PWM Table refused", 2);
                } else {
                    e.MinPWM = static_cast<int16_t>(c.settings.GetChoice(
                        keys::kFan, keys::FanKey(n, "_MinPWM"), 0, e.MaxPWM + 1,
                        defaults::kFanMinPwm));
                    e.StartUpPWM = static_cast<int16_t>(startUp);
                }
            }
            if (!e.Calibrated) c.settings.Save(keys::kFan, keys::FanKey(n, "_EnableControl"), "0");
        }
        const std::string fan = "FAN" + std::to_string(n);
        auto truth = [](bool b) { return std::string(b ? "True" : "False"); };
        Log(c, fan + " = " + e.Label, 2);
        Log(c, fan + " CurSpeed = " + std::to_string(e.CurSpeed), 2);
        Log(c, fan + " Calibrated = " + truth(e.Calibrated), 2);
        Log(c, fan + " Controllable = " + truth(e.Controllable), 2);
        Log(c, fan + " FanMode = " + std::to_string(e.FanMode), 2);
        Log(c, "", 2);
    }
    Log(c, "FanTable() declared.", 2);
    Enable(c.tmrGetFan);
    Enable(c.tmrSetFan);
    Enable(c.tmrMaintainSpeed);
    Log(c, "frmMain.Initial_Fan.End", 1);
}

void Initial_Voltage(DiscoveryContext& c) {
    Log(c, "frmMain.Initial_Voltage.Start", 1);
    CForm& frm = c.frm;
    const SettingsView view{c.settings};
    auto& info = c.tables.VoltInfo;
    auto& graphs = c.tables.VoltGraphs;

    // The two voltage pages share one place.
    CControl& page0 = frm("fraVoltage", 0);
    CControl& page1 = frm("fraVoltage", 1);
    if (CMainWindow* w = Window(c))
        w->MovePanel(page1, page0.Left(), page0.Top());
    else
        page1.Move(page0.Left(), page0.Top(), page1.Width(), page1.Height());

    // The present voltages in slot order: a board may leave a low slot empty
    // and still carry a voltage above it, which keeps its place in the table
    // and its row.
    std::vector<VoltInfoEntry> present;
    std::vector<VoltInfoEntry> all(kVoltSlots);
    for (int i = 0; i < kVoltSlots; ++i) {
        VoltInfoEntry& e = all[i];
        char label[kLabelBuffer] = {};
        const double value = quarn::veHwMonGetVoltage(static_cast<int16_t>(i + 1), label);
        e.Slot = i;
        e.Value = static_cast<float>(value);
        e.ChipLabel = CutAtNul(label, sizeof label);
        e.Exists = value != -1.0;
        if (!e.Exists) continue;
        e.Label = e.ChipLabel;
        const int row = static_cast<int>(present.size());
        frm("lblCurVolt", row).SetCaption(Format(value, 2));
        frm("lblVoltLabel", row).SetCaption(e.Label);
        frm("imgcboTray").AddItem(e.Label + " Voltage", "PIC_VOLT_S");
        Log(c, "VTIN" + std::to_string(i) + " = " + e.Label + " = " + Format(value, 3), 2);
        present.push_back(e);
    }
    const int16_t count = static_cast<int16_t>(present.size());
    Log(c, "Voltage Items Found = " + std::to_string(count), 2);
    for (int row = count; row < kVoltSlots; ++row) {
        static const char* const names[] = {"lblVoltLabel",   "lblCurVolt",     "lblV",
                                            "lblVoltHiLimit", "lblVoltLoLimit", "updVoltHiLimit",
                                            "updVoltLoLimit", "picVoltWaveForm"};
        Hide(frm, names, sizeof names / sizeof names[0], row);
    }
    info = count > 0 ? present : all;
    for (VoltInfoEntry& e : info)
        e.VoltCount = count;
    graphs.clear();
    graphs.resize(info.size());
    if (count > kVoltRowsPerPage) frm("updVoltSwap").SetEnabled(true);

    for (size_t k = 0; k < info.size(); ++k) {
        VoltInfoEntry& e = info[k];
        const int n = static_cast<int>(k) + 1;
        const int row = static_cast<int>(k);
        // The limits come from the nominal voltage as its label gives it (3.3,
        // not the single-precision 3.2999999523), so that their defaults are
        // the round values the window shows (3.63, not 3.6299999).
        const double nominal =
            NominalOfLabel(e.Label, e.Value, [] { return quarn::veCpuGetCpuD4Voltage(); });
        e.Nominal = static_cast<float>(nominal);
        const bool positive = nominal > 0;
        // The spin buttons keep both limits within 20 % of the nominal voltage
        // and the low one at or below the high one; a stored pair outside that
        // reads as missing (the stored texts have two decimals).
        const double hiDefault = nominal * (positive ? 1.1 : 0.9);
        const double loDefault = nominal * (positive ? 0.9 : 1.1);
        const double lowest = std::min(nominal * 0.8, nominal * 1.2) - 0.005;
        const double highest = std::max(nominal * 0.8, nominal * 1.2) + 0.005;
        double hiLimit = view.VoltHiLimit(n, hiDefault);
        double loLimit = view.VoltLoLimit(n, loDefault);
        if (!(hiLimit >= lowest && hiLimit <= highest)) hiLimit = hiDefault;
        if (!(loLimit >= lowest && loLimit <= highest)) loLimit = loDefault;
        if (loLimit > hiLimit) hiLimit = hiDefault, loLimit = loDefault;
        e.HiLimit = static_cast<float>(hiLimit);
        e.LoLimit = static_cast<float>(loLimit);
        auto mv = [](double volts) { return static_cast<int>(RoundHalfEven(volts * 1000)); };
        CControl& hi = frm("updVoltHiLimit", row);
        CControl& lo = frm("updVoltLoLimit", row);
        if (positive) {
            hi.SetRange(mv(e.LoLimit), mv(nominal * 1.2));
            lo.SetRange(mv(nominal * 0.8), mv(e.HiLimit));
        } else {
            hi.SetRange(mv(e.LoLimit), mv(nominal * 0.8));
            lo.SetRange(mv(nominal * 1.2), mv(e.HiLimit));
        }
        hi.SetValue(mv(e.HiLimit));
        lo.SetValue(mv(e.LoLimit));
        hi.SetToolTip("Change Hi-Limit value of " + e.Label);
        lo.SetToolTip("Change Low-Limit value of " + e.Label);
        CControl& hiLabel = frm("lblVoltHiLimit", row);
        CControl& loLabel = frm("lblVoltLoLimit", row);
        hiLabel.SetCaption(Format(e.HiLimit, 2));
        loLabel.SetCaption(Format(e.LoLimit, 2));
        hiLabel.SetToolTip("Voltage Hi-Limit Warning at: " + FormatSingle(e.HiLimit) + "V");
        loLabel.SetToolTip("Voltage Low-Limit Warning at: " + FormatSingle(e.LoLimit) + "V");

        // The hook outlives discovery: it refers to the application's event loop,
        // not to this start-up context.
        auto graph =
            std::make_unique<classWaveForm>(frm.Backend(), [&loop = c.loop] { loop.LetEventsRun(); });
        graph->Name(frm("picVoltWaveForm", row));
        graph->SetBaseLine(e.Nominal);
        graph->SetMax(static_cast<float>(nominal * (positive ? 1.2 : 0.8)));
        graph->SetMin(static_cast<float>(nominal * (positive ? 0.8 : 1.2)));
        graph->SetHiLimit(e.HiLimit);
        graph->SetLoLimit(e.LoLimit);
        graphs[k] = std::move(graph);
        Log(c, e.Label + ".WaveForm.Initialized", 2);
    }
    Enable(c.tmrGetVoltage);
    Log(c, "frmMain.Initial_Voltage.End", 1);
}

void ShowSysInfo(DiscoveryContext& c) {
    using Text = int32_t (*)(char*, int32_t);
    static const Text sources[] = {quarn::veOsInfoGetLoginUser,
                                   quarn::veCpuGetCpuString,
                                   quarn::veMbInfoGetMotherboardModelName,
                                   nullptr,
                                   quarn::veOsInfoGetPlatformStr,
                                   quarn::veOsInfoGetPlatformVerStr,
                                   quarn::veMbInfoGetMotherboardModelVersion,
                                   quarn::veMbInfoGetMotherboardModelDate,
                                   nullptr,
                                   quarn::veCpuGetCpuCodeName};
    for (int r = 0; r < 10; ++r) {
        std::string text;
        if (r == 3) {
            text = ChipName(c.tables.FanChip);
        } else if (r == 8) {
            text = Format(quarn::veCpuGetCpuRealSpeed(), 2) + "MHz";
        } else {
            char buffer[kInfoBuffer] = {};
            sources[r](buffer, static_cast<int32_t>(sizeof buffer));
            text = CutAtNul(buffer, sizeof buffer);
        }
        c.frm("lblSysInfo", r).SetCaption(text);
    }
}

bool Initial_TranqoTab(DiscoveryContext& c) {
    try {
        CForm& frm = c.frm;
        CMainWindow* w = Window(c);
        const auto& info = c.tables.FanInfo;
        for (int n = 0; n < kFanSlots && n < static_cast<int>(info.size()); ++n) {
            const FanInfoEntry& e = info[n];
            CControl& panel = frm("fraTranqo", n);
            if (!(e.Exists && e.Controllable)) {
                if (w)
                    w->ShowPanel(panel, false);
                else
                    panel.SetVisible(false);
                continue;
            }
            panel.SetCaption(e.Label + "     ");
            if (w)
                w->ShowPanel(panel, true);
            else
                panel.SetVisible(true);
            const CControl& simple = frm("fraSimple", n);
            for (const char* name : {"fraSmart", "fraManual"}) {
                CControl& other = frm(name, n);
                if (w) w->MovePanel(other, simple.Left(), simple.Top());
                other.Move(simple.Left(), simple.Top(), simple.Width(), simple.Height());
            }
            const CControl& animation = frm("aniFan", n);
            CControl& stopped = frm("imgFanStopped", n);
            stopped.Move(animation.Left(), animation.Top(), animation.Width(), animation.Height());
            stopped.SetVisible(false);
            stopped.SetToolTip(e.Label + " Stopped");
            stopped.ZOrder(0);
            CControl& badge = frm("lblCalibrated", n);
            if (e.Calibrated) {
                badge.SetBackColor(0x80000005);
                badge.SetForeColor(Rgb(0, 0, 128));
                badge.SetCaption("Calibrated");
                badge.SetToolTip("This FAN is calibrated succesfully.");
            } else {
                badge.SetBackColor(Rgb(224, 224, 224));
                badge.SetForeColor(Rgb(255, 0, 0));
                badge.SetCaption("Not Calibrd");
                badge.SetToolTip("Pleaese start the calibration\r\n"
                                 "to have this FAN be controlled correctly.");
            }
        }
        return true;
    } catch (const std::exception&) {
        Log(c, "frmMain.Initial_TranqoTab.Error", 1);
        return false;
    }
}

} // namespace zaza

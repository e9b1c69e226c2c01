#include "app/readings/LimitEditors.h"

#include "app/model/AppTables.h"
#include "app/ui/Controls.h"
#include "app/model/Readouts.h"
#include "app/model/Settings.h"

#include <cstdio>
#include <string>
#include <utility>

namespace zaza {

namespace {

// The reading intervals: setting and timer by editor index.
const char* const kIntervalKeys[3] = {keys::kIntervalFan, keys::kIntervalTemp, keys::kIntervalVolt};
constexpr int kIntervalFine = 100, kIntervalCoarse = 500, kIntervalKnee = 1000;
constexpr double kFaceMidCelsius = 55;

bool ShowsFahrenheit(const CForm& frm) {
    const CControl* box = frm.Find("chkShowTempInF");
    return box && box->Checked() != 0;
}

// A single-precision limit as its shortest text (at most 7 digits).
std::string SingleText(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", value);
    return buf;
}

void CentreOn(CControl& marker, double x) {
    marker.SetLeft(static_cast<int>(RoundHalfEven(x - marker.Width() / 2.0)));
}

} // namespace

int IntervalStep(int milliseconds, int direction) {
    if (direction < 0) return milliseconds <= kIntervalKnee ? kIntervalFine : kIntervalCoarse;
    return milliseconds >= kIntervalKnee ? kIntervalCoarse : kIntervalFine;
}

CLimitEditors::CLimitEditors(LimitEditorsContext context) : c_(std::move(context)) {}

void CLimitEditors::Attach() {
    CForm& frm = c_.frm;
    for (int i = 0; i < kFanSlots; ++i)
        if (CControl* c = frm.Find("updFanLoLimit", i))
            c->Change = [this, i] { updFanLoLimit_Change(i); };
    for (int i = 0; i < kTempSlots; ++i)
        if (CControl* c = frm.Find("updTempHiLimit", i))
            c->Change = [this, i] { updTempHiLimit_Change(i); };
    for (int row = 0; row < kVoltSlots; ++row) {
        if (CControl* c = frm.Find("updVoltHiLimit", row))
            c->Change = [this, row] { updVoltHiLimit_Change(row); };
        if (CControl* c = frm.Find("updVoltLoLimit", row))
            c->Change = [this, row] { updVoltLoLimit_Change(row); };
    }
    for (int k = 0; k < 3; ++k) {
        CControl* c = frm.Find("updInterval", k);
        if (!c) continue;
        c->Change = [this, k] { updInterval_Change(k); };
        c->BeforeStep = [c](int direction) {
            c->SetIncrement(IntervalStep(c->Value(), direction));
        };
    }
    if (CControl* swap = frm.Find("updVoltSwap")) swap->Change = [this] { updVoltSwap_Change(); };
    for (int row = 0; row < kVoltSlots; ++row)
        if (CControl* c = frm.Find("picVoltWaveForm", row))
            c->MouseMove = [this, row](const MouseEvent&) { picVoltWaveForm_MouseMove(row); };
}

void CLimitEditors::picVoltWaveForm_MouseMove(int row) {
    const auto& volts = c_.tables.VoltInfo;
    if (row < 0 || row >= static_cast<int>(volts.size())) return;
    const VoltInfoEntry& e = volts[row];
    // The core voltage to the millivolt, the others to the hundredth.
    const bool core = e.ChipLabel == "CPUVCORE" || e.ChipLabel == "VCORE";
    c_.frm("picVoltWaveForm", row)
        .SetToolTip("Current " + e.Label + " Voltage: " + Format(e.Value, core ? 3 : 2) + "V");
}

void CLimitEditors::updFanLoLimit_Change(int slot) {
    CForm& frm = c_.frm;
    auto& fans = c_.tables.FanInfo;
    if (slot < 0 || slot >= static_cast<int>(fans.size())) return;
    FanInfoEntry& e = fans[slot];
    const int value = frm("updFanLoLimit", slot).Value();
    e.LoLimit = value;
    CControl& label = frm("lblFanLoLimit", slot);
    label.SetCaption(std::to_string(value));
    label.SetToolTip(e.Label + " Speed Warning at: " + std::to_string(e.LoLimit) + " rpm");
    c_.settings.SaveInt(keys::kFan, keys::FanKey(slot + 1, "_LoLimit"), e.LoLimit);
    Log(e.Label + ".LoLimit Changed = " + std::to_string(e.LoLimit), 0);
}

void CLimitEditors::updTempHiLimit_Change(int slot) {
    CForm& frm = c_.frm;
    auto& temps = c_.tables.TempInfo;
    if (slot < 0 || slot >= static_cast<int>(temps.size())) return;
    TempInfoEntry& e = temps[slot];
    const int shown = frm("updTempHiLimit", slot).Value();
    const double celsius = ShowsFahrenheit(frm) ? (shown - 32) * 5.0 / 9.0 : shown;
    e.HiLimit = static_cast<float>(celsius);
    CControl& label = frm("lblTempHiLimit", slot);
    label.SetCaption(std::to_string(shown));
    label.SetToolTip(e.Label + " Temperature Warning at: " + std::to_string(shown) +
                     frm("lblC", slot).Caption());
    CentreOn(frm("picTempLimit", slot), ScaleToBar(frm("imgTempBar", slot), e.HiLimit));
    frm("imgTempIndex", slot)
        .SetPicture(e.Value >= e.HiLimit         ? "FACE_HOT"
                    : e.Value >= kFaceMidCelsius ? "FACE_MID"
                                                 : "FACE_COOL");
    c_.settings.Save(keys::kTemp, keys::TempHiLimitKey(slot + 1), SingleText(e.HiLimit));
    Log(e.Label + ".HiLimit Changed = " + Format(e.HiLimit, 1), 0);
}

void CLimitEditors::updVoltHiLimit_Change(int row) {
    VoltLimitChanged(row, true);
}

void CLimitEditors::updVoltLoLimit_Change(int row) {
    VoltLimitChanged(row, false);
}

void CLimitEditors::VoltLimitChanged(int row, bool high) {
    CForm& frm = c_.frm;
    AppTables& tables = c_.tables;
    if (row < 0 || row >= static_cast<int>(tables.VoltInfo.size())) return;
    VoltInfoEntry& e = tables.VoltInfo[row];
    CControl& hiEditor = frm("updVoltHiLimit", row);
    CControl& loEditor = frm("updVoltLoLimit", row);
    CControl& editor = high ? hiEditor : loEditor;
    const double volts = editor.Value() / 1000.0;
    (high ? e.HiLimit : e.LoLimit) = static_cast<float>(volts);
    const std::string text = Format(volts, 2);
    CControl& label = frm(high ? "lblVoltHiLimit" : "lblVoltLoLimit", row);
    label.SetCaption(text);
    label.SetToolTip(
        std::string(high ? "Voltage Hi-Limit Warning at: " : "Voltage Low-Limit Warning at: ") +
        FormatSingle(high ? e.HiLimit : e.LoLimit) + "V");
    if (static_cast<size_t>(row) < tables.VoltGraphs.size() && tables.VoltGraphs[row]) {
        classWaveForm& graph = *tables.VoltGraphs[row];
        if (graph.BaseLine() != 0) {
            if (high)
                graph.SetHiLimit(e.HiLimit);
            else
                graph.SetLoLimit(e.LoLimit);
            graph.Fresh();
        }
    }
    const int n = row + 1;
    c_.settings.Save(keys::kVoltage, high ? keys::VoltHiLimitKey(n) : keys::VoltLoLimitKey(n),
                         text);
    Log(e.Label + (high ? ".HiLimit Changed = " : ".LoLimit Changed = ") + text, 0);
    // The changed editor's own end follows the other editor, so that the
    // two limits cannot pass each other.
    if (e.Nominal > 0) {
        if (high)
            hiEditor.SetRange(loEditor.Value(), hiEditor.Max());
        else
            loEditor.SetRange(loEditor.Min(), hiEditor.Value());
    }
}

void CLimitEditors::updInterval_Change(int index) {
    if (index < 0 || index >= 3) return;
    CForm& frm = c_.frm;
    const int ms = frm("updInterval", index).Value();
    CControl& label = frm("lblInterval", index);
    label.SetCaption(Format(ms / 1000.0, 1));
    CTimer* timers[3] = {&c_.tmrGetFan, &c_.tmrGetTemp, &c_.tmrGetVoltage};
    timers[index]->SetInterval(static_cast<uint32_t>(ms));
    c_.settings.Save(keys::kGeneral, kIntervalKeys[index], label.Caption());
}

void CLimitEditors::updVoltSwap_Change() {
    CForm& frm = c_.frm;
    IPanelSwitch* window = c_.Panels ? c_.Panels() : nullptr;
    CControl* pages[2] = {frm.Find("fraVoltage", 0), frm.Find("fraVoltage", 1)};
    if (!window || !pages[0] || !pages[1]) return;
    const bool firstShown = pages[0]->Visible();
    window->ShowPanel(*pages[0], !firstShown);
    window->ShowPanel(*pages[1], firstShown);
    for (auto& graph : c_.tables.VoltGraphs)
        if (graph) graph->Fresh();
}

} // namespace zaza

// The application's sensor tables: one entry per display slot (temperatures
// and fans) or per present voltage, built by sensor discovery at start-up and
// read and written by the monitoring timers, the fan control and the
// calibration. Everything here lives on the window thread; no locking.
#pragma once

#include "app/ui/classWaveForm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zaza {

// Fixed display slots of the main window. Slot i is library index i + 1.
constexpr int kTempSlots = 3;
constexpr int kFanSlots = 3;
constexpr int kVoltSlots = 8;
// Voltage rows per voltage page (fraVoltage 0 holds rows 0-3, 1 rows 4-7).
constexpr int kVoltRowsPerPage = 4;
// Last index of a temperature's whole-degree history.
constexpr int kHistoryLast = 28800;

struct TempInfoEntry {
    bool Exists = false;   // reading at discovery was above 0 and below 100
    std::string ChipLabel; // label the library gave
    std::string Label;     // "CPU", "System", "Power Supply" or empty
    float Value = 0;       // last reading, degrees Celsius
    float HiLimit = 70;    // warning limit, degrees Celsius
    int16_t TempCount = 0; // number of present temperatures (same in every entry)
    bool OverLimit = false;
    std::vector<int16_t> History = std::vector<int16_t>(kHistoryLast + 1, 0);
};

struct FanInfoEntry {
    bool Exists = false; // reading above 0 after the spin-up at discovery
    bool Controllable = false;
    std::string ChipLabel;
    std::string Label; // "CPU FAN", "System FAN", "Power FAN" or empty
    int32_t CurSpeed = 0;
    int32_t FullSpeed = 0;
    int16_t FanMode = 0; // 0 control off, 1 Simple, 2 Smart, 3 Manual
    int16_t SmartLevel = 0;
    int32_t LoLimit = 0;
    int16_t FanCount = 0; // number of present fans (same in every entry)
    bool SpeedWarning = false;
    int16_t MaxPWM = 0; // full-scale duty of the fan chip (present, controllable fans)
    int16_t MinPWM = 0;
    int16_t StartUpPWM = 0;
    bool Calibrated = false;
};

// A fan's calibration table, indexed by duty 0..MaxPWM; empty for a fan that
// is missing or cannot be controlled.
struct FanTableEntry {
    std::vector<int16_t> PWM;
    std::vector<int32_t> UpRPM;
    std::vector<int32_t> DownRPM;
};

// One present voltage. The table holds the present voltages in slot order;
// entry k is shown in display row k and reads library index Slot + 1 (a
// board may leave a low slot empty and use a higher one).
struct VoltInfoEntry {
    bool Exists = false;
    int Slot = 0; // the library slot this entry reads (0-based)
    std::string ChipLabel;
    std::string Label; // equal to ChipLabel
    float Value = 0;
    float Nominal = 0; // nominal voltage derived from the label (0: none)
    float HiLimit = 0;
    float LoLimit = 0;
    int16_t VoltCount = 0; // number of present voltages (same in every entry)
    bool OutOfRange = false;
};

struct AppTables {
    std::vector<TempInfoEntry> TempInfo;
    std::vector<FanInfoEntry> FanInfo;
    std::vector<FanTableEntry> FanTable;
    std::vector<VoltInfoEntry> VoltInfo;
    // One graph per VoltInfo entry; an entry may be null until it is created.
    std::vector<std::unique_ptr<classWaveForm>> VoltGraphs;
    // The fan chip code read at start-up (0x10000..0x10006, -1 none).
    int32_t FanChip = -1;
    // The previous reading of the fan spin-up, kept for the whole run and
    // across fans.
    int32_t SpinUpPrevious = 0;
};

// Full-scale duty of a monitor chip code: 255 Winbond, 127 ITE, -1 other.
int MaxPwmOfChip(int32_t code);
// Display name of a monitor chip code; "Unknown" for any other code.
std::string ChipName(int32_t code);

} // namespace zaza

// The fan control's lookups: the duty for a target speed from a fan's
// calibration table, the pairing of fans and temperatures by their label
// prefix, the lowest recorded temperature and the selected mode tab.
#pragma once

#include "app/AppTables.h"

#include <cstdint>

namespace zaza {

class CControl;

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

} // namespace zaza

// How the window reads and shows what the board gives: display names from
// the library's labels, nominal voltages, numbers as the window writes them,
// the place of a temperature on its bar, and whether a stored calibration
// table can drive a fan. Discovery fills the tables with them; the reading
// timers, the limit editors and calibration show them.
#pragma once

#include "app/ui/Controls.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zaza {

// Display names from a library label's first three characters, upper-cased
// ("CPU", "SYS", "PWR"); empty for any other prefix.
std::string TempLabelOf(const std::string& chipLabel);
std::string FanLabelOf(const std::string& chipLabel);
// Nominal voltage of a label: its number (+12V, -5, 3.3V), else VCORE and
// CPUVCORE the CPU core voltage (asked only then; the reading when it is
// unknown, -1.0), VSB 5, VBAT 3.3, else 0.
double NominalOfLabel(const std::string& label, double reading,
                      const std::function<double()>& cpuCoreVoltage);
// The horizontal position (twips) of a temperature on its bar.
double ScaleToBar(const CControl& bar, double celsius);
// Whether a calibration table read back from the settings can drive the fan:
// every duty has a speed, none above 1.5 x the full speed, and no speed lies
// more than 5 % of the full speed below one at a lower duty (a real sweep
// wobbles by a fraction of a percent). Anything else is treated as no table.
bool StoredTableUsable(const std::vector<int32_t>& downRpm, double fullSpeed);
// A library text buffer cut at its first NUL.
std::string CutAtNul(const char* buffer, size_t size);
// Numbers the way the window shows them: "0.0", "0.00", "0.000".
std::string Format(double value, int decimals);

} // namespace zaza

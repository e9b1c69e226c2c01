#include "app/FanControl.h"

#include "app/Controls.h"

#include <algorithm>
#include <string>

namespace zaza {

namespace {

bool SamePrefix(const std::string& a, const std::string& b) {
    return a.compare(0, 3, b, 0, 3) == 0 && a.size() >= 3 && b.size() >= 3;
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

} // namespace zaza

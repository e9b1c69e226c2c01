#include "app/model/Readouts.h"

#include "app/model/AppTables.h"
#include "app/model/Settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zaza {

namespace {

std::string Upper(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

std::string Prefix3(const std::string& chipLabel) {
    return Upper(chipLabel.substr(0, 3));
}

// The leading number of a text: sign, digits and one decimal point; 0 when
// there is none.
double LeadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    bool point = false, digits = false;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (std::isdigit(static_cast<unsigned char>(ch))) {
            number += ch;
            digits = true;
        } else if (ch == '.' && !point) {
            number += ch;
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return 0;
    return std::strtod(number.c_str(), nullptr);
}

} // namespace

int MaxPwmOfChip(int32_t code) {
    if (code >= 0x10000 && code <= 0x10004) return 255;
    if (code == 0x10005 || code == 0x10006) return 127;
    return -1;
}

std::string ChipName(int32_t code) {
    static const char* const names[] = {
        "Winbond W83627HF",  "Winbond W83697HF", "Winbond W83637HF", "Winbond W83627THF",
        "Winbond W83687THF", "ITE IT8705F",      "ITE IT8712F"};
    if (code >= 0x10000 && code <= 0x10006) return names[code - 0x10000];
    return "Unknown";
}

bool StoredTableUsable(const std::vector<int32_t>& downRpm, double fullSpeed) {
    if (downRpm.empty() || !(fullSpeed > 0)) return false;
    const double ceiling = 1.5 * fullSpeed, wobble = 0.05 * fullSpeed;
    int32_t highest = 0;
    for (int32_t rpm : downRpm) {
        if (rpm < 0 || rpm > ceiling) return false;
        if (highest - rpm > wobble) return false;
        highest = std::max(highest, rpm);
    }
    return true;
}

std::string CutAtNul(const char* buffer, size_t size) {
    size_t n = 0;
    while (n < size && buffer[n] != '\0')
        ++n;
    return std::string(buffer, n);
}

std::string Format(double value, int decimals) {
    // Halves to even at the last shown digit, as the window's number format.
    const double scale = std::pow(10.0, decimals);
    const double rounded = static_cast<double>(RoundHalfEven(value * scale)) / scale;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
    if (std::strcmp(text, "-0") == 0 ||
        (text[0] == '-' && std::strspn(text + 1, "0.") == std::strlen(text + 1)))
        return text + 1; // no "-0.00"
    return text;
}

std::string TempLabelOf(const std::string& chipLabel) {
    const std::string p = Prefix3(chipLabel);
    if (p == "CPU") return "CPU";
    if (p == "SYS") return "System";
    if (p == "PWR") return "Power Supply";
    return "";
}

std::string FanLabelOf(const std::string& chipLabel) {
    const std::string p = Prefix3(chipLabel);
    if (p == "CPU") return "CPU FAN";
    if (p == "SYS") return "System FAN";
    if (p == "PWR") return "Power FAN";
    return "";
}

double NominalOfLabel(const std::string& label, double reading,
                      const std::function<double()>& cpuCoreVoltage) {
    std::string rest = label;
    if (!rest.empty() && (rest.back() == 'V' || rest.back() == 'v')) rest.pop_back();
    const double number = LeadingNumber(rest);
    if (number != 0) return number;
    const std::string name = Upper(rest);
    if (name == "VCORE" || name == "CPUVCORE") {
        const double core = cpuCoreVoltage ? cpuCoreVoltage() : -1.0;
        return core == -1.0 ? reading : core;
    }
    if (name == "VSB") return 5;
    if (name == "VBAT") return 3.3;
    return 0;
}

double ScaleToBar(const CControl& bar, double celsius) {
    return bar.Left() + bar.Width() * celsius / 100.0;
}

} // namespace zaza

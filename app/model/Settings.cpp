#include "app/model/Settings.h"

#include "os/Os.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zaza {

namespace {
// REG_QWORD: a 64-bit number, little-endian.
constexpr uint32_t kRegQword = 11;

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool EqualsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}
// The text of a stored value: a text as it is (up to its first NUL), a
// number stored as a DWORD or QWORD as its decimal text, anything else as
// missing.
std::string StoredText(uint32_t type, std::string data, const std::string& missing) {
    if (type == os::kRegSz || type == os::kRegExpandSz) {
        const size_t nul = data.find('\0');
        if (nul != std::string::npos) data.resize(nul);
        return data;
    }
    size_t width = 0;
    if (type == os::kRegDword) width = 4;
    if (type == kRegQword) width = 8;
    if (width == 0 || data.size() != width) return missing;
    uint64_t v = 0;
    for (size_t i = width; i-- > 0;)
        v = (v << 8) | static_cast<unsigned char>(data[i]);
    return std::to_string(v);
}
} // namespace

bool ParseNumber(const std::string& text, double& value) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    // Sign, digits, an optional decimal point and digits, an optional exponent;
    // nothing else (no hexadecimal, no "inf", no trailing text).
    size_t i = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    size_t digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        size_t exp = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i, ++exp;
        if (exp == 0) return false;
    }
    if (i != t.size()) return false;
    const double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string FormatGeneral(double value) {
    if (value == 0) return "0";
    char buf[40];
    // The fewest significant digits that read back as the same value, but at
    // least the integer digits, so that 70 stays "70" and not "7e+01".
    int first = 1;
    if (std::fabs(value) >= 1)
        first = std::min(17, static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1);
    for (int digits = first; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    return buf;
}

std::string FormatSingle(float value) {
    if (value == 0) return "0";
    char buf[40];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    // Whole numbers of more digits than asked for stay whole ("1e+02" is 100).
    if (std::strchr(buf, 'e') && std::fabs(value) >= 1 && std::fabs(value) < 1e9)
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(value));
    return buf;
}

long RoundHalfEven(double value) {
    const double r = std::nearbyint(value); // the default mode: nearest, ties to even
    if (!(r >= static_cast<double>(std::numeric_limits<long>::min()) &&
          r <= static_cast<double>(std::numeric_limits<long>::max())))
        return 0;
    return static_cast<long>(r);
}

CSettings::CSettings(std::string application) : application_(std::move(application)) {}

std::string CSettings::RootKey() const {
    return "Software\\VB and VBA Program Settings\\" + application_;
}

std::string CSettings::Get(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const {
    uint32_t type = 0;
    std::string data;
    if (os::Os().RegistryGet(os::RegHive::CurrentUser, RootKey() + "\\" + section, key, &type,
                             data) != os::kOk)
        return defaultValue;
    return StoredText(type, data, defaultValue);
}

bool CSettings::Save(const std::string& section, const std::string& key, const std::string& value) {
    return os::Os().RegistrySet(os::RegHive::CurrentUser, RootKey() + "\\" + section, key,
                                os::kRegSz, value) == os::kOk;
}

bool CSettings::Delete(const std::string& section, const std::string& key) {
    return os::Os().RegistryDeleteValue(os::RegHive::CurrentUser, RootKey() + "\\" + section,
                                        key) == os::kOk;
}

bool CSettings::SaveInt(const std::string& section, const std::string& key, long value) {
    return Save(section, key, std::to_string(value));
}

bool CSettings::SaveReal(const std::string& section, const std::string& key, double value) {
    return Save(section, key, FormatGeneral(value));
}

long CSettings::GetInt32(const std::string& section, const std::string& key,
                         long defaultValue) const {
    double v;
    if (!ParseNumber(Get(section, key, std::string()), v)) return defaultValue;
    const double r = std::nearbyint(v);
    if (r < -2147483648.0 || r > 2147483647.0) return defaultValue;
    return static_cast<long>(r);
}

int CSettings::GetInt16(const std::string& section, const std::string& key,
                        int defaultValue) const {
    double v;
    if (!ParseNumber(Get(section, key, std::string()), v)) return defaultValue;
    const double r = std::nearbyint(v);
    if (r < -32768.0 || r > 32767.0) return defaultValue;
    return static_cast<int>(r);
}

double CSettings::GetReal(const std::string& section, const std::string& key,
                          double defaultValue) const {
    double v;
    return ParseNumber(Get(section, key, std::string()), v) ? v : defaultValue;
}

bool CSettings::GetBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
    const std::string t = Trim(Get(section, key, std::string()));
    if (EqualsNoCase(t, "true")) return true;
    if (EqualsNoCase(t, "false")) return false;
    double v;
    return ParseNumber(t, v) ? v != 0 : defaultValue;
}

bool CSettings::DeleteSection(const std::string& section) {
    return os::Os().RegistryDeleteTree(os::RegHive::CurrentUser, RootKey() + "\\" + section) ==
           os::kOk;
}

bool CSettings::DeleteAll() {
    return os::Os().RegistryDeleteTree(os::RegHive::CurrentUser, RootKey()) == os::kOk;
}

bool CSettings::AdoptModel(const std::string& model) {
    uint32_t type = 0;
    std::string data;
    const long rc = os::Os().RegistryGet(os::RegHive::CurrentUser,
                                         RootKey() + "\\" + keys::kGeneral, keys::kModelName,
                                         &type, data);
    std::string stored = defaults::kModelName;
    if (rc == os::kOk) {
        if (type != os::kRegSz && type != os::kRegExpandSz) {
            // Not a name at all: the settings cannot be told to belong to
            // another board, so they stay and the name is written again.
            Save(keys::kGeneral, keys::kModelName, model);
            return false;
        }
        stored = StoredText(type, data, defaults::kModelName);
    } else if (rc != os::kErrFileNotFound) {
        // A read that failed says nothing about the board either.
        return false;
    }
    if (stored == model) return false;
    DeleteAll();
    Save(keys::kGeneral, keys::kModelName, model);
    return true;
}

int CSettings::GetChoice(const std::string& section, const std::string& key, int low, int high,
                         int defaultValue) const {
    double v;
    if (!ParseNumber(Get(section, key, std::string()), v)) return defaultValue;
    const double r = std::nearbyint(v);
    if (!(r >= low && r <= high)) return defaultValue;
    return static_cast<int>(r);
}

double CSettings::GetRealIn(const std::string& section, const std::string& key, double low,
                            double high, double defaultValue) const {
    double v;
    if (!ParseNumber(Get(section, key, std::string()), v)) return defaultValue;
    return v >= low && v <= high ? v : defaultValue;
}

namespace keys {
std::string FanKey(int n, const char* suffix) {
    return "FAN" + std::to_string(n) + suffix;
}
std::string PwmTableSection(int n) {
    return "FAN" + std::to_string(n) + " PWM Table";
}
std::string PwmTableKey(int duty) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", duty);
    return buf;
}
std::string TempHiLimitKey(int n) {
    return "TEMP" + std::to_string(n) + "_HiLimit";
}
std::string VoltHiLimitKey(int n) {
    return "VOLTAGE" + std::to_string(n) + "_HiLimit";
}
std::string VoltLoLimitKey(int n) {
    return "VOLTAGE" + std::to_string(n) + "_LoLimit";
}
} // namespace keys

using namespace keys;

std::string SettingsView::ModelName() const {
    return s.Get(kGeneral, keys::kModelName, defaults::kModelName);
}
bool SettingsView::AutoRun() const {
    return s.GetChoice(kGeneral, keys::kAutoRun, 0, 1, defaults::kAutoRun) == 1;
}
bool SettingsView::TopMost() const {
    return s.GetChoice(kGeneral, keys::kTopMost, 0, 1, defaults::kTopMost) == 1;
}
bool SettingsView::StartMinimized() const {
    return s.GetChoice(kGeneral, keys::kStartMinimized, 0, 1, defaults::kStartMinimized) == 1;
}
bool SettingsView::ShowTempInF() const {
    return s.GetChoice(kGeneral, keys::kShowTempInF, 0, 1, defaults::kShowTempInF) == 1;
}
bool SettingsView::WarningSound() const {
    return s.GetChoice(kGeneral, keys::kWarningSound, 0, 1, defaults::kWarningSound) == 1;
}
int SettingsView::WaveFile() const {
    return s.GetInt16(kGeneral, keys::kWaveFile, defaults::kWaveFile);
}
std::string SettingsView::WavePath() const {
    return s.Get(kGeneral, keys::kWavePath);
}
int SettingsView::TrayItem() const {
    return s.GetInt16(kGeneral, keys::kTrayItem, defaults::kTrayItem);
}
double SettingsView::IntervalFan() const {
    return s.GetReal(kGeneral, keys::kIntervalFan, defaults::kIntervalFan);
}
double SettingsView::IntervalTemp() const {
    return s.GetReal(kGeneral, keys::kIntervalTemp, defaults::kIntervalTemp);
}
double SettingsView::IntervalVolt() const {
    return s.GetReal(kGeneral, keys::kIntervalVolt, defaults::kIntervalVolt);
}
bool SettingsView::DontShow(const char* key) const {
    return s.GetReal(kGeneral, key, defaults::kDontShow) != 0;
}
double SettingsView::MainX(double screenWidth, double windowWidth) const {
    return s.GetReal(kGeneral, kMainX, (screenWidth - windowWidth) / 2);
}
double SettingsView::MainY(double screenHeight, double windowHeight) const {
    return s.GetReal(kGeneral, kMainY, (screenHeight - windowHeight) / 2);
}

long SettingsView::FanLoLimit(int n) const {
    return s.GetChoice(kFan, FanKey(n, "_LoLimit"), defaults::kFanLoLimitMin,
                       defaults::kFanLoLimitMax, defaults::kFanLoLimit);
}
int SettingsView::FanMode(int n) const {
    return s.GetChoice(kFan, FanKey(n, "_FanMode"), 1, 3, defaults::kFanMode);
}
bool SettingsView::FanCalibrated(int n) const {
    return s.GetBool(kFan, FanKey(n, "_Calibrated"), defaults::kFanCalibrated);
}
int SettingsView::FanMinPwm(int n) const {
    return s.GetInt16(kFan, FanKey(n, "_MinPWM"), defaults::kFanMinPwm);
}
int SettingsView::FanStartUpPwm(int n) const {
    return s.GetInt16(kFan, FanKey(n, "_StartUpPWM"), defaults::kFanStartUpPwm);
}
int SettingsView::FanEnableControl(int n) const {
    return s.GetChoice(kFan, FanKey(n, "_EnableControl"), 0, 1, defaults::kFanEnableControl);
}
double SettingsView::FanSimpleSpeed(int n, double fullSpeed) const {
    return s.GetRealIn(kFan, FanKey(n, "_SimpleSpeed"), 0, fullSpeed, fullSpeed);
}
int SettingsView::FanSmartLevel(int n) const {
    return s.GetChoice(kFan, FanKey(n, "_SmartLevel"), 1, 3, defaults::kFanSmartLevel);
}
void SettingsView::FanManualTemps(int n, double celsius[4]) const {
    bool ordered = true;
    for (int k = 0; k < 4; ++k) {
        celsius[k] = s.GetRealIn(kFan, FanKey(n, ("_ManualTemp" + std::to_string(k + 1)).c_str()),
                                 defaults::kManualTempLow, defaults::kManualTempHigh,
                                 defaults::kFanManualTemp[k]);
        if (k > 0 && celsius[k] > celsius[k - 1]) ordered = false;
    }
    if (!ordered)
        for (int k = 0; k < 4; ++k)
            celsius[k] = defaults::kFanManualTemp[k];
}
long SettingsView::PwmTableRpm(int n, int duty) const {
    return s.GetInt32(PwmTableSection(n), PwmTableKey(duty), defaults::kPwmTableRpm);
}
double SettingsView::TempHiLimit(int n) const {
    const double v = s.GetReal(kTemp, TempHiLimitKey(n), defaults::kTempHiLimit);
    return v < 0 ? 0 : v > 100 ? 100 : v;
}
double SettingsView::VoltHiLimit(int n, double defaultValue) const {
    return s.GetReal(kVoltage, VoltHiLimitKey(n), defaultValue);
}
double SettingsView::VoltLoLimit(int n, double defaultValue) const {
    return s.GetReal(kVoltage, VoltLoLimitKey(n), defaultValue);
}

} // namespace zaza

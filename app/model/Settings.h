// The user's settings: text values by section and key below the product's
// key in the current user's registry hive, with the semantics of the classic
// per-user application settings (a missing value reads as the caller's
// default, sections are subkeys, the whole key can be deleted at once). A
// value stored as a number (DWORD, QWORD) reads as its decimal text; a value
// of any other type reads as missing. The typed reads never fail: a text that
// does not parse as the type, or does not fit it, reads as the default. The
// application's readers below go further: a value the window itself could
// not have written reads as missing too.
#pragma once

#include <cstdint>
#include <string>

namespace zaza {

// "Software\VB and VBA Program Settings\<application>" under HKEY_CURRENT_USER.
class CSettings {
public:
    explicit CSettings(std::string application = "Tranqo V5");

    const std::string& Application() const { return application_; }
    // The registry key that holds every section.
    std::string RootKey() const;

    // The stored text, or the default when the value is missing.
    std::string Get(const std::string& section, const std::string& key,
                    const std::string& defaultValue = std::string()) const;
    // Saves a text value (REG_SZ); false when the registry refused it.
    bool Save(const std::string& section, const std::string& key, const std::string& value);
    bool SaveInt(const std::string& section, const std::string& key, long value);
    // Saved in its shortest general form ("0.5", "70", "1.25").
    bool SaveReal(const std::string& section, const std::string& key, double value);

    // Whole numbers (16 or 32 bits as the caller needs): a real text is rounded
    // to the nearest, halves to even; out of the range reads as the default.
    int GetInt16(const std::string& section, const std::string& key, int defaultValue) const;
    long GetInt32(const std::string& section, const std::string& key, long defaultValue) const;
    double GetReal(const std::string& section, const std::string& key, double defaultValue) const;
    // A whole number from low to high; anything else reads as the default.
    int GetChoice(const std::string& section, const std::string& key, int low, int high,
                  int defaultValue) const;
    // A number from low to high; anything else reads as the default.
    double GetRealIn(const std::string& section, const std::string& key, double low, double high,
                     double defaultValue) const;
    // Any non-zero number, or "True", reads as true; "False" and 0 as false.
    bool GetBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // Deletes one value; false when there was none.
    bool Delete(const std::string& section, const std::string& key);
    // Deletes one section with all its values.
    bool DeleteSection(const std::string& section);
    // Deletes every section of the application.
    bool DeleteAll();

    // Start-up model check: when the stored "General"/"Model Name" differs
    // (exactly, case-sensitive) from the board's model, or is missing, every
    // setting is deleted and the new model saved. True when that happened. A
    // stored name that is not a text is written again as the board's model,
    // and nothing is deleted; a read that fails deletes nothing.
    bool AdoptModel(const std::string& model);

private:
    std::string application_;
};

// Parsing shared by the typed reads; false when the text is not a number.
bool ParseNumber(const std::string& text, double& value);
// The shortest general text of a number, as the settings write it back.
std::string FormatGeneral(double value);
// The shortest text that reads back as the same single-precision value
// (13.2f gives "13.2", not the digits of its double).
std::string FormatSingle(float value);
// Real to integer the way the application converts: nearest, halves to even.
long RoundHalfEven(double value);

// Sections and keys of the application.
namespace keys {
constexpr const char* kGeneral = "General";
constexpr const char* kFan = "FAN";
constexpr const char* kTemp = "TEMP";
constexpr const char* kVoltage = "VOLTAGE";

constexpr const char* kModelName = "Model Name";
constexpr const char* kMainX = "frmMain.X";
constexpr const char* kMainY = "frmMain.Y";
constexpr const char* kAutoRun = "AutoRun";
constexpr const char* kTopMost = "TopMost";
constexpr const char* kStartMinimized = "StartMinimized";
constexpr const char* kShowTempInF = "ShowTempInF";
constexpr const char* kWarningSound = "WarningSound";
constexpr const char* kWaveFile = "WaveFile";
constexpr const char* kWavePath = "WavePath";
constexpr const char* kTrayItem = "TrayItem";
constexpr const char* kIntervalFan = "Interval_FAN";
constexpr const char* kIntervalTemp = "Interval_TEMP";
constexpr const char* kIntervalVolt = "Interval_VOLT";
constexpr const char* kDontShowCalibration = "DontShow_Calibration";
constexpr const char* kDontShowFinalProtect = "DontShow_FinalProtect";
constexpr const char* kDontShowSpeedTooLow = "DontShow_SpeedTooLow";
constexpr const char* kDontShowZeroSpeed = "DontShow_ZeroSpeed";

// "FAN<n><suffix>" for fan slot number n (1 to 3), e.g. FanKey(2, "_LoLimit").
std::string FanKey(int n, const char* suffix);
// "FAN<n> PWM Table" and its key: the duty formatted "000".
std::string PwmTableSection(int n);
std::string PwmTableKey(int duty);
// "TEMP<n>_HiLimit"; "VOLTAGE<n>_HiLimit" and "VOLTAGE<n>_LoLimit".
std::string TempHiLimitKey(int n);
std::string VoltHiLimitKey(int n);
std::string VoltLoLimitKey(int n);
} // namespace keys

// The stored defaults of the application.
namespace defaults {
constexpr const char* kModelName = "-1";
constexpr int kAutoRun = 1;
constexpr int kTopMost = 0;
constexpr int kStartMinimized = 0;
constexpr int kShowTempInF = 0;
constexpr int kWarningSound = 1;
constexpr int kWaveFile = 1;
constexpr int kTrayItem = 1;
constexpr double kIntervalFan = 0.5;
constexpr double kIntervalTemp = 1;
constexpr double kIntervalVolt = 1;
constexpr double kDontShow = 0;
constexpr long kFanLoLimit = 1500;
constexpr int kFanMode = 1;
constexpr bool kFanCalibrated = false;
constexpr int kFanMinPwm = 1;
constexpr int kFanStartUpPwm = 1;
constexpr int kFanEnableControl = 0;
constexpr int kFanSmartLevel = 2;
constexpr double kFanManualTemp[4] = {65, 55, 45, 35};
// What the window's controls can set.
constexpr double kManualTempLow = 25, kManualTempHigh = 80;
constexpr long kFanLoLimitMin = 500, kFanLoLimitMax = 10000;
constexpr long kPwmTableRpm = -1;
constexpr double kTempHiLimit = 70;
} // namespace defaults

// Typed readers of the application's settings with their defaults.
struct SettingsView {
    const CSettings& s;

    std::string ModelName() const;
    bool AutoRun() const;
    bool TopMost() const;
    bool StartMinimized() const;
    bool ShowTempInF() const;
    bool WarningSound() const;
    int WaveFile() const;
    std::string WavePath() const;
    int TrayItem() const;
    double IntervalFan() const;
    double IntervalTemp() const;
    double IntervalVolt() const;
    // The notice's suppression value is set (any value but 0).
    bool DontShow(const char* key) const;
    // The window position in twips; the default is the centre of the screen.
    double MainX(double screenWidth, double windowWidth) const;
    double MainY(double screenHeight, double windowHeight) const;

    long FanLoLimit(int n) const;
    int FanMode(int n) const;
    bool FanCalibrated(int n) const;
    int FanMinPwm(int n) const;
    int FanStartUpPwm(int n) const;
    int FanEnableControl(int n) const;
    // From 0 to the fan's full speed measured at start, which is also the
    // default.
    double FanSimpleSpeed(int n, double fullSpeed) const;
    int FanSmartLevel(int n) const;
    // The four thresholds, highest first, each from 25 to 80 degrees; when
    // they are not in that order, all four defaults.
    void FanManualTemps(int n, double celsius[4]) const;
    long PwmTableRpm(int n, int duty) const;
    // Clamped to 0..100 degrees Celsius.
    double TempHiLimit(int n) const;
    double VoltHiLimit(int n, double defaultValue) const;
    double VoltLoLimit(int n, double defaultValue) const;
};

// The fan-control settings loaded for a present, controllable fan (their
// use belongs to the fan modes).
struct FanPanelSettings {
    bool Loaded = false;
    int EnableControl = 0;
    double SimpleSpeed = 0;
    int SmartLevel = 2;
    double ManualTemp[4] = {65, 55, 45, 35};
};

} // namespace zaza

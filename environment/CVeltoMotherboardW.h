// The motherboard object of the UTF-16 library: the board seen through the
// UTF-16 board database, with UTF-16 labels and path. It reads the board's
// identity, binds fans, temperatures and voltages to the chip inputs the
// record names and drives the fans, like CVeltoMotherboard, but has no
// chipset, no smart fan workers, no controllable-fan or core-voltage
// queries, starts the fans with divisor 4, and reads a fan its own way
// (see GetFanSpeed).
#pragma once

#include "environment/CEnvParser.h"
#include "environment/QuarnEnvApi.h"

#include <cstdint>
#include <string>

class IHwMonitor;

class QUARN_ENV_API CVeltoMotherboardW {
public:
    // Fan modes of SetFanMode / GetFanMode, as in the 8-bit object.
    enum : int {
        kModeManualFirstOutput = 0x20000,
        kModeManualSecondOutput = 0x20001,
        kModeSpeedCruise = 0x20002,
        kModeThermalCruise = 0x20003,
        kModeIteOnOff = 0x20004,
        kModeIteSmartGuardian = 0x20005,
    };
    // Fan count divisors: the start-up and first-reading divisor, and the
    // bounds GetFanSpeed moves it between.
    static constexpr int kInitialDivisor = 4;
    static constexpr int kHighestDivisor = 16;
    static constexpr int kLowestDivisor = 2;
    // How many times GetFanSpeed doubles or halves the divisor at most.
    static constexpr int kDivisorSteps = 3;
    // Readings of which GetFanSpeed reports the smallest.
    static constexpr int kFanSamples = 3;

    // Reads the UTF-16 database found by DatabasePath, creates the chip
    // objects and puts the fans into their initial modes.
    CVeltoMotherboardW();
    // As above with the database at the given path.
    explicit CVeltoMotherboardW(const char16_t* databasePath);
    ~CVeltoMotherboardW();
    CVeltoMotherboardW(const CVeltoMotherboardW&) = delete;
    CVeltoMotherboardW& operator=(const CVeltoMotherboardW&) = delete;

    // Board identity from the BIOS identification text, in UTF-16; 1 on
    // success, 0 (with a cleared buffer) when it does not fit, 0 with the
    // buffer untouched when the text cannot be read.
    static int GetModelName(char16_t* buffer, int size);
    static int GetModelVersion(char16_t* buffer, int size);
    static int GetModelDate(char16_t* buffer, int size);
    static int IsVeltoModel();

    // Monitor chip codes 0x10000-0x10006, -1 for none.
    int GetFanHwMonitorChip();
    int GetTemperatureHwMonitorChip();
    int GetVoltageHwMonitorChip();

    // label receives the record's label (at most 15 characters and a NUL;
    // callers pass 20 or more). An index outside the record gives the
    // failure result and leaves the label as it was.
    //
    // A fan is read with divisor 4; a failed reading (the count overflowed)
    // doubles the divisor up to 16, a reading of 0 halves it down to 2; then
    // the smallest of three readings is reported (a failed read is no
    // reading), -1 when the last failed.
    int GetFanSpeed(int fan, char16_t* label);
    int SetFanSpeed(int fan, int value);
    double GetTemperatureC(int index, char16_t* label);
    double GetTemperatureF(int index, char16_t* label);
    double GetVoltage(int index, char16_t* label);
    int SetFanMode(int fan, int mode);
    int GetFanMode(int fan);

    // The record and the chip objects, for tests.
    const _ENVIRONMENTDATAW_* Record() const;
    IHwMonitor* FanChip() { return m_fanChip; }
    IHwMonitor* TemperatureChip() { return m_tempChip; }
    IHwMonitor* VoltageChip() { return m_vinChip; }
    // Full scale of a duty value on the fan chip: 255 Winbond, 127 ITE, 0 none.
    int MaxDuty();

    // The database path: QuarnEnv.ini beside the loaded QuarnA.dll, else
    // beside the program; the environment variable QUARN_ENV_DATABASE_W
    // names another file. Cleared when it does not fit.
    static void DatabasePath(char16_t* buffer, int size);

protected:
    void InitHardware();

private:
    void Construct(const char16_t* databasePath);
    // Per platform: the QUARN_ENV_DATABASE_W file when the variable is set,
    // and the full file name of the loaded QuarnA.dll, else of the program.
    static bool DatabaseOverride(std::u16string& path);
    static std::u16string ModuleFileName();

    CEnvParserW* m_parser;
    IHwMonitor* m_fanChip;
    IHwMonitor* m_tempChip;
    IHwMonitor* m_vinChip;
};

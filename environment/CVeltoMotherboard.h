// The one object through which the rest of the system sees the board: its
// identity from the BIOS text, the board record from the database, the chip
// driver objects for the record's fan, temperature and voltage chips, and
// readings and fan commands by logical index (fans 1-5, temperatures 1-5,
// voltages 1-9). It also answers chipset questions and owns the smart fan
// workers of fans 1 to 3.
//
// Every chip operation holds the Super I/O bus lock for its register
// sequence, so the application's thread and the smart fan workers may use
// one object at the same time.
#pragma once

#include "environment/CEnvParser.h"
#include "environment/FanStepTable.h"
#include "environment/QuarnEnvApi.h"
#include "platform/CChipset.h"

#include <cstdint>

class IHwMonitor;
class CSmartFanWorker;

class QUARN_ENV_API CVeltoMotherboard {
public:
    // Fan modes of SetFanMode / GetFanMode.
    enum : int {
        kModeManualFirstOutput = 0x20000,
        kModeManualSecondOutput = 0x20001,
        kModeSpeedCruise = 0x20002,
        kModeThermalCruise = 0x20003,
        kModeIteOnOff = 0x20004,
        kModeIteSmartGuardian = 0x20005,
    };
    // Readings of a fan above this many rpm are taken for false readings.
    static constexpr int kFalseReadingRpm = 8000;
    // How many times a false reading is read again before giving up.
    static constexpr int kFalseReadingRetries = 3;

    // Reads the database found beside the flat library (or the program),
    // creates the chip objects and puts the fans into their initial modes.
    CVeltoMotherboard();
    // As above with the database at the given path.
    explicit CVeltoMotherboard(const char* databasePath);
    ~CVeltoMotherboard();
    CVeltoMotherboard(const CVeltoMotherboard&) = delete;
    CVeltoMotherboard& operator=(const CVeltoMotherboard&) = delete;

    // Board identity from the BIOS identification text; 1 on success, 0
    // (with a cleared buffer) when the text cannot be read or does not fit.
    static int GetModelName(char* buffer, int size);
    static int GetModelVersion(char* buffer, int size);
    static int GetModelDate(char* buffer, int size);
    static int IsVeltoModel();

    // Monitor chip codes 0x10000-0x10006, -1 for none.
    int GetFanHwMonitorChip();
    int GetTemperatureHwMonitorChip();
    int GetVoltageHwMonitorChip();

    // label receives the record's label (at most 15 characters and a NUL;
    // callers pass 20 or more). An index outside the record gives the
    // failure result and leaves the label as it was.
    int GetFanSpeed(int fan, char* label);
    // count readings of one fan in a row, each as GetFanSpeed gives it (rpm,
    // or -1 for no reading), within one hold of the bus: a caller that
    // averages many readings takes the system-wide lock once instead of once
    // a reading, and no other program's chip sequences come between them.
    // The hold is bounded by the readings themselves (kMaxFanSpeedBurst of
    // them at most). Returns count, or 0 and stores nothing for a fan
    // outside the record, a null buffer or a count outside 1 to
    // kMaxFanSpeedBurst. When the bus cannot be taken every reading is -1.
    static constexpr int kMaxFanSpeedBurst = 64;
    int GetFanSpeeds(int fan, int* speeds, int count);
    int SetFanSpeed(int fan, int value);
    double GetTemperatureC(int index, char* label);
    double GetTemperatureF(int index, char* label);
    double GetVoltage(int index, char* label);
    int SetFanMode(int fan, int mode);
    int GetFanMode(int fan);
    // Puts every fan back into the mode the record gives it, as the
    // constructor does (divisor, mode, tolerance, active level): after a
    // resume from sleep the firmware may have reset the chip. 1 when there
    // is a fan chip and a record, else 0.
    int RestoreFanModes();
    int IsFanControllable(int fan);
    int IsFanControllableIni(int fan);

    int GetChipsetVendor();
    int GetChipsetSBType();
    uint16_t GetGpioBaseAddr();
    uint16_t GetAcpiBaseAddr();
    uint16_t GetSmbusBank1BaseAddr();
    uint16_t GetSmbusBank2BaseAddr();

    double GetCpuD4Voltage();

    // Smart mode of fans 1 to 3: a worker thread steps the fan through the
    // table by temperature, its change and the CPU load.
    int FanSmartModeEnter(int fan, int temperature, double minimum, double maximum, int level,
                          const _FANSTEPTABLE_* table, int initialStep, int interval);
    int FanSmartModeExit(int fan);
    int IsFanSmartModeRunning(int fan) const;

    // Ends an object without waiting for any thread, for a library's entry
    // point while it is unloaded (the loader lock held, so no thread can
    // end meanwhile). Without smart fan workers the object is deleted at
    // once. Otherwise each worker is told to stop and left to end by
    // itself, its fan at its top step; the last of them deletes the object,
    // whose chips they drive until then.
    static void ReleaseWithoutWaiting(CVeltoMotherboard* board);
    // As the process ends (the system has ended every other thread, the
    // workers too, perhaps in the middle of a chip operation): sets each
    // fan that had a worker to its top step through the chip, taking only
    // the system-wide bus lock with its bounded wait, allocating nothing.
    // The object is left as it is. The number of fans not set.
    int TopStepsAtProcessEnd();

    // The record and the chip objects, for the flat library and tests.
    const _ENVIRONMENTDATA_* Record() const;
    CEnvParser* Parser() { return m_parser; }
    IHwMonitor* FanChip() { return m_fanChip; }
    IHwMonitor* TemperatureChip() { return m_tempChip; }
    IHwMonitor* VoltageChip() { return m_vinChip; }
    CChipset& Chipset() { return m_chipset; }

    // Full scale of a duty value on the fan chip: 255 Winbond, 127 ITE, 0 none.
    int MaxDuty();

    // The database path: QuarnEnv.ini beside the loaded flat library, else
    // beside the program; QUARN_ENV_DATABASE names another file.
    static void DatabasePath(char* buffer, int size);

protected:
    void InitHardware();
    int FineTuneFanDivisor(int pin);

private:
    void Construct(const char* databasePath);
    uint32_t FanPin(int fan) const;

    CEnvParser* m_parser;
    IHwMonitor* m_fanChip;
    IHwMonitor* m_tempChip;
    IHwMonitor* m_vinChip;
    CChipset m_chipset;
    CSmartFanWorker* m_smartFan[3];
};

// 1 when the hardware access library has its driver (or a simulated board).
extern "C" QUARN_ENV_API int IsDriverReady();

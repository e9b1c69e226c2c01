// tranqo: the board's fans, temperatures and voltages from a terminal or a
// script, on the flat functions, on the real driver or a simulated board.
//
// Exit statuses: 0 success; 2 a usage error, a bad board profile, or a file
// that cannot be opened as a regular file; 1 a file that opens but is
// damaged or has no section for the board, a hardware failure, no sensor
// found, or every reading failed.
#include "app/model/Readouts.h"
#include "app/model/Settings.h"
#include "app/model/Version.h"
#include "environment/CVeltoMotherboard.h"
#include "flat/FlatObjects.h"
#include "flat/QuarnA.h"
#include "hwaccess/BusLock.h"
#include "hwaccess/HalState.h"
#include "hwaccess/RealDevice.h"
#include "hwmonitor/CSuperIo.h"
#include "os/Os.h"
#include "sim/SimMachine.h"
#include "tools/HostOs.h"
#include "tools/metrics/Metrics.h"
#include "tools/metrics/MetricsServer.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Status 2: the command line, a board profile, or a file that is not one.
struct UsageError {
    std::string message;
};
// Status 1: what the command found (or failed to find) on the board.
struct Failure {
    std::string message;
};

[[noreturn]] void Fail(const std::string& message) {
    throw UsageError{message};
}
[[noreturn]] void Broken(const std::string& message) {
    throw Failure{message};
}

const char* const kExitStatuses = "Exit status:\n"
                                  "  0  success\n"
                                  "  1  a file that opens but is damaged or has no section for the "
                                  "board,\n"
                                  "     a hardware failure, no sensor found, or every reading "
                                  "failed\n"
                                  "  2  a usage error, a bad board profile, or a file that cannot "
                                  "be opened\n"
                                  "     as a regular file (missing, a directory, a FIFO, a device, "
                                  "over 16 MiB)\n";

// Files tranqo reads are regular files of at most this size.
constexpr unsigned long long kMaxFileBytes = sim::CSimMachine::kMaxProfileBytes;

// Why path is not a regular file of a sane size; "" when it is.
std::string NotARegularFile(const std::string& path) {
    struct stat st {};
    if (path.empty()) return "an empty file name";
    if (stat(path.c_str(), &st) != 0) return "no such file";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) return "larger than 16 MiB";
    return std::string();
}

bool IsRegularFile(const std::string& path) {
    return NotARegularFile(path).empty();
}

// Decimal, or hexadecimal with 0x: "010" is ten, never octal eight.
long Number(const std::string& text, long min, long max, const char* what) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    bool ok = !digits.empty() && digits.size() <= 12;
    for (char c : digits)
        ok = ok && (hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                        : std::isdigit(static_cast<unsigned char>(c)) != 0);
    const long v = ok ? std::strtol(digits.c_str(), nullptr, hex ? 16 : 10) : 0;
    if (!ok || v < min || v > max)
        Fail(std::string(what) + " \"" + text + "\" is not a number from " + std::to_string(min) +
             " to " + std::to_string(max));
    return v;
}

double Real(const std::string& text, double min, double max, const char* what) {
    char* end = nullptr;
    const double v = text.empty() || std::isspace(static_cast<unsigned char>(text[0]))
                         ? NAN
                         : std::strtod(text.c_str(), &end);
    if (!end || *end != '\0' || !(v >= min && v <= max)) {
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", min, max);
        Fail(std::string(what) + " \"" + text + "\" is not a number from " + range);
    }
    return v;
}

double Round(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

const char* ChipName(int code) {
    static const char* const kNames[] = {"W83627HF",  "W83697HF", "W83637HF", "W83627THF",
                                         "W83687THF", "IT8705F",  "IT8712F"};
    return code >= 0x10000 && code <= 0x10006 ? kNames[code - 0x10000] : "Unknown";
}

std::string Text(int32_t(QUARN_STDCALL* get)(char*, int32_t)) {
    char buf[256] = {};
    return get(buf, sizeof buf) ? std::string(buf) : std::string();
}

// --- The board and its database -----------------------------------------

struct Options {
    std::string board;
    std::string database;
    bool fahrenheit = false;
};

// The one place where --board takes effect: a simulated board by built-in
// name or profile path. A bad profile is status 2 however it was named.
void SelectBoard(const std::string& board, bool given) {
    if (given) {
        if (board.empty()) Fail("--board needs a board name or a profile file");
        os::Os().SetEnvironment("QUARN_SIM_BOARD", board);
        hal::StartUp();
    }
}

std::string BoardSetting() {
    std::string board;
    os::Os().GetEnvironment("QUARN_SIM_BOARD", board);
    return board.empty() ? std::string("default") : board;
}

std::string Directory(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The board database: --database, QUARN_ENV_DATABASE, or the shipped one
// found beside the program, in an install's data folder, or in the common
// folder of the Windows setup. The path found is handed to the library.
std::string SelectDatabase(const std::string& given, bool isGiven) {
    std::string path = given;
    bool named = isGiven;
    if (!named && os::Os().GetEnvironment("QUARN_ENV_DATABASE", path) && !path.empty())
        named = true;
    if (named) {
        const std::string why = NotARegularFile(path);
        if (!why.empty()) Fail("database \"" + path + "\" cannot be opened: " + why);
    } else {
        const std::string dir = Directory(os::Os().ExecutablePath());
        const std::string places[] = {dir + "QuarnEnv.ini", dir + "../share/tranqo/QuarnEnv.ini",
                                      dir + "../Common/QuarnEnv.ini"};
        path.clear();
        for (const std::string& p : places)
            if (IsRegularFile(p)) {
                path = p;
                break;
            }
        if (path.empty())
            Broken("no board database (QuarnEnv.ini) beside the program, in " + dir +
                   "../share/tranqo or in " + dir + "../Common; name one with --database FILE");
    }
    os::Os().SetEnvironment("QUARN_ENV_DATABASE", path);
    return path;
}

struct Session {
    Options options;
    std::string database;
    bool simulated = false;
    std::string board;
};

Session* g_session = nullptr;

// The real device files under Linux: refused with the reason before any
// port was touched, and the monitor's range found by detection checked
// against the kernel's port claims again before it is used.
void RequireRealDevice() {
    const std::string why = hal::RealDeviceError();
    if (!veLibInfoIsDriverReady() || !why.empty())
        Broken(why.empty() ? std::string("no hardware access through the real device") : why);
    CSuperIo io;
    if (io.GetChipId() != CSuperIo::kNone) {
        const std::string held = hal::RealMonitorRangeRefusal(io.GetHwMonitorPort(), 8);
        if (!held.empty()) Broken(held);
    }
}

// Hardware access and, when needsRecord, a board record that names a chip.
void RequireHardware(bool needsRecord) {
    Session& s = *g_session;
    s.simulated = hal::SimulationSelected();
    if (s.simulated) {
        s.board = BoardSetting();
        if (!hal::SimulatedBoard()) Fail(hal::SimulationError());
    }
    if (!s.simulated && hal::RealDeviceSelected()) {
        RequireRealDevice();
    } else if (!veLibInfoIsDriverReady()) {
        const std::string why = hal::SimulationError();
        if (!why.empty()) Fail(why);
        Broken("no hardware access: the driver is not installed");
    }
    if (!s.simulated) s.board = Text(veMbInfoGetMotherboardModelName);
    if (!needsRecord) return;
    const _ENVIRONMENTDATA_* r = flat::Get().motherboard->Record();
    if (!r || (r->FanChip == 0 && r->TempChip == 0 && r->VinChip == 0))
        Broken(s.database + ": damaged, or no section for the board " +
               Text(veMbInfoGetMotherboardModelName) + " (no monitor chip named)");
}

// The first line of every text output: what was read.
void PrintBoardLine() {
    const Session& s = *g_session;
    if (s.simulated)
        std::printf("simulated board %s\n", s.board.c_str());
    else
        std::printf("board %s\n", s.board.c_str());
}

void AddBoard(Json& j) {
    j["simulated"] = g_session->simulated;
    j["board"] = g_session->board;
}

// --- Readings -------------------------------------------------------------

// A reading with the window program's limits: its stored limits when its
// settings are there, otherwise its defaults.
struct Reading {
    int index;
    std::string label;
    double value;
    bool failed;
    bool hasLow, hasHigh;
    double low, high;
    bool alarm;
};

struct Sweep {
    std::vector<Reading> fans, temperatures, voltages;
    bool Empty() const { return fans.empty() && temperatures.empty() && voltages.empty(); }
    // A fan of -1 may be a stalled fan; temperatures and voltages of -1 are
    // failed reads. Nothing readable at all is a failure.
    bool AllFailed() const {
        for (const Reading& f : fans)
            if (f.value > 0) return false;
        for (const Reading& t : temperatures)
            if (!t.failed) return false;
        for (const Reading& v : voltages)
            if (!v.failed) return false;
        return true;
    }
};

Sweep Read() {
    const zaza::CSettings settings;
    const zaza::SettingsView view{settings};
    Sweep s;
    // Present sensors are those the board record labels.
    for (int16_t i = 1; i <= 5; ++i) {
        char label[20] = {};
        const int rpm = veHwMonGetFanSpeed(i, label);
        if (!label[0]) continue;
        Reading r{i, label, static_cast<double>(rpm), false, true, false, 0, 0, false};
        r.low = static_cast<double>(view.FanLoLimit(i));
        // A fan under speed control runs slow on purpose.
        r.alarm = rpm < r.low && !view.FanEnableControl(i);
        s.fans.push_back(r);
    }
    for (int16_t i = 1; i <= 5; ++i) {
        char label[20] = {};
        const double c = veHwMonGetTemperatureC(i, label);
        if (!label[0]) continue;
        Reading r{i, label, c, c == -1.0, false, true, 0, view.TempHiLimit(i), false};
        r.alarm = !r.failed && c >= r.high;
        s.temperatures.push_back(r);
    }
    int present = 0;
    for (int16_t i = 1; i <= 9; ++i) {
        char label[20] = {};
        const double v = veHwMonGetVoltage(i, label);
        if (!label[0]) continue;
        const int n = ++present;
        Reading r{i, label, v, v == -1.0, false, false, 0, 0, false};
        const double nominal =
            zaza::NominalOfLabel(r.label, v, [] { return veCpuGetCpuD4Voltage(); });
        if (nominal != 0 && !(r.failed && nominal == v)) {
            const bool positive = nominal > 0;
            r.hasLow = r.hasHigh = true;
            r.high = view.VoltHiLimit(n, nominal * (positive ? 1.1 : 0.9));
            r.low = view.VoltLoLimit(n, nominal * (positive ? 0.9 : 1.1));
            r.alarm = !r.failed && (v >= r.high || v <= r.low);
        }
        s.voltages.push_back(r);
    }
    return s;
}

// Left-aligned in width columns; UTF-8 continuation bytes take none.
std::string Pad(const std::string& text, size_t width) {
    size_t columns = 0;
    for (unsigned char c : text)
        columns += (c & 0xC0) != 0x80;
    return columns >= width ? text : text + std::string(width - columns, ' ');
}

double Temperature(double celsius) {
    return g_session->options.fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
}
const char* TemperatureUnit() {
    return g_session->options.fahrenheit ? "°F" : "°C";
}

Json SweepJson(const Sweep& s) {
    Json j;
    AddBoard(j);
    j["chip"] = ChipName(veMbInfoGetFanHwMonitorChip());
    j["fans"] = Json::array();
    for (const Reading& f : s.fans) {
        const bool stopped = f.value <= 0;
        j["fans"].push_back({{"index", f.index},
                             {"label", f.label},
                             {"rpm", stopped ? 0L : static_cast<long>(f.value)},
                             {"stopped", stopped},
                             {"low", static_cast<long>(f.low)},
                             {"alarm", f.alarm}});
    }
    const char* unit = g_session->options.fahrenheit ? "fahrenheit" : "celsius";
    j["temperatures"] = Json::array();
    for (const Reading& t : s.temperatures) {
        Json e = {{"index", t.index}, {"label", t.label}};
        e[unit] = t.failed ? Json(nullptr) : Json(Round(Temperature(t.value), 1));
        e["high"] = Round(Temperature(t.high), 1);
        e["alarm"] = t.alarm;
        j["temperatures"].push_back(e);
    }
    j["voltages"] = Json::array();
    for (const Reading& v : s.voltages) {
        Json e = {{"index", v.index}, {"label", v.label}};
        e["volts"] = v.failed ? Json(nullptr) : Json(Round(v.value, 3));
        e["low"] = v.hasLow ? Json(Round(v.low, 3)) : Json(nullptr);
        e["high"] = v.hasHigh ? Json(Round(v.high, 3)) : Json(nullptr);
        e["alarm"] = v.alarm;
        j["voltages"].push_back(e);
    }
    return j;
}

void RequireReadings(const Sweep& s) {
    if (s.Empty())
        Broken("no sensor found: the board record labels no fan, temperature or voltage");
    if (s.AllFailed()) Broken("every reading failed (no monitor chip answered)");
}

int Sensors(bool asJson) {
    RequireHardware(true);
    const Sweep s = Read();
    if (asJson) {
        std::printf("%s\n", SweepJson(s).dump().c_str());
    } else {
        PrintBoardLine();
        std::printf("Monitor chip: %s\n", ChipName(veMbInfoGetFanHwMonitorChip()));
        const char* deg = TemperatureUnit();
        for (const Reading& f : s.fans) {
            const std::string shown = f.value <= 0
                                          ? std::string("Stop")
                                          : std::to_string(static_cast<long>(f.value)) + " RPM";
            std::printf("%-16s %-10s (min = %ld RPM)%s\n", (f.label + ":").c_str(), shown.c_str(),
                        static_cast<long>(f.low), f.alarm ? "  ALARM" : "");
        }
        for (const Reading& t : s.temperatures) {
            char shown[32] = "n/a";
            if (!t.failed) std::snprintf(shown, sizeof shown, "%+.1f%s", Temperature(t.value), deg);
            std::printf("%-16s %s (high = %+.1f%s)%s\n", (t.label + ":").c_str(),
                        Pad(shown, 10).c_str(), Temperature(t.high), deg, t.alarm ? "  ALARM" : "");
        }
        for (const Reading& v : s.voltages) {
            char shown[32] = "n/a";
            if (!v.failed) std::snprintf(shown, sizeof shown, "%+.2f V", v.value);
            if (v.hasLow)
                std::printf("%-16s %-10s (min = %+.2f V, max = %+.2f V)%s\n",
                            (v.label + ":").c_str(), shown, v.low, v.high,
                            v.alarm ? "  ALARM" : "");
            else
                std::printf("%-16s %s\n", (v.label + ":").c_str(), shown);
        }
    }
    RequireReadings(s);
    return 0;
}

int Info(bool asJson) {
    RequireHardware(true);
    std::string platform = Text(veOsInfoGetPlatformStr);
    std::string version = Text(veOsInfoGetPlatformVerStr);
    tranqo::HostOs(platform, version);
    const double mhz = veCpuGetCpuRealSpeed();
    const double vcore = veCpuGetCpuD4Voltage();
    char mhzText[32], vcoreText[32] = "unknown";
    std::snprintf(mhzText, sizeof mhzText, "%.2fMHz", mhz);
    if (vcore >= 0) std::snprintf(vcoreText, sizeof vcoreText, "%.4fV", vcore);
    struct Row {
        const char* key;
        const char* caption;
        std::string text;
        Json value;
    };
    const std::vector<Row> rows = {
        {"login_user", "Login user", Text(veOsInfoGetLoginUser), {}},
        {"cpu_type", "CPU type", Text(veCpuGetCpuString), {}},
        {"cpu_codename", "CPU code name", Text(veCpuGetCpuCodeName), {}},
        {"cpu_mhz", "CPU frequency", mhzText, Round(mhz, 2)},
        {"cpu_core_voltage", "CPU core voltage", vcoreText,
         vcore < 0 ? Json(nullptr) : Json(Round(vcore, 4))},
        {"board_model", "Board model", Text(veMbInfoGetMotherboardModelName), {}},
        {"bios_version", "BIOS version", Text(veMbInfoGetMotherboardModelVersion), {}},
        {"bios_date", "BIOS date", Text(veMbInfoGetMotherboardModelDate), {}},
        {"monitor_chip", "Monitor chip", ChipName(veMbInfoGetFanHwMonitorChip()), {}},
        {"os_platform", "OS platform", platform, {}},
        {"os_version", "OS version", version, {}},
        {"chipset", "Chipset", Text(veChipsetGetIDString), {}},
    };
    if (asJson) {
        Json j;
        AddBoard(j);
        for (const Row& r : rows)
            j[r.key] = r.value.is_null() && r.key != std::string("cpu_core_voltage") ? Json(r.text)
                                                                                     : r.value;
        std::printf("%s\n", j.dump().c_str());
        return 0;
    }
    PrintBoardLine();
    for (const Row& r : rows)
        std::printf("%-17s %s\n", (std::string(r.caption) + ":").c_str(), r.text.c_str());
    return 0;
}

std::string IsoTime(std::time_t now) {
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    return text;
}

enum class WatchFormat { Text, Json, Csv };

// Which reading each column of the watch lines is, printed once.
void PrintWatchLegend(const Sweep& s) {
    std::string fans = "rpm:", temps = std::string(TemperatureUnit()) + ":", volts = "V:";
    for (const Reading& f : s.fans)
        fans += " " + f.label;
    for (const Reading& t : s.temperatures)
        temps += " " + t.label;
    for (const Reading& v : s.voltages)
        volts += " " + v.label;
    std::printf("%s\n%s\n%s\n", fans.c_str(), temps.c_str(), volts.c_str());
}

// One line a sweep, values only, in the legend's order: a board's readings
// fit 100 columns.
std::string WatchText(const Sweep& s, std::time_t now) {
    char clock[16] = {};
    std::strftime(clock, sizeof clock, "%H:%M:%S", std::localtime(&now));
    std::string line = std::string(clock) + "  rpm";
    char item[48];
    for (const Reading& f : s.fans) {
        if (f.value <= 0)
            line += " Stop";
        else
            line += " " + std::to_string(static_cast<long>(f.value));
    }
    line += std::string("  ") + TemperatureUnit();
    for (const Reading& t : s.temperatures) {
        if (t.failed) {
            line += " n/a";
        } else {
            std::snprintf(item, sizeof item, " %.0f", Temperature(t.value));
            line += item;
        }
    }
    line += "  V";
    for (const Reading& v : s.voltages) {
        if (v.failed) {
            line += " n/a";
        } else {
            std::snprintf(item, sizeof item, " %.2f", v.value);
            line += item;
        }
    }
    return line;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string CsvHeader(const Sweep& s) {
    std::string line = "time";
    for (const Reading& f : s.fans)
        line += "," + CsvField(f.label + " rpm");
    for (const Reading& t : s.temperatures)
        line += "," + CsvField(t.label + (g_session->options.fahrenheit ? " F" : " C"));
    for (const Reading& v : s.voltages)
        line += "," + CsvField(v.label + " V");
    return line;
}

// A failed reading is an empty field; a stopped fan is 0.
std::string CsvRow(const Sweep& s, std::time_t now) {
    std::string line = IsoTime(now);
    char item[32];
    for (const Reading& f : s.fans)
        line += "," + std::to_string(f.value <= 0 ? 0L : static_cast<long>(f.value));
    for (const Reading& t : s.temperatures) {
        line += ",";
        if (!t.failed) {
            std::snprintf(item, sizeof item, "%.1f", Temperature(t.value));
            line += item;
        }
    }
    for (const Reading& v : s.voltages) {
        line += ",";
        if (!v.failed) {
            std::snprintf(item, sizeof item, "%.3f", v.value);
            line += item;
        }
    }
    return line;
}

int Watch(double interval, long count, WatchFormat format) {
    RequireHardware(true);
    bool anyRead = false;
    for (long sweep = 0; count == 0 || sweep < count; ++sweep) {
        if (sweep > 0)
            std::this_thread::sleep_for(
                std::chrono::milliseconds(static_cast<long>(interval * 1000)));
        const Sweep s = Read();
        if (s.Empty()) RequireReadings(s);
        anyRead = anyRead || !s.AllFailed();
        const std::time_t now = std::time(nullptr);
        if (format == WatchFormat::Json) {
            Json j;
            j["time"] = IsoTime(now);
            j.update(SweepJson(s));
            std::printf("%s\n", j.dump().c_str());
        } else if (format == WatchFormat::Csv) {
            if (sweep == 0) std::printf("%s\n", CsvHeader(s).c_str());
            std::printf("%s\n", CsvRow(s, now).c_str());
        } else {
            if (sweep == 0) {
                PrintBoardLine();
                PrintWatchLegend(s);
            }
            std::printf("%s\n", WatchText(s, now).c_str());
        }
        std::fflush(stdout);
        // A board that gives nothing on its first sweep is not watched on.
        if (!anyRead) break;
    }
    if (!anyRead) Broken("every reading failed (no monitor chip answered)");
    return 0;
}

int Fan(long fan, long duty) {
    RequireHardware(true);
    const int max = veHwMonGetMaxDuty();
    if (max <= 0) Broken("the board has no fan chip that takes a duty");
    if (duty > max)
        Fail("duty " + std::to_string(duty) + " is above the fan chip's full scale " +
             std::to_string(max));
    if (!veHwMonIsFanControllable(static_cast<int16_t>(fan)))
        Broken("fan " + std::to_string(fan) + " cannot be controlled");
    if (!veHwMonSetFanSpeed(static_cast<int16_t>(fan), static_cast<int16_t>(duty)))
        Broken("fan " + std::to_string(fan) + ": the duty was not accepted");
    PrintBoardLine();
    std::printf("fan %ld: duty %ld of %d\n", fan, duty, max);
    return 0;
}

int RestoreFans() {
    RequireHardware(true);
    if (!veHwMonRestoreFanModes()) Broken("the fans' initial modes could not be restored");
    PrintBoardLine();
    std::printf("fans: back to the board's initial modes\n");
    return 0;
}

int Record(bool asJson) {
    RequireHardware(true);
    CVeltoMotherboard& mb = *flat::Get().motherboard;
    const _ENVIRONMENTDATA_* r = mb.Record();
    auto labels = [](const char(*l)[kEnvLabelSize], int n) {
        Json a = Json::array();
        for (int i = 0; i < n; ++i)
            a.push_back(std::string(l[i], strnlen(l[i], kEnvLabelSize)));
        return a;
    };
    auto numbers = [](const auto* v, int n) {
        Json a = Json::array();
        for (int i = 0; i < n; ++i)
            a.push_back(static_cast<long>(v[i]));
        return a;
    };
    Json j;
    AddBoard(j);
    j["database"] = g_session->database;
    j["FanChip"] = r->FanChip;
    j["TempChip"] = r->TempChip;
    j["VinChip"] = r->VinChip;
    j["FanD4Active"] = static_cast<long>(r->FanD4Active);
    j["FanLabel"] = labels(r->FanLabel, kEnvFanCount);
    j["FanPin"] = numbers(r->FanPin, kEnvFanCount);
    j["FanControllable"] = numbers(r->FanControllable, kEnvFanCount);
    j["FanD4Mode"] = numbers(r->FanD4Mode, kEnvFanCount);
    j["FanD4Tolerance"] = numbers(r->FanD4Tolerance, kEnvFanCount);
    j["TempLabel"] = labels(r->TempLabel, kEnvTempCount);
    j["TempPin"] = numbers(r->TempPin, kEnvTempCount);
    j["TempOffset"] = numbers(r->TempOffset, kEnvTempCount);
    j["VinLabel"] = labels(r->VinLabel, kEnvVinCount);
    j["VinPin"] = numbers(r->VinPin, kEnvVinCount);
    j["CpuVoltageItems"] = Json::array();
    const CEnvParser* p = mb.Parser();
    for (uint32_t i = 0; p && i < p->CpuItemCount && i < kEnvCpuItemMax; ++i) {
        const _CPUVOLTAGEITEM_* item = p->CpuItems[i];
        if (!item) continue;
        Json names = Json::array();
        for (int n = 0; n < kEnvCpuNameCount; ++n)
            if (item->Names[n][0])
                names.push_back(
                    std::string(item->Names[n], strnlen(item->Names[n], kEnvCpuNameSize)));
        j["CpuVoltageItems"].push_back({{"Voltage", Round(item->Voltage, 4)},
                                        {"Signature", item->Signature},
                                        {"Names", names}});
    }
    if (asJson) {
        std::printf("%s\n", j.dump().c_str());
    } else {
        PrintBoardLine();
        std::printf("%s\n", j.dump(2).c_str());
    }
    return 0;
}

int SmBusRead(const std::string& addressText, const std::string& commandText) {
    const long address = Number(addressText, 0, 255, "address");
    const long command = Number(commandText, 0, 255, "command");
    RequireHardware(false);
    uint8_t v = 0;
    if (!veSmBusReadByte(static_cast<uint8_t>(address), static_cast<uint8_t>(command), &v))
        Broken("SMBus read failed (no device answered, or no controller)");
    PrintBoardLine();
    std::printf("0x%02X\n", v);
    return 0;
}

int SmBusDump(const std::string& addressText) {
    const long address = Number(addressText, 0, 255, "address");
    RequireHardware(false);
    PrintBoardLine();
    int answered = 0;
    for (int row = 0; row < 16; ++row) {
        std::printf("%02X:", row * 16);
        for (int col = 0; col < 16; ++col) {
            uint8_t v = 0;
            if (veSmBusReadByte(static_cast<uint8_t>(address), static_cast<uint8_t>(row * 16 + col),
                                &v)) {
                std::printf(" %02X", v);
                ++answered;
            } else {
                std::printf(" --");
            }
        }
        std::printf("\n");
    }
    if (answered == 0) Broken("no SMBus device answered at address " + addressText);
    return 0;
}

int Detect() {
    RequireHardware(false);
    CSuperIo io;
    PrintBoardLine();
    if (io.GetChipId() == CSuperIo::kNone) {
        std::printf("Super I/O chip:         none found\n");
        Broken("no Super I/O chip found");
    }
    static const struct {
        uint16_t id;
        int code;
    } kIds[] = {{0x0021, 0x10000}, {0x0060, 0x10001}, {0x0080, 0x10002}, {0x0090, 0x10003},
                {0x8541, 0x10004}, {0x8705, 0x10005}, {0x8712, 0x10006}};
    int code = -1;
    for (const auto& k : kIds)
        if (k.id == io.GetChipId()) code = k.code;
    std::printf("Super I/O chip:         %s (chip id 0x%04X, vendor 0x%04X)\n", ChipName(code),
                io.GetChipId(), io.GetVendorId());
    std::printf("Configuration port:     0x%02X\n", io.GetConfigPort());
    std::printf("Hardware monitor port:  0x%04X (data 0x%04X)\n", io.GetHwMonitorPort(),
                io.GetHwMonitorPort() + 1);
    return 0;
}

// --- Prometheus ---------------------------------------------------------------

// One sweep in the exposition's terms, temperatures always in Celsius.
metrics::Sweep MetricsSweep(Sweep* readings = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    const Sweep read = Read();
    if (readings) *readings = read;
    metrics::Sweep m;
    m.durationSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.board = Text(veMbInfoGetMotherboardModelName);
    if (m.board.empty()) m.board = g_session->board;
    m.chip = ChipName(veMbInfoGetFanHwMonitorChip());
    m.biosVersion = Text(veMbInfoGetMotherboardModelVersion);
    m.simulated = g_session->simulated;
    const auto copy = [](const std::vector<Reading>& from, std::vector<metrics::Reading>& to) {
        for (const Reading& r : from)
            to.push_back(metrics::Reading{r.index, r.label, r.value, r.failed, r.hasLow,
                                          r.hasHigh, r.low, r.high, r.alarm});
    };
    copy(read.fans, m.fans);
    copy(read.temperatures, m.temperatures);
    copy(read.voltages, m.voltages);
    return m;
}

// The exposition to standard output, or written whole over a file for the
// node exporter's textfile collector. Status 1 when it could not be written
// or every reading failed (the file then still says so).
int Export(const std::string& textfile) {
    RequireHardware(true);
    Sweep read;
    const metrics::Sweep m = MetricsSweep(&read);
    const std::string text =
        metrics::Exposition(m, {metrics::FailedReadings(m), 1, CBusGuard::SystemAcquisitions()});
    if (textfile.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
        std::string error;
        if (!metrics::WriteFileAtomically(textfile, text, error))
            Broken("the textfile was not written: " + error);
    }
    RequireReadings(read);
    return 0;
}

int Serve(const std::string& listen, double interval) {
    std::string address, error;
    uint16_t port = 0;
    if (!metrics::ParseListen(listen, address, port, error)) Fail("--listen " + error);
    RequireHardware(true);
    metrics::Counters counters;
    metrics::CScrapeCache cache(
        [&] {
            const metrics::Sweep m = MetricsSweep();
            counters.readErrors += metrics::FailedReadings(m);
            ++counters.sweeps;
            counters.busLocks = CBusGuard::SystemAcquisitions();
            return metrics::Exposition(m, counters);
        },
        interval);
    const bool served = metrics::Serve(
        address, port, cache,
        [](const std::string& bound) {
            std::printf("tranqo: serving http://%s/metrics (Ctrl+C ends)\n", bound.c_str());
            std::fflush(stdout);
        },
        error);
    if (!served) Broken(error);
    return 0;
}

// --- The command line -------------------------------------------------------

int Run(int argc, char** argv) {
    Session session;
    g_session = &session;
    Options& o = session.options;

    CLI::App app{"tranqo: the board's fans, temperatures and voltages, on the real driver or a "
                 "simulated board.",
                 "tranqo"};
    app.footer(kExitStatuses);
    app.set_version_flag("-V,--version", std::string("tranqo ") + ZAZA_VERSION_TEXT);
    app.fallthrough();
    app.require_subcommand(0, 1);
    auto* boardOpt = app.add_option("--board", o.board,
                                    "a built-in simulated board (default, w83627hf, w83697hf, "
                                    "w83637hf, w83627thf, w83687thf, it8705f, it8712f) or a "
                                    "board profile file")
                         ->type_name("PROFILE");
    auto* dbOpt = app.add_option("--database", o.database, "the board database (QuarnEnv.ini)")
                      ->type_name("FILE");
    app.add_flag("-f,--fahrenheit", o.fahrenheit, "temperatures in degrees Fahrenheit");
    std::string device;
    auto* deviceOpt = app.add_option("--device", device,
                                     "sim (the default) or real: the board itself through the "
                                     "Linux device files (root only)")
                          ->type_name("DEVICE");

    bool sensorsJson = false, infoJson = false, recordJson = false;
    auto* sensors = app.add_subcommand(
        "sensors", "fans, temperatures and voltages with their limits and alarms");
    sensors->add_flag("--json", sensorsJson, "one JSON object");
    auto* info = app.add_subcommand("info", "system information and the chipset");
    info->add_flag("--json", infoJson, "one JSON object");

    std::string interval = "1", count = "0";
    bool watchJson = false, watchCsv = false;
    auto* watch = app.add_subcommand("watch", "one line of readings per sweep, until Ctrl+C");
    watch->add_option("--interval", interval, "seconds between sweeps (0.1 to 3600, default 1)")
        ->type_name("S");
    watch->add_option("--count", count, "stop after N sweeps (default: never)")->type_name("N");
    auto* wj =
        watch->add_flag("--json", watchJson, "one JSON object a line, with an ISO 8601 time");
    watch->add_flag("--csv", watchCsv, "a header, then one row a sweep")->excludes(wj);

    std::string fanText, dutyText;
    bool restore = false;
    auto* fan = app.add_subcommand("fan", "set a fan's duty, or give every fan back its initial "
                                          "mode");
    auto* fanNumber = fan->add_option("N", fanText, "the fan, 1 to 5")->type_name("");
    auto* duty = fan->add_option("--duty", dutyText,
                                 "the duty, 0 to the chip's full scale (decimal or 0x..)")
                     ->type_name("D");
    auto* restoreFlag =
        fan->add_flag("--restore", restore, "every fan back to the board's initial mode");
    restoreFlag->excludes(fanNumber)->excludes(duty);

    auto* record = app.add_subcommand("record", "the board record parsed from the database");
    record->add_flag("--json", recordJson, "one JSON object");

    std::string address, command;
    auto* smbus = app.add_subcommand("smbus", "SMBus bytes of a device");
    smbus->require_subcommand(1);
    auto* smbusRead = smbus->add_subcommand("read", "one SMBus byte");
    smbusRead->add_option("ADDR", address, "the device's address byte (decimal or 0x..)")
        ->type_name("")
        ->required();
    smbusRead->add_option("CMD", command, "the command byte")->type_name("")->required();
    auto* smbusDump = smbus->add_subcommand("dump", "256 SMBus bytes of a device");
    smbusDump->add_option("ADDR", address, "the device's address byte (decimal or 0x..)")
        ->type_name("")
        ->required();

    auto* detect = app.add_subcommand("detect", "the Super I/O chip and its ports");

    std::string textfile;
    auto* exportCmd = app.add_subcommand(
        "export", "the readings in the Prometheus text format, to standard output or a file");
    exportCmd
        ->add_option("--textfile", textfile,
                     "write them whole over FILE (a *.prom file for the node exporter)")
        ->type_name("FILE");
    std::string listen = std::string(metrics::kDefaultAddress) + ":" +
                         std::to_string(metrics::kDefaultPort);
    std::string serveInterval = "5";
    auto* serve = app.add_subcommand("serve", "an HTTP endpoint /metrics for Prometheus");
    serve
        ->add_option("--listen", listen,
                     "ADDR:PORT to listen on (default " + listen +
                         "; other addresses only when named)")
        ->type_name("ADDR:PORT");
    serve->add_option("--interval", serveInterval,
                      "at most one sweep every S seconds, served to every scrape (0.1 to 3600, "
                      "default 5)")
        ->type_name("S");

    std::vector<std::string> helpTopic;
    bool helpAll = false;
    auto* help = app.add_subcommand("help", "this help, or a command's (help COMMAND)");
    help->add_option("COMMAND", helpTopic, "a command")->type_name("");
    help->add_flag("--all", helpAll, "every command's help");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", app.help().c_str());
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", app.version().c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        // "--help" given to a command.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            for (CLI::App* sub : {sensors, info, watch, fan, record, smbus, smbusRead, smbusDump,
                                  detect, exportCmd, serve, help})
                if (sub->parsed()) {
                    CLI::App* shown = sub;
                    if (sub == smbus && (smbusRead->parsed() || smbusDump->parsed()))
                        shown = smbusRead->parsed() ? smbusRead : smbusDump;
                    std::printf("%s", shown->help().c_str());
                    return 0;
                }
            std::printf("%s", app.help().c_str());
            return 0;
        }
        Fail(e.what());
    }
    if (help->parsed()) {
        if (helpAll) {
            // app.help() would show the selected command, "help" itself.
            std::printf(
                "%s",
                app.get_formatter()->make_help(&app, "tranqo", CLI::AppFormatMode::All).c_str());
            return 0;
        }
        if (helpTopic.empty()) {
            std::printf("%s", app.help().c_str());
            return 0;
        }
        if (helpTopic.size() > 2) Fail("help takes one command");
        CLI::App* topic = nullptr;
        try {
            topic = app.get_subcommand(helpTopic[0]);
            if (helpTopic.size() == 2) topic = topic->get_subcommand(helpTopic[1]);
        } catch (const CLI::OptionNotFound&) {
            Fail("no command \"" + helpTopic.back() + "\"; \"tranqo help\" lists them");
        }
        std::printf("%s", topic->help().c_str());
        return 0;
    }
    if (app.get_subcommands().empty()) {
        std::fprintf(stderr, "usage: tranqo [--board PROFILE] [--database FILE] [-f] COMMAND ... "
                             "(\"tranqo help\" lists the commands)\n");
        return 2;
    }

    if (deviceOpt->count() > 0) {
        if (device != "sim" && device != "real")
            Fail("--device \"" + device + "\" is neither sim nor real");
        if (device == "real" && boardOpt->count() > 0)
            Fail("--board names a simulated board; it does not go with --device real");
        os::Os().SetEnvironment("QUARN_DEVICE", device);
        hal::StartUp();
    }
    SelectBoard(o.board, boardOpt->count() > 0);
    const bool recordCommand = !smbus->parsed() && !detect->parsed();
    if (recordCommand || dbOpt->count() > 0)
        session.database = SelectDatabase(o.database, dbOpt->count() > 0);

    if (sensors->parsed()) return Sensors(sensorsJson);
    if (info->parsed()) return Info(infoJson);
    if (record->parsed()) return Record(recordJson);
    if (watch->parsed()) {
        const double seconds = Real(interval, 0.1, 3600, "interval");
        const long sweeps = count == "0" ? 0 : Number(count, 1, 1000000000, "count");
        return Watch(seconds, sweeps,
                     watchJson  ? WatchFormat::Json
                     : watchCsv ? WatchFormat::Csv
                                : WatchFormat::Text);
    }
    if (fan->parsed()) {
        if (restore) return RestoreFans();
        if (fanText.empty()) Fail("fan needs a fan number and --duty D, or --restore");
        if (dutyText.empty()) Fail("fan needs --duty D");
        const long n = Number(fanText, 1, 5, "fan");
        return Fan(n, Number(dutyText, 0, 32767, "duty"));
    }
    if (smbusRead->parsed()) return SmBusRead(address, command);
    if (smbusDump->parsed()) return SmBusDump(address);
    if (detect->parsed()) return Detect();
    if (exportCmd->parsed()) return Export(textfile);
    if (serve->parsed()) return Serve(listen, Real(serveInterval, 0.1, 3600, "interval"));
    Fail("no command given");
}

} // namespace

int main(int argc, char** argv) {
    // A console program: the libraries' messages (a missing or damaged
    // database) are lines on standard error, never modal boxes that nobody
    // at a terminal can click away. Set before the first flat call.
    os::SetMessageOutput(os::MessageOutput::StandardError);
    tranqo::PrepareConsole();
    try {
        return Run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tranqo: %s\n", e.message.c_str());
        return 2;
    } catch (const Failure& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tranqo: %s\n", e.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tranqo: %s\n", e.what());
        return 1;
    }
}

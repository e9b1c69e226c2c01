// tranqo: the board's fans, temperatures and voltages from a terminal or a
// script, on the flat functions, on the real driver or a simulated board.
#include "environment/CVeltoMotherboard.h"
#include "flat/FlatObjects.h"
#include "flat/QuarnA.h"
#include "hwaccess/HalState.h"
#include "hwmonitor/CSuperIo.h"
#include "os/Os.h"
#include "tools/Json.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct UsageError {
    std::string message;
};

const char* const kUsage =
    "usage: tranqo [--board PROFILE] [--database FILE] COMMAND\n"
    "commands:\n"
    "  sensors [--json]                 fans, temperatures, voltages and the monitor chip\n"
    "  info [--json]                    system information and the chipset\n"
    "  watch [--interval S] [--count N] one line of readings per sweep\n"
    "  fan N --duty D                   set fan N's duty (0 to the chip's full scale)\n"
    "  record [--json]                  the board record parsed from the database\n"
    "  smbus read ADDR CMD              one SMBus byte\n"
    "  smbus dump ADDR                  256 SMBus bytes of a device\n"
    "  detect                           the Super I/O chip and its ports\n";

[[noreturn]] void Fail(const std::string& message) {
    throw UsageError{message};
}

long Number(const std::string& text, long min, long max, const char* what) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || v < min || v > max)
        Fail(std::string(what) + " \"" + text + "\" is not a number from " + std::to_string(min) +
             " to " + std::to_string(max));
    return v;
}

double Real(const std::string& text, double min, double max, const char* what) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= min && v <= max))
        Fail(std::string(what) + " \"" + text + "\" is not a number from " + json::Number(min, 1) +
             " to " + json::Number(max, 1));
    return v;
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

struct Reading {
    int index;
    std::string label;
    double value;
};

// Present sensors are those the board record labels.
std::vector<Reading> Fans() {
    std::vector<Reading> out;
    for (int16_t i = 1; i <= 5; ++i) {
        char label[20] = {};
        const int rpm = veHwMonGetFanSpeed(i, label);
        if (label[0]) out.push_back(Reading{i, label, static_cast<double>(rpm)});
    }
    return out;
}

std::vector<Reading> Temperatures() {
    std::vector<Reading> out;
    for (int16_t i = 1; i <= 5; ++i) {
        char label[20] = {};
        const double c = veHwMonGetTemperatureC(i, label);
        if (label[0]) out.push_back(Reading{i, label, c});
    }
    return out;
}

std::vector<Reading> Voltages() {
    std::vector<Reading> out;
    for (int16_t i = 1; i <= 9; ++i) {
        char label[20] = {};
        const double v = veHwMonGetVoltage(i, label);
        if (label[0]) out.push_back(Reading{i, label, v});
    }
    return out;
}

void RequireHardware() {
    if (!veLibInfoIsDriverReady()) {
        const std::string why = hal::SimulationError();
        throw std::runtime_error("no hardware access: " +
                                 (why.empty() ? std::string("the driver is not installed") : why));
    }
}

int Sensors(bool asJson) {
    RequireHardware();
    const auto fans = Fans();
    const auto temps = Temperatures();
    const auto volts = Voltages();
    const char* chip = ChipName(veMbInfoGetFanHwMonitorChip());
    if (asJson) {
        json::Writer w;
        w.Begin();
        w.Key("chip").String(chip);
        w.Key("fans").BeginArray();
        for (const Reading& f : fans) {
            w.Begin();
            w.Key("index").Int(f.index).Key("label").String(f.label);
            w.Key("rpm").Int(static_cast<long>(f.value));
            w.End();
        }
        w.EndArray().Key("temperatures").BeginArray();
        for (const Reading& t : temps) {
            w.Begin();
            w.Key("index").Int(t.index).Key("label").String(t.label);
            w.Key("celsius").Real(t.value, 1);
            w.End();
        }
        w.EndArray().Key("voltages").BeginArray();
        for (const Reading& v : volts) {
            w.Begin();
            w.Key("index").Int(v.index).Key("label").String(v.label);
            w.Key("volts").Real(v.value, 3);
            w.End();
        }
        w.EndArray().End();
        std::printf("%s\n", w.Str().c_str());
        return 0;
    }
    std::printf("Monitor chip: %s\n", chip);
    for (const Reading& f : fans) {
        if (f.value < 0)
            std::printf("  %-15s  stopped or absent\n", f.label.c_str());
        else
            std::printf("  %-15s  %5.0f rpm\n", f.label.c_str(), f.value);
    }
    for (const Reading& t : temps)
        std::printf("  %-15s  %5.1f C\n", t.label.c_str(), t.value);
    for (const Reading& v : volts)
        std::printf("  %-15s  %6.3f V\n", v.label.c_str(), v.value);
    return 0;
}

int Info(bool asJson) {
    RequireHardware();
    struct Row {
        const char* key;
        const char* caption;
        std::string text;
        double number;
        bool isNumber;
    };
    const double mhz = veCpuGetCpuRealSpeed();
    const double vcore = veCpuGetCpuD4Voltage();
    std::vector<Row> rows = {
        {"login_user", "Login user", Text(veOsInfoGetLoginUser), 0, false},
        {"cpu_type", "CPU type", Text(veCpuGetCpuString), 0, false},
        {"cpu_codename", "CPU code name", Text(veCpuGetCpuCodeName), 0, false},
        {"cpu_mhz", "CPU frequency", json::Number(mhz, 2) + "MHz", mhz, true},
        {"cpu_core_voltage", "CPU core voltage",
         vcore < 0 ? std::string("unknown") : json::Number(vcore, 4) + "V", vcore, true},
        {"board_model", "Board model", Text(veMbInfoGetMotherboardModelName), 0, false},
        {"bios_version", "BIOS version", Text(veMbInfoGetMotherboardModelVersion), 0, false},
        {"bios_date", "BIOS date", Text(veMbInfoGetMotherboardModelDate), 0, false},
        {"monitor_chip", "Monitor chip", ChipName(veMbInfoGetFanHwMonitorChip()), 0, false},
        {"os_platform", "OS platform", Text(veOsInfoGetPlatformStr), 0, false},
        {"os_version", "OS version", Text(veOsInfoGetPlatformVerStr), 0, false},
        {"chipset", "Chipset", Text(veChipsetGetIDString), 0, false},
    };
    if (asJson) {
        json::Writer w;
        w.Begin();
        for (const Row& r : rows) {
            w.Key(r.key);
            if (r.isNumber)
                w.Real(r.number, r.number == vcore ? 4 : 2);
            else
                w.String(r.text);
        }
        w.End();
        std::printf("%s\n", w.Str().c_str());
        return 0;
    }
    for (const Row& r : rows)
        std::printf("%-17s %s\n", (std::string(r.caption) + ":").c_str(), r.text.c_str());
    return 0;
}

int Watch(double interval, long count) {
    RequireHardware();
    for (long sweep = 0; count == 0 || sweep < count; ++sweep) {
        if (sweep > 0)
            std::this_thread::sleep_for(
                std::chrono::milliseconds(static_cast<long>(interval * 1000)));
        const std::time_t now = std::time(nullptr);
        char clock[16] = {};
        std::strftime(clock, sizeof clock, "%H:%M:%S", std::localtime(&now));
        std::string line = clock;
        for (const Reading& f : Fans())
            line += "  " + f.label + " " +
                    (f.value < 0 ? std::string("stopped")
                                 : std::to_string(static_cast<long>(f.value)) + "rpm");
        for (const Reading& t : Temperatures())
            line += "  " + t.label + " " + json::Number(t.value, 1) + "C";
        for (const Reading& v : Voltages())
            line += "  " + v.label + " " + json::Number(v.value, 2) + "V";
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    return 0;
}

int Fan(long fan, long duty) {
    RequireHardware();
    const int max = veHwMonGetMaxDuty();
    if (max <= 0) throw std::runtime_error("the board has no fan chip that takes a duty");
    if (duty > max)
        Fail("duty " + std::to_string(duty) + " is above the fan chip's full scale " +
             std::to_string(max));
    if (!veHwMonIsFanControllable(static_cast<int16_t>(fan)))
        throw std::runtime_error("fan " + std::to_string(fan) + " cannot be controlled");
    if (!veHwMonSetFanSpeed(static_cast<int16_t>(fan), static_cast<int16_t>(duty)))
        throw std::runtime_error("fan " + std::to_string(fan) + ": the duty was not accepted");
    std::printf("fan %ld: duty %ld of %d\n", fan, duty, max);
    return 0;
}

int Record(bool asJson) {
    RequireHardware();
    CVeltoMotherboard& mb = *flat::Get().motherboard;
    const _ENVIRONMENTDATA_* r = mb.Record();
    if (!r) throw std::runtime_error("no board record: the database could not be read");
    auto labels = [](json::Writer& w, const char(*l)[kEnvLabelSize], int n) {
        w.BeginArray();
        for (int i = 0; i < n; ++i)
            w.String(std::string(l[i], strnlen(l[i], kEnvLabelSize)));
        w.EndArray();
    };
    auto numbers = [](json::Writer& w, const auto* v, int n) {
        w.BeginArray();
        for (int i = 0; i < n; ++i)
            w.Int(static_cast<long>(v[i]));
        w.EndArray();
    };
    json::Writer w;
    w.Begin();
    w.Key("FanChip").Int(r->FanChip).Key("TempChip").Int(r->TempChip);
    w.Key("VinChip").Int(r->VinChip).Key("FanD4Active").Int(static_cast<long>(r->FanD4Active));
    w.Key("FanLabel");
    labels(w, r->FanLabel, kEnvFanCount);
    w.Key("FanPin");
    numbers(w, r->FanPin, kEnvFanCount);
    w.Key("FanControllable");
    numbers(w, r->FanControllable, kEnvFanCount);
    w.Key("FanD4Mode");
    numbers(w, r->FanD4Mode, kEnvFanCount);
    w.Key("FanD4Tolerance");
    numbers(w, r->FanD4Tolerance, kEnvFanCount);
    w.Key("TempLabel");
    labels(w, r->TempLabel, kEnvTempCount);
    w.Key("TempPin");
    numbers(w, r->TempPin, kEnvTempCount);
    w.Key("TempOffset");
    numbers(w, r->TempOffset, kEnvTempCount);
    w.Key("VinLabel");
    labels(w, r->VinLabel, kEnvVinCount);
    w.Key("VinPin");
    numbers(w, r->VinPin, kEnvVinCount);
    w.Key("CpuVoltageItems").BeginArray();
    const CEnvParser* p = mb.Parser();
    for (uint32_t i = 0; p && i < p->CpuItemCount && i < kEnvCpuItemMax; ++i) {
        const _CPUVOLTAGEITEM_* item = p->CpuItems[i];
        if (!item) continue;
        w.Begin();
        w.Key("Voltage").Real(item->Voltage, 4).Key("Signature").Int(item->Signature);
        w.Key("Names").BeginArray();
        for (int n = 0; n < kEnvCpuNameCount; ++n)
            if (item->Names[n][0])
                w.String(std::string(item->Names[n], strnlen(item->Names[n], kEnvCpuNameSize)));
        w.EndArray().End();
    }
    w.EndArray().End();
    if (asJson) {
        std::printf("%s\n", w.Str().c_str());
        return 0;
    }
    std::printf("%s\n", json::Pretty(w.Str()).c_str());
    return 0;
}

int SmBus(const std::vector<std::string>& args) {
    RequireHardware();
    if (args.empty()) Fail("smbus needs \"read ADDR CMD\" or \"dump ADDR\"");
    if (args[0] == "read" && args.size() == 3) {
        const long address = Number(args[1], 0, 255, "address");
        const long command = Number(args[2], 0, 255, "command");
        uint8_t v = 0;
        if (!veSmBusReadByte(static_cast<uint8_t>(address), static_cast<uint8_t>(command), &v))
            throw std::runtime_error("SMBus read failed (no device answered, or no controller)");
        std::printf("0x%02X\n", v);
        return 0;
    }
    if (args[0] == "dump" && args.size() == 2) {
        const long address = Number(args[1], 0, 255, "address");
        for (int row = 0; row < 16; ++row) {
            std::printf("%02X:", row * 16);
            for (int col = 0; col < 16; ++col) {
                uint8_t v = 0;
                if (veSmBusReadByte(static_cast<uint8_t>(address),
                                    static_cast<uint8_t>(row * 16 + col), &v))
                    std::printf(" %02X", v);
                else
                    std::printf(" --");
            }
            std::printf("\n");
        }
        return 0;
    }
    Fail("smbus needs \"read ADDR CMD\" or \"dump ADDR\"");
}

int Detect() {
    RequireHardware();
    CSuperIo io;
    if (io.GetChipId() == CSuperIo::kNone) {
        std::printf("Super I/O chip:         none found\n");
        return 0;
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

int Run(std::vector<std::string> args) {
    // Options valid with every command.
    std::string board, database;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--board" || args[i] == "--database") {
            if (i + 1 >= args.size()) Fail(args[i] + " needs a value");
            std::string& target = args[i] == "--board" ? board : database;
            target = args[i + 1];
            ++i;
        } else {
            rest.push_back(args[i]);
        }
    }
    if (!database.empty()) {
        if (!std::ifstream(database)) Fail("database \"" + database + "\" cannot be opened");
        os::Os().SetEnvironment("QUARN_ENV_DATABASE", database);
    }
    if (!board.empty()) {
        os::Os().SetEnvironment("QUARN_SIM_BOARD", board);
        hal::StartUp();
        if (!hal::SimulationError().empty()) Fail(hal::SimulationError());
    }
    if (rest.empty()) Fail("no command given");
    const std::string command = rest[0];
    rest.erase(rest.begin());
    auto flag = [&rest](const char* name) {
        for (auto it = rest.begin(); it != rest.end(); ++it)
            if (*it == name) {
                rest.erase(it);
                return true;
            }
        return false;
    };
    auto value = [&rest](const char* name, std::string& out) {
        for (auto it = rest.begin(); it != rest.end(); ++it)
            if (*it == name) {
                if (it + 1 == rest.end()) Fail(std::string(name) + " needs a value");
                out = *(it + 1);
                rest.erase(it, it + 2);
                return true;
            }
        return false;
    };
    auto noMore = [&rest, &command]() {
        if (!rest.empty()) Fail("unexpected \"" + rest[0] + "\" after " + command);
    };
    if (command == "sensors" || command == "info" || command == "record") {
        const bool asJson = flag("--json");
        noMore();
        return command == "sensors" ? Sensors(asJson)
               : command == "info"  ? Info(asJson)
                                    : Record(asJson);
    }
    if (command == "watch") {
        std::string text;
        const double interval = value("--interval", text) ? Real(text, 0.1, 3600, "interval") : 1.0;
        const long count = value("--count", text) ? Number(text, 1, 1000000000, "count") : 0;
        noMore();
        return Watch(interval, count);
    }
    if (command == "fan") {
        std::string text;
        if (!value("--duty", text)) Fail("fan needs --duty D");
        const long duty = Number(text, 0, 32767, "duty");
        if (rest.size() != 1) Fail("fan needs one fan number");
        const long fan = Number(rest[0], 1, 5, "fan");
        return Fan(fan, duty);
    }
    if (command == "smbus") return SmBus(rest);
    if (command == "detect") {
        noMore();
        return Detect();
    }
    Fail("unknown command \"" + command + "\"");
}

} // namespace

int main(int argc, char** argv) {
    // A console program: the libraries' messages (a missing or damaged
    // database) are lines on standard error, never modal boxes that nobody
    // at a terminal can click away. Set before the first flat call.
    os::SetMessageOutput(os::MessageOutput::StandardError);

    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::printf("%s", kUsage);
        return 0;
    }
    try {
        return Run(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tranqo: %s\n", e.message.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tranqo: %s\n", e.what());
        return 1;
    }
}

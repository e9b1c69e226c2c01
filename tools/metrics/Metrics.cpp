#include "tools/metrics/Metrics.h"

#include <cmath>
#include <cstdio>

namespace metrics {

namespace {

bool Usable(const Reading& r) {
    return !r.failed && std::isfinite(r.value);
}

// Shortest form that reads back as the same double in practice; integers
// without a fraction.
std::string Number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

class Writer {
public:
    void Family(const char* name, const char* type, const char* help) {
        out_ += "# HELP ";
        out_ += name;
        out_ += ' ';
        out_ += help;
        out_ += "\n# TYPE ";
        out_ += name;
        out_ += ' ';
        out_ += type;
        out_ += '\n';
    }
    // name{labels} value; labels are name="value" pairs already joined.
    void Sample(const char* name, const std::string& labels, double value) {
        out_ += name;
        if (!labels.empty()) {
            out_ += '{';
            out_ += labels;
            out_ += '}';
        }
        out_ += ' ';
        out_ += Number(value);
        out_ += '\n';
    }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

std::string Pair(const char* name, const std::string& value) {
    return std::string(name) + "=\"" + EscapeLabel(value) + "\"";
}

std::string SensorLabels(const Reading& r) {
    return Pair("index", std::to_string(r.index)) + "," + Pair("label", r.label);
}

// One family over one kind of sensor: the readings, a limit, or the alarms.
template <typename Pick>
void Samples(Writer& w, const char* name, const std::vector<Reading>& readings, Pick pick,
             const char* kind = nullptr) {
    for (const Reading& r : readings) {
        double v = 0;
        if (!pick(r, v)) continue;
        std::string labels = SensorLabels(r);
        if (kind) labels = Pair("sensor", kind) + "," + labels;
        w.Sample(name, labels, v);
    }
}

} // namespace

unsigned FailedReadings(const Sweep& s) {
    unsigned n = 0;
    for (const auto* list : {&s.temperatures, &s.voltages})
        for (const Reading& r : *list)
            n += Usable(r) ? 0 : 1;
    return n;
}

std::string EscapeLabel(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Exposition(const Sweep& s, const Counters& counters) {
    Writer w;
    w.Family("tranqo_board_info", "gauge", "The board read, its monitor chip and BIOS version.");
    w.Sample("tranqo_board_info",
             Pair("board", s.board) + "," + Pair("chip", s.chip) + "," +
                 Pair("bios_version", s.biosVersion) + "," +
                 Pair("simulated", s.simulated ? "true" : "false"),
             1);

    const auto reading = [](const Reading& r, double& v) {
        v = r.value;
        return Usable(r);
    };
    const auto low = [](const Reading& r, double& v) {
        v = r.low;
        return r.hasLow && std::isfinite(r.low);
    };
    const auto high = [](const Reading& r, double& v) {
        v = r.high;
        return r.hasHigh && std::isfinite(r.high);
    };

    w.Family("tranqo_fan_rpm", "gauge", "Fan speed in revolutions per minute; a stopped fan is 0.");
    // The library reads a stalled fan as -1: the fan stands still.
    Samples(w, "tranqo_fan_rpm", s.fans, [](const Reading& r, double& v) {
        v = std::isfinite(r.value) && r.value > 0 ? r.value : 0;
        return true;
    });
    w.Family("tranqo_fan_low_rpm", "gauge", "The fan's low-speed warning limit.");
    Samples(w, "tranqo_fan_low_rpm", s.fans, low);

    w.Family("tranqo_temperature_celsius", "gauge", "Temperature in degrees Celsius.");
    Samples(w, "tranqo_temperature_celsius", s.temperatures, reading);
    w.Family("tranqo_temperature_high_celsius", "gauge",
             "The temperature's high warning limit in degrees Celsius.");
    Samples(w, "tranqo_temperature_high_celsius", s.temperatures, high);

    w.Family("tranqo_voltage_volts", "gauge", "Voltage in volts.");
    Samples(w, "tranqo_voltage_volts", s.voltages, reading);
    w.Family("tranqo_voltage_low_volts", "gauge", "The voltage's low warning limit.");
    Samples(w, "tranqo_voltage_low_volts", s.voltages, low);
    w.Family("tranqo_voltage_high_volts", "gauge", "The voltage's high warning limit.");
    Samples(w, "tranqo_voltage_high_volts", s.voltages, high);

    w.Family("tranqo_alarm", "gauge",
             "1 while a reading is beyond its limit, 0 otherwise; absent for a failed reading.");
    const auto alarm = [](const Reading& r, double& v) {
        v = r.alarm ? 1 : 0;
        return true;
    };
    const auto readAlarm = [](const Reading& r, double& v) {
        v = r.alarm ? 1 : 0;
        return Usable(r);
    };
    Samples(w, "tranqo_alarm", s.fans, alarm, "fan");
    Samples(w, "tranqo_alarm", s.temperatures, readAlarm, "temperature");
    Samples(w, "tranqo_alarm", s.voltages, readAlarm, "voltage");

    w.Family("tranqo_sweep_duration_seconds", "gauge", "How long reading the sweep took.");
    w.Sample("tranqo_sweep_duration_seconds", "", s.durationSeconds);
    w.Family("tranqo_sweeps_total", "counter", "Sweeps of the board made.");
    w.Sample("tranqo_sweeps_total", "", static_cast<double>(counters.sweeps));
    w.Family("tranqo_read_errors_total", "counter",
             "Temperature and voltage readings that failed and were left out.");
    w.Sample("tranqo_read_errors_total", "", static_cast<double>(counters.readErrors));
    w.Family("tranqo_bus_lock_acquisitions_total", "counter",
             "Holds of a bus lock shared with other programs (none on a board of this "
             "program alone).");
    w.Sample("tranqo_bus_lock_acquisitions_total", "", static_cast<double>(counters.busLocks));
    return w.Take();
}

} // namespace metrics

// The board's readings in the Prometheus text exposition format (0.0.4),
// for `tranqo serve` and `tranqo export --textfile`.
//
// One sweep becomes one exposition: the readings with their index and label
// from the board database, their limits and alarms, the board's identity,
// how long the sweep took and how many readings have failed. A failed
// temperature or voltage reading is left out (and counted), never written
// as the library's -1; a stopped fan reads 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace metrics {

struct Reading {
    int index = 0;
    std::string label;
    double value = 0;
    bool failed = false;
    bool hasLow = false, hasHigh = false;
    double low = 0, high = 0;
    bool alarm = false;
};

struct Sweep {
    std::string board; // the board model
    std::string chip;  // the monitor chip
    std::string biosVersion;
    bool simulated = false;
    std::vector<Reading> fans, temperatures, voltages;
    double durationSeconds = 0;
};

// Temperatures and voltages of the sweep that failed (or are not numbers).
unsigned FailedReadings(const Sweep& sweep);

// A label value with backslash, double quote and line feed escaped.
std::string EscapeLabel(const std::string& text);

// What the exporter has counted since it started, this sweep included.
struct Counters {
    uint64_t readErrors = 0; // failed temperature and voltage readings
    uint64_t sweeps = 0;     // sweeps of the board
    uint64_t busLocks = 0;   // holds of a system-wide bus lock
};

// The exposition of one sweep.
std::string Exposition(const Sweep& sweep, const Counters& counters);

// The content type of the exposition.
constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

// Writes text to a temporary file beside path and renames it over path, so
// that a reader sees the old file or the new one, never a part. False with
// the reason when the file could not be written; path is then untouched.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

} // namespace metrics

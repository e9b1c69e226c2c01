// One case of the fan-safety checker: a simulated board, the settings store
// as a start finds it, and what the user and the board do while Zaza runs.
// A case is made of raw bytes and small numbers only, each read through a
// fixed mapping when the case runs, so any byte string decodes to a case (the
// fuzzer's input) and every case encodes back to the bytes it came from (the
// kept regression files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fansafety {

// The simulated chips a case can be built on, by index.
constexpr int kBoardKinds = 7;
// The built-in board profile of each kind (its chip, BIOS text and wiring).
const char* BoardName(int kind);

struct FanSpec {
    uint8_t present; // odd: a fan on the input
    uint8_t rpm;     // top speed 1200 + 20 x rpm
    uint8_t stall;   // stall drive: stall / 600 (0 to 0.425)
    uint8_t start;   // start drive above the stall drive: start / 1000 (0 to 0.255)
    uint8_t lag;     // time constant 50 + 8 x lag ms
};

struct TempSpec {
    uint8_t base; // degrees with the fan at full: 20 + base / 6
    uint8_t rise; // warmer with the fan standing: rise / 8
};

// A stored value the start finds: section and key by index into the store's
// key list (see StoreKeys), the registry type and the text.
struct SettingSpec {
    uint16_t key;
    uint8_t form;   // how the value is written (text, absurd text, number, missing ...)
    int32_t number; // the number, or an index into the absurd texts
};

// A fan's stored calibration table: "_Calibrated", "_StartUpPWM" and the
// "PWM Table" section, healthy or damaged.
struct TableSpec {
    uint8_t fan;     // slot 0-2
    uint8_t shape;   // healthy, short, reordered, absurd, falling ...
    uint8_t slope;   // rpm per duty step: 4 + slope / 8
    uint8_t startUp; // stored start-up duty
    uint8_t damage;  // where a damage lies (a duty index)
};

enum class Act : uint8_t {
    EnableToggle, // the Speed control picture
    ModeTab,      // value: tab 0-2
    DragHand,     // value: pixels
    SmartDrag,    // value: pixels
    SmartBarClick,
    ManualDrag, // value: pixels; fan: marker index 0-11
    FanLoLimit,
    TempHiLimit,
    Interval, // fan: which interval
    Fahrenheit,
    CalibrateStart,
    CalibrateStop,
    Resume,
    TempJump,   // value: degrees, lasts `value2` seconds (board)
    TempClimb,  // a slow climb (board)
    SensorFail, // the temperature register reads -1 or garbage (board)
    SensorBack,
    FanDie, // the fan's count register reads a standing fan (board)
    FanRevive,
    Exit,
    kCount
};
const char* ActName(Act a);

struct Action {
    uint16_t tick; // when, in ticks of 100 ms from the start of the checked run
    uint8_t kind;  // Act, modulo kCount
    uint8_t fan;   // slot (or index) the action is about
    int16_t value;
};

struct Case {
    uint8_t board = 0;   // kind, modulo kBoardKinds
    uint8_t length = 0;  // checked run: 300 + 20 x length ticks
    uint8_t cpuLoad = 0; // processor load the smart workers see, percent
    uint8_t seed = 0;    // the board's noise
    FanSpec fans[3] = {};
    TempSpec temps[3] = {};
    std::vector<SettingSpec> settings;
    std::vector<TableSpec> tables;
    std::vector<Action> actions;

    uint32_t Ticks() const { return 300u + 20u * length; }
};

// Any bytes to a case; at most kMaxItems settings, tables and actions each.
constexpr size_t kMaxItems = 64;
Case Decode(const uint8_t* data, size_t size);
std::vector<uint8_t> Encode(const Case& c);
// A random case for the seeded run.
Case Generate(std::mt19937& rng);
// A readable account of the case (for a failure message or a kept file's
// companion text).
std::string Describe(const Case& c);

// The keys a case may store, as "section/key" pairs, and the absurd texts.
struct StoreKey {
    std::string section;
    std::string key;
};
const std::vector<StoreKey>& StoreKeys();
const std::vector<std::string>& AbsurdTexts();

} // namespace fansafety

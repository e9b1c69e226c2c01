#include "app/tests/safety/SafetyCase.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace fansafety {

namespace {

const char* const kBoards[kBoardKinds] = {"default",  "w83627hf", "w83697hf", "w83637hf",
                                          "w83687thf", "it8705f",  "it8712f"};

const char* const kActNames[] = {
    "EnableToggle", "ModeTab",     "DragHand",       "SmartDrag",     "SmartBarClick",
    "ManualDrag",   "FanLoLimit",  "TempHiLimit",    "Interval",      "Fahrenheit",
    "CalibrateStart", "CalibrateStop", "Resume",     "TempJump",      "TempClimb",
    "SensorFail",   "SensorBack",  "FanDie",         "FanRevive",     "Exit"};
static_assert(sizeof(kActNames) / sizeof(kActNames[0]) == static_cast<size_t>(Act::kCount),
              "a name for every action");

// Reads fixed-width fields; past the end every field reads 0.
class CReader {
public:
    CReader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    uint8_t U8() { return i_ < n_ ? d_[i_++] : 0; }
    // Low byte first, read in that order (the operands of | may be
    // evaluated in either order).
    uint16_t U16() {
        const unsigned lo = U8();
        const unsigned hi = U8();
        return static_cast<uint16_t>(lo | (hi << 8));
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() {
        const uint32_t lo = U16();
        return static_cast<int32_t>(lo | (static_cast<uint32_t>(U16()) << 16));
    }
    bool AtEnd() const { return i_ >= n_; }

private:
    const uint8_t* d_;
    size_t n_;
    size_t i_ = 0;
};

class CWriter {
public:
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void I32(int32_t v) {
        U16(static_cast<uint16_t>(static_cast<uint32_t>(v)));
        U16(static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
    }
    std::vector<uint8_t> b;
};

std::vector<StoreKey> MakeStoreKeys() {
    std::vector<StoreKey> k;
    for (const char* g : {"Model Name", "frmMain.X", "frmMain.Y", "AutoRun", "TopMost",
                          "StartMinimized", "ShowTempInF", "WarningSound", "WaveFile", "WavePath",
                          "TrayItem", "Interval_FAN", "Interval_TEMP", "Interval_VOLT",
                          "DontShow_Calibration", "DontShow_FinalProtect", "DontShow_SpeedTooLow",
                          "DontShow_ZeroSpeed"})
        k.push_back({"General", g});
    for (int n = 1; n <= 3; ++n)
        for (const char* s : {"_LoLimit", "_FanMode", "_Calibrated", "_MinPWM", "_StartUpPWM",
                              "_EnableControl", "_SimpleSpeed", "_SmartLevel", "_ManualTemp1",
                              "_ManualTemp2", "_ManualTemp3", "_ManualTemp4"})
            k.push_back({"FAN", "FAN" + std::to_string(n) + s});
    for (int n = 1; n <= 3; ++n)
        k.push_back({"TEMP", "TEMP" + std::to_string(n) + "_HiLimit"});
    for (int n = 1; n <= 9; ++n) {
        k.push_back({"VOLTAGE", "VOLTAGE" + std::to_string(n) + "_HiLimit"});
        k.push_back({"VOLTAGE", "VOLTAGE" + std::to_string(n) + "_LoLimit"});
    }
    return k;
}

template <class T> T Pick(std::mt19937& rng, T lo, T hi) {
    return static_cast<T>(std::uniform_int_distribution<long>(lo, hi)(rng));
}

} // namespace

const char* BoardName(int kind) { return kBoards[((kind % kBoardKinds) + kBoardKinds) % kBoardKinds]; }

const char* ActName(Act a) {
    const size_t i = static_cast<size_t>(a);
    return i < static_cast<size_t>(Act::kCount) ? kActNames[i] : "?";
}

const std::vector<StoreKey>& StoreKeys() {
    static const std::vector<StoreKey> keys = MakeStoreKeys();
    return keys;
}

const std::vector<std::string>& AbsurdTexts() {
    static const std::vector<std::string> texts = {
        "1e12", "-1e12", "1e9",  "99999", "-2500", "nan",  "inf",   "",      "abc",
        "0x10", "1.5",   "-0",   " 7",    "3,5",   "True", "False", "2147483648",
        "-32769", "65",  "25",   "80",    "0",     "-1",   "255",   "1e-9",  "0.05",
        "61",   "100",   "101",  "-40",   "32767", "65536"};
    return texts;
}

Case Decode(const uint8_t* data, size_t size) {
    CReader r(data, size);
    Case c;
    c.board = static_cast<uint8_t>(r.U8() % kBoardKinds);
    c.length = r.U8();
    c.cpuLoad = static_cast<uint8_t>(r.U8() % 101);
    c.seed = r.U8();
    for (FanSpec& f : c.fans)
        f = FanSpec{r.U8(), r.U8(), r.U8(), r.U8(), r.U8()};
    for (TempSpec& t : c.temps)
        t = TempSpec{r.U8(), r.U8()};
    const size_t settings = std::min<size_t>(r.U8(), kMaxItems);
    const size_t tables = std::min<size_t>(r.U8() % 4, kMaxItems);
    const size_t actions = std::min<size_t>(r.U8(), kMaxItems);
    for (size_t i = 0; i < settings && !r.AtEnd(); ++i) {
        SettingSpec s;
        s.key = static_cast<uint16_t>(r.U16() % StoreKeys().size());
        s.form = r.U8();
        s.number = r.I32();
        c.settings.push_back(s);
    }
    for (size_t i = 0; i < tables && !r.AtEnd(); ++i)
        c.tables.push_back(TableSpec{static_cast<uint8_t>(r.U8() % 3), r.U8(), r.U8(), r.U8(),
                                     r.U8()});
    for (size_t i = 0; i < actions && !r.AtEnd(); ++i) {
        Action a;
        a.tick = r.U16();
        a.kind = static_cast<uint8_t>(r.U8() % static_cast<uint8_t>(Act::kCount));
        a.fan = r.U8();
        a.value = r.I16();
        c.actions.push_back(a);
    }
    return c;
}

std::vector<uint8_t> Encode(const Case& c) {
    CWriter w;
    w.U8(c.board);
    w.U8(c.length);
    w.U8(c.cpuLoad);
    w.U8(c.seed);
    for (const FanSpec& f : c.fans) {
        w.U8(f.present);
        w.U8(f.rpm);
        w.U8(f.stall);
        w.U8(f.start);
        w.U8(f.lag);
    }
    for (const TempSpec& t : c.temps) {
        w.U8(t.base);
        w.U8(t.rise);
    }
    w.U8(static_cast<uint8_t>(c.settings.size()));
    w.U8(static_cast<uint8_t>(c.tables.size()));
    w.U8(static_cast<uint8_t>(c.actions.size()));
    for (const SettingSpec& s : c.settings) {
        w.U16(s.key);
        w.U8(s.form);
        w.I32(s.number);
    }
    for (const TableSpec& t : c.tables) {
        w.U8(t.fan);
        w.U8(t.shape);
        w.U8(t.slope);
        w.U8(t.startUp);
        w.U8(t.damage);
    }
    for (const Action& a : c.actions) {
        w.U16(a.tick);
        w.U8(a.kind);
        w.U8(a.fan);
        w.U16(static_cast<uint16_t>(a.value));
    }
    return w.b;
}

Case Generate(std::mt19937& rng) {
    Case c;
    c.board = Pick<uint8_t>(rng, 0, kBoardKinds - 1);
    c.length = Pick<uint8_t>(rng, 0, 90);
    c.cpuLoad = Pick<uint8_t>(rng, 0, 100);
    c.seed = Pick<uint8_t>(rng, 0, 255);
    for (FanSpec& f : c.fans)
        f = FanSpec{static_cast<uint8_t>(Pick(rng, 0, 9) ? 1 : 0), Pick<uint8_t>(rng, 0, 200),
                    Pick<uint8_t>(rng, 0, 255), Pick<uint8_t>(rng, 0, 255),
                    Pick<uint8_t>(rng, 0, 120)};
    for (TempSpec& t : c.temps)
        t = TempSpec{Pick<uint8_t>(rng, 0, 200), Pick<uint8_t>(rng, 0, 200)};
    const int settings = Pick(rng, 0, 12);
    for (int i = 0; i < settings; ++i) {
        SettingSpec s;
        s.key = Pick<uint16_t>(rng, 0, static_cast<uint16_t>(StoreKeys().size() - 1));
        s.form = Pick<uint8_t>(rng, 0, 255);
        // Mostly plausible numbers, sometimes anything.
        s.number = Pick(rng, 0, 3) ? Pick<int32_t>(rng, -100, 5000)
                                   : static_cast<int32_t>(rng());
        c.settings.push_back(s);
    }
    // Mostly fans with a healthy table (shapes 0-2) whose control is on
    // (bit 3) in a stored mode (bits 4-7), so that the modes run.
    const int tables = Pick(rng, 0, 4) ? Pick(rng, 1, 3) : 0;
    for (int i = 0; i < tables; ++i) {
        uint8_t shape = Pick<uint8_t>(rng, 0, 255);
        if (Pick(rng, 0, 9) < 7) shape = static_cast<uint8_t>((shape & 0xF8) | Pick(rng, 0, 2));
        if (Pick(rng, 0, 9) < 7) shape |= 8 | 16;
        c.tables.push_back(TableSpec{Pick<uint8_t>(rng, 0, 2), shape, Pick<uint8_t>(rng, 0, 255),
                                     Pick<uint8_t>(rng, 0, 255), Pick<uint8_t>(rng, 0, 255)});
    }
    const int actions = Pick(rng, 0, 40);
    for (int i = 0; i < actions; ++i) {
        Action a;
        a.tick = Pick<uint16_t>(rng, 0, static_cast<uint16_t>(c.Ticks()));
        a.kind = Pick<uint8_t>(rng, 0, static_cast<uint8_t>(Act::kCount) - 1);
        a.fan = Pick<uint8_t>(rng, 0, 11);
        a.value = Pick<int16_t>(rng, -200, 200);
        c.actions.push_back(a);
    }
    return c;
}

std::string Describe(const Case& c) {
    std::ostringstream o;
    o << "board " << BoardName(c.board) << ", " << c.Ticks() << " ticks, cpu " << int(c.cpuLoad)
      << "%, seed " << int(c.seed) << "\n";
    for (int i = 0; i < 3; ++i) {
        const FanSpec& f = c.fans[i];
        o << "  fan" << i + 1 << (f.present & 1 ? "" : " absent") << " rpm " << 1200 + 20 * f.rpm
          << " stall " << f.stall / 600.0 << " start +" << f.start / 1000.0 << " lag "
          << 50 + 8 * f.lag << " ms\n";
    }
    for (int i = 0; i < 3; ++i)
        o << "  temp" << i + 1 << " " << 20 + c.temps[i].base / 6.0 << " C +"
          << c.temps[i].rise / 8.0 << "\n";
    for (const SettingSpec& s : c.settings) {
        const StoreKey& k = StoreKeys()[s.key % StoreKeys().size()];
        o << "  setting " << k.section << "/" << k.key << " form " << int(s.form % 8) << " number "
          << s.number << "\n";
    }
    for (const TableSpec& t : c.tables)
        o << "  table fan" << t.fan % 3 + 1 << " shape " << int(t.shape % 8) << " slope "
          << 4 + t.slope / 8 << " start-up " << int(t.startUp) << " damage at "
          << int(t.damage) << "\n";
    for (const Action& a : c.actions)
        o << "  tick " << a.tick << " " << ActName(static_cast<Act>(a.kind % int(Act::kCount)))
          << " fan " << int(a.fan) << " value " << a.value << "\n";
    return o.str();
}

} // namespace fansafety

// The motherboard object of the UTF-16 library on simulated boards: the
// shipped database in UTF-16 gives the same board as the 8-bit one, fans
// start on divisor 4, a fan reading moves its divisor by its own rules, and
// labels, identity and failures come back in UTF-16.
#include "environment/CVeltoMotherboard.h"
#include "environment/CVeltoMotherboardW.h"
#include "hwaccess/HalState.h"
#include "hwmonitor/IHwMonitor.h"
#include "os/Os.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"
#include "sim/SimSuperIo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

std::u16string Widen(const std::string& s) {
    std::u16string out;
    for (unsigned char c : s)
        out += static_cast<char16_t>(c);
    return out;
}

// A UTF-16 little-endian database file for the test's life.
struct Utf16File {
    explicit Utf16File(const std::u16string& text) {
        static int counter = 0;
        path = ::testing::TempDir() + "quarnenvw_" + std::to_string(++counter) + ".ini";
        std::string bytes;
        for (char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        std::ofstream(path, std::ios::binary) << bytes;
        wide = Widen(path);
    }
    ~Utf16File() { std::remove(path.c_str()); }
    std::string path;
    std::u16string wide;
};

std::string ShippedDatabase() {
    const std::string exe = os::Os().ExecutablePath();
    const size_t slash = exe.find_last_of("\\/");
    std::ifstream in(exe.substr(0, slash == std::string::npos ? 0 : slash + 1) + "QuarnEnv.ini",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records message boxes instead of showing them.
class Boxes : public os::COsServices {
public:
    void ShowMessage(const std::string& text, const std::string&) override { shown += text + ";"; }
    std::string shown;
};

// A simulated board attached in place of the process's own.
struct Board {
    explicit Board(std::unique_ptr<sim::CSimMachine> m) : machine(std::move(m)) {
        hal::UseMachine(machine.get());
    }
    ~Board() { hal::UseMachine(nullptr); }
    std::unique_ptr<sim::CSimMachine> machine;
};

std::unique_ptr<sim::CSimMachine> Named(const std::string& name) {
    std::string error;
    auto m = sim::CSimMachine::Load(name, error);
    EXPECT_NE(m, nullptr) << error;
    return m;
}

int Divisor(IHwMonitor* chip, uint32_t pin) {
    uint8_t d = 0;
    return chip->GetFanDivisor(static_cast<int>(pin), &d) == 1 ? d : -1;
}

// Every simulated board: the shipped database in UTF-16 gives the record
// the 8-bit object reads, with the labels in UTF-16, readings that agree,
// and the fans with a start-up mode on divisor 4 where the 8-bit object
// puts them on 8.
TEST(MotherboardWBoards, ShippedDatabaseInUtf16GivesTheSameBoard) {
    const std::string shipped = ShippedDatabase();
    ASSERT_FALSE(shipped.empty());
    Utf16File db(Widen(shipped));
    Boxes boxes;
    os::ScopedOs scope(boxes);
    for (const sim::BuiltinBoard& b : sim::BuiltinBoards()) {
        SCOPED_TRACE(b.name);
        Board board(Named(b.name));
        board.machine->Clock().SetManual();
        board.machine->Clock().Advance(20000);
        CVeltoMotherboard narrow;
        int narrowDivisors[kEnvFanCount] = {};
        for (int f = 0; f < kEnvFanCount; ++f)
            if (narrow.Record()->FanPin[f])
                narrowDivisors[f] = Divisor(narrow.FanChip(), narrow.Record()->FanPin[f]);
        CVeltoMotherboardW wide(db.wide.c_str());
        const _ENVIRONMENTDATA_* n = narrow.Record();
        const _ENVIRONMENTDATAW_* w = wide.Record();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(wide.GetFanHwMonitorChip(), narrow.GetFanHwMonitorChip());
        EXPECT_NE(wide.GetFanHwMonitorChip(), -1);
        EXPECT_EQ(wide.GetTemperatureHwMonitorChip(), narrow.GetTemperatureHwMonitorChip());
        EXPECT_EQ(wide.GetVoltageHwMonitorChip(), narrow.GetVoltageHwMonitorChip());
        EXPECT_EQ(wide.MaxDuty(), narrow.MaxDuty());

        int modeFans = 0;
        for (int f = 1; f <= kEnvFanCount; ++f) {
            char16_t label[20] = {};
            const int rpm = wide.GetFanSpeed(f, label);
            EXPECT_EQ(std::u16string(label), Widen(n->FanLabel[f - 1])) << f;
            if (!label[0]) continue;
            EXPECT_GT(rpm, 500) << f;
            EXPECT_NEAR(rpm, narrow.GetFanSpeed(f, nullptr), rpm * 0.1) << f;
            if (w->FanD4Mode[f - 1] && narrowDivisors[f - 1] == 8) ++modeFans;
        }
        for (int t = 1; t <= kEnvTempCount; ++t) {
            char16_t label[20] = {};
            const double c = wide.GetTemperatureC(t, label);
            EXPECT_EQ(std::u16string(label), Widen(n->TempLabel[t - 1])) << t;
            if (label[0]) {
                EXPECT_NEAR(c, narrow.GetTemperatureC(t, nullptr), 1.0) << t;
            }
        }
        for (int v = 1; v <= kEnvVinCount; ++v) {
            char16_t label[20] = {};
            const double volts = wide.GetVoltage(v, label);
            EXPECT_EQ(std::u16string(label), Widen(n->VinLabel[v - 1])) << v;
            if (label[0]) {
                EXPECT_NEAR(volts, narrow.GetVoltage(v, nullptr), 0.2) << v;
            }
        }
        EXPECT_EQ(wide.SetFanSpeed(1, -1), 0) << "a negative duty is refused";
        EXPECT_EQ(wide.SetFanSpeed(1, 255), 1) << "above full scale is full scale";
        EXPECT_EQ(wide.SetFanSpeed(1, wide.MaxDuty()), 1);

        // A second object: its start-up alone sets the divisors. What the
        // chip makes of divisor 4 (an input with two divisors takes 8) is
        // found first.
        int expected[kEnvFanCount] = {};
        for (int f = 0; f < kEnvFanCount; ++f) {
            const int pin = static_cast<int>(w->FanPin[f]);
            if (!pin) continue;
            wide.FanChip()->SetFanDivisor(pin, CVeltoMotherboardW::kInitialDivisor);
            expected[f] = Divisor(wide.FanChip(), w->FanPin[f]);
            wide.FanChip()->SetFanDivisor(pin, 2);
        }
        CVeltoMotherboardW fresh(db.wide.c_str());
        for (int f = 0; f < kEnvFanCount; ++f) {
            if (!w->FanPin[f] || !w->FanD4Mode[f]) continue;
            EXPECT_EQ(Divisor(fresh.FanChip(), w->FanPin[f]), expected[f]) << "fan " << f + 1;
        }
        if (std::string(b.name) == "default") {
            EXPECT_EQ(modeFans, 3);
        }
    }
    EXPECT_EQ(boxes.shown, "");
}

// A W83627HF whose fan count registers play back scripted counts, one per
// read (the last one stays); everything else is the plain register file.
class CountScript : public sim::CSimHwMonitor {
public:
    using sim::CSimHwMonitor::CSimHwMonitor;
    std::deque<uint8_t> counts;
    uint8_t last = 0;
    int reads = 0;

protected:
    uint8_t ReadRegister(uint8_t bank, uint8_t reg) override {
        if (bank == 0 && reg >= 0x28 && reg <= 0x2A) {
            if (!counts.empty()) {
                last = counts.front();
                counts.pop_front();
            }
            ++reads;
            return last;
        }
        return sim::CSimHwMonitor::ReadRegister(bank, reg);
    }
};

// The fixture board: a W83627HF board whose own section names one fan.
const char kScriptedDatabase[] = "[WBOARD]\r\n"
                                 "HardwareMonitor_FAN_Chip=WinbondW83627HF\r\n"
                                 "HardwareMonitor_TempChip=WinbondW83627HF\r\n"
                                 "HardwareMonitor_VINChip=WinbondW83627HF\r\n"
                                 "FAN1Pin=FAN1\r\n";

struct ScriptedBoard {
    ScriptedBoard() : db(Database()) {
        auto m = sim::CSimMachine::FromText(
            "chip = W83627HF\nbios = \"WBOARD R1.00 01/15/2004 Velto\"\n", "w.board");
        auto block = std::make_unique<CountScript>(true, m->HwMonitor()->AddressPort());
        chip = block.get();
        m->SetHwMonitor(std::move(block));
        board = std::make_unique<Board>(std::move(m));
        mb = std::make_unique<CVeltoMotherboardW>(db.wide.c_str());
        pin = mb->Record()->FanPin[0];
    }
    static std::u16string Database() {
        std::u16string text = Widen(kScriptedDatabase);
        text += u"FAN1Label=L\u00FCfter \u98A8\u6247\r\n";
        for (int i = 0; i < 11; ++i)
            text += Widen("Reserved" + std::to_string(i) + "=1\r\n");
        return text;
    }
    Utf16File db;
    std::unique_ptr<Board> board;
    CountScript* chip = nullptr;
    std::unique_ptr<CVeltoMotherboardW> mb;
    uint32_t pin = 0;
};

// rpm = 1 350 000 / (count x divisor). The first count is the first
// reading; the next three are the three readings of which the smallest is
// reported.
TEST(MotherboardWFanSpeed, DivisorRulesAndSmallestOfThree) {
    struct Case {
        const char* what;
        int divisorBefore;
        std::deque<uint8_t> counts;
        int divisorAfter;
        int rpm;
    } const cases[] = {
        {"read with divisor 4 whatever it was", 2, {100, 100, 110, 90}, 4, 1350000 / (110 * 4)},
        {"read with divisor 4 from above", 128, {100, 100, 100, 100}, 4, 1350000 / (100 * 4)},
        {"an overflowed first read doubles up to 16",
         4,
         {255, 100, 120, 100},
         16,
         1350000 / (120 * 16)},
        {"a first reading of 0 halves down to 2", 8, {0, 100, 100, 100}, 2, 1350000 / (100 * 2)},
        {"the last read failed", 4, {100, 100, 100, 255}, 4, -1},
        {"a failed read before the last is no reading",
         4,
         {100, 255, 150, 100},
         4,
         1350000 / (150 * 4)},
        {"zero readings are readings", 4, {100, 0, 100, 100}, 4, 0},
    };
    ScriptedBoard s;
    ASSERT_EQ(s.pin, 0x10104u);
    for (const Case& c : cases) {
        ASSERT_EQ(s.mb->FanChip()->SetFanDivisor(static_cast<int>(s.pin), c.divisorBefore), 1);
        s.chip->counts = c.counts;
        s.chip->reads = 0;
        EXPECT_EQ(s.mb->GetFanSpeed(1, nullptr), c.rpm) << c.what;
        EXPECT_EQ(Divisor(s.mb->FanChip(), s.pin), c.divisorAfter) << c.what;
        EXPECT_EQ(s.chip->reads, 4) << c.what << ": one reading, then three";
    }
}

TEST(MotherboardWFanSpeed, LabelsInUtf16AndIndexesOutsideTheRecord) {
    ScriptedBoard s;
    s.chip->counts = {100};
    char16_t label[20];
    std::fill(label, label + 20, u'#');
    EXPECT_EQ(s.mb->GetFanSpeed(1, label), 1350000 / (100 * 4));
    EXPECT_EQ(std::u16string(label), u"L\u00FCfter\u98A8\u6247");
    EXPECT_EQ(s.mb->GetFanSpeed(2, label), -1) << "a fan without an input reads nothing";
    EXPECT_EQ(std::u16string(label), u"") << "its label is empty";

    const char16_t untouched[] = u"untouched";
    for (int bad : {0, -1, 6, 300}) {
        std::copy(untouched, untouched + 10, label);
        EXPECT_EQ(s.mb->GetFanSpeed(bad, label), -1) << bad;
        EXPECT_EQ(s.mb->SetFanSpeed(bad, 10), 0) << bad;
        EXPECT_EQ(s.mb->GetTemperatureC(bad, label), -1.0) << bad;
        EXPECT_EQ(s.mb->GetVoltage(bad == 6 ? 10 : bad, label), -1.0) << bad;
        EXPECT_EQ(s.mb->GetFanMode(bad), -1) << bad;
        EXPECT_EQ(std::u16string(label), untouched) << bad;
    }
}

TEST(MotherboardWWithoutDatabase, EveryOperationFailsCleanly) {
    Board board(Named("default"));
    Boxes boxes;
    os::ScopedOs scope(boxes);
    CVeltoMotherboardW mb(u"no-such-folder/QuarnEnv.ini");
    EXPECT_EQ(boxes.shown, "Open File failed!;");
    char16_t label[20] = u"untouched";
    EXPECT_EQ(mb.GetFanSpeed(1, label), -1);
    EXPECT_EQ(mb.SetFanSpeed(1, 100), 0);
    EXPECT_EQ(mb.GetTemperatureC(1, nullptr), -1.0);
    EXPECT_DOUBLE_EQ(mb.GetTemperatureF(1, nullptr), 30.2);
    EXPECT_EQ(mb.GetFanMode(1), -1);
    EXPECT_EQ(mb.SetFanMode(1, CVeltoMotherboardW::kModeSpeedCruise), 1);
    EXPECT_EQ(mb.GetFanHwMonitorChip(), -1);
    EXPECT_EQ(mb.MaxDuty(), 0);
    EXPECT_EQ(std::u16string(label), u"untouched");
    EXPECT_EQ(mb.GetVoltage(1, label), -1.0);
    EXPECT_EQ(std::u16string(label), u"") << "the record exists, all zero";
}

TEST(MotherboardWIdentity, BiosTextInUtf16) {
    Board board(sim::CSimMachine::FromText(
        "chip = none\nbios = \"BOARD1 R1.00 01/15/2004 Velto\"\n", "bios.board"));
    char16_t text[100];
    ASSERT_EQ(CVeltoMotherboardW::GetModelName(text, 100), 1);
    EXPECT_EQ(std::u16string(text), u"BOARD1");
    ASSERT_EQ(CVeltoMotherboardW::GetModelVersion(text, 100), 1);
    EXPECT_EQ(std::u16string(text), u"R1.00");
    ASSERT_EQ(CVeltoMotherboardW::GetModelDate(text, 100), 1);
    EXPECT_EQ(std::u16string(text), u"01/15/2004");
    EXPECT_EQ(CVeltoMotherboardW::IsVeltoModel(), 1);

    char16_t small[4] = {u'a', u'b', u'c', u'd'};
    EXPECT_EQ(CVeltoMotherboardW::GetModelName(small, 4), 0);
    EXPECT_EQ(std::u16string(small, 4), std::u16string(4, u'\0')) << "cleared, not half a name";
    std::u16string large(300, u'#');
    ASSERT_EQ(CVeltoMotherboardW::GetModelName(&large[0], 300), 1);
    EXPECT_EQ(large, u"BOARD1" + std::u16string(294, u'\0')) << "the whole buffer cleared first";
    char16_t seven[7];
    EXPECT_EQ(CVeltoMotherboardW::GetModelName(seven, 7), 1) << "6 characters and NUL";

    hal::State().ready.store(0);
    char16_t keep[8] = u"keep";
    EXPECT_EQ(CVeltoMotherboardW::GetModelName(keep, 8), 0);
    EXPECT_EQ(std::u16string(keep), u"keep") << "an unreadable BIOS leaves the buffer alone";
    EXPECT_EQ(CVeltoMotherboardW::IsVeltoModel(), 0);
    hal::State().ready.store(1);
}

} // namespace

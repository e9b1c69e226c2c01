#include "environment/CVeltoMotherboard.h"
#include "hwaccess/HalState.h"
#include "hwmonitor/IHwMonitor.h"
#include "sim/BoardProfile.h"
#include "sim/SimHwMonitor.h"
#include "sim/SimMachine.h"
#include "sim/SimSuperIo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A simulated board attached in place of the process's own.
struct Board {
    explicit Board(std::unique_ptr<sim::CSimMachine> m) : machine(std::move(m)) {
        hal::UseMachine(machine.get());
    }
    static Board Named(const std::string& name) {
        std::string error;
        auto m = sim::CSimMachine::Load(name, error);
        EXPECT_NE(m, nullptr) << error;
        return Board(std::move(m));
    }
    Board(Board&&) = default;
    ~Board() {
        if (machine) hal::UseMachine(nullptr);
    }
    std::unique_ptr<sim::CSimMachine> machine;
};

std::string FirstWord(const std::string& s) {
    return s.substr(0, s.find(' '));
}

// The value a voltage's label names, as the board database labels them.
bool Nominal(const std::string& label, double& volts) {
    static const std::map<std::string, double> kNominal = {
        {"+3.3V", 3.3}, {"+5V", 5.0}, {"+12V", 12.0}, {"-12V", -12.0},
        {"-5V", -5.0},  {"Vsb", 5.0}, {"+2.5V", 2.5}, {"VBAT", 3.1},
    };
    auto it = kNominal.find(label);
    if (it == kNominal.end()) return false;
    volts = it->second;
    return true;
}

// Every simulated board with the shipped database: the board is named from
// its BIOS text, its section is found, every sensor reads with its label and
// a plausible value, and its controllable fans take duties.
TEST(MotherboardBoards, EveryBoardReadsAndDrivesThroughTheShippedDatabase) {
    for (const sim::BuiltinBoard& b : sim::BuiltinBoards()) {
        SCOPED_TRACE(b.name);
        Board board = Board::Named(b.name);
        board.machine->Clock().SetManual();
        board.machine->Clock().Advance(20000);
        CVeltoMotherboard mb;
        char model[100] = {};
        ASSERT_EQ(CVeltoMotherboard::GetModelName(model, sizeof model), 1);
        std::string bios;
        for (uint32_t i = 0; i < sim::CSimMachine::kBiosTextLength; ++i)
            bios += static_cast<char>(
                board.machine->Memory().Read(sim::CSimMachine::kBiosTextAddress + i));
        EXPECT_EQ(model, FirstWord(bios));
        EXPECT_EQ(CVeltoMotherboard::IsVeltoModel(), 1);
        const int code = static_cast<int>(board.machine->SuperIo()->Model()) + 0x10000;
        EXPECT_EQ(mb.GetFanHwMonitorChip(), code) << "the board's own section was chosen";
        EXPECT_EQ(mb.GetTemperatureHwMonitorChip(), code);
        EXPECT_EQ(mb.GetVoltageHwMonitorChip(), code);

        int fans = 0;
        for (int fan = 1; fan <= 5; ++fan) {
            char label[20] = {};
            const int rpm = mb.GetFanSpeed(fan, label);
            if (!label[0]) continue;
            ++fans;
            EXPECT_GT(rpm, 500) << label;
            EXPECT_LE(rpm, CVeltoMotherboard::kFalseReadingRpm) << label;
        }
        EXPECT_GE(fans, 2);
        int temps = 0;
        for (int t = 1; t <= 5; ++t) {
            char label[20] = {};
            const double c = mb.GetTemperatureC(t, label);
            if (!label[0])
                continue;
            ++temps;
            EXPECT_GT(c, 15.0) << label;
            EXPECT_LT(c, 90.0) << label;
            EXPECT_NEAR(mb.GetTemperatureF(t, nullptr), c * 1.8 + 32, 1.0) << label;
        }
        EXPECT_GE(temps, 2);
        int checked = 0;
        for (int v = 1; v <= 9; ++v) {
            char label[20] = {};
            const double volts = mb.GetVoltage(v, label);
            double nominal = 0;
            if (label[0] && Nominal(label, nominal)) {
                EXPECT_NEAR(volts, nominal, std::fabs(nominal) * 0.1) << label;
                ++checked;
            } else if (std::string(label) == "Vcore") {
                EXPECT_GT(volts, 0.8);
                EXPECT_LT(volts, 2.0);
            }
        }
        EXPECT_GE(checked, 3);

        ASSERT_EQ(mb.IsFanControllable(1), 1);
        const int max = mb.MaxDuty();
        EXPECT_EQ(max, board.machine->SuperIo()->Info().ite ? 127 : 255);
        EXPECT_EQ(mb.SetFanSpeed(1, -1), 0);
        const int full = mb.GetFanSpeed(1, nullptr);
        ASSERT_EQ(mb.SetFanSpeed(1, max / 2), 1);
        board.machine->Clock().Advance(5000);
        const int half = mb.GetFanSpeed(1, nullptr);
        EXPECT_LT(half, full * 0.8) << "a lower duty slows the fan: " << full << " -> " << half;
        ASSERT_EQ(mb.SetFanSpeed(1, max), 1);
    }
}

// Every program sends 255 for "full speed", whatever the chip: a duty
// above the chip's full scale drives the fan at full scale (255 and 200
// become 127 on ITE, 256 and above 255 on Winbond) instead of wrapping to
// its low bits; a negative duty changes nothing and fails. The fan's output
// registers after each duty are compared with those after the duty it
// stands for.
TEST(MotherboardDuty, AboveFullScaleIsFullScaleAndNegativeIsRefused) {
    for (const sim::BuiltinBoard& b : sim::BuiltinBoards()) {
        SCOPED_TRACE(b.name);
        Board board = Board::Named(b.name);
        board.machine->Clock().SetManual();
        CVeltoMotherboard mb;
        ASSERT_EQ(mb.IsFanControllable(1), 1);
        const int max = mb.MaxDuty();
        const sim::HwChipLayout& layout = sim::LayoutOf(board.machine->SuperIo()->Model());
        auto outputs = [&] {
            std::vector<uint8_t> regs;
            for (const sim::ChipFanLayout& f : layout.fans)
                if (f.outReg) regs.push_back(board.machine->HwMonitor()->Peek(0, f.outReg));
            return regs;
        };
        struct Case {
            int duty;
            int meaning; // the duty it stands for; -1: refused
        } const cases[] = {
            {max, max},       {max + 1, max},   {200, std::min(200, max)},
            {255, max},       {256, max},       {1000, max},
            {32767, max},     {-1, -1},         {-255, -1},
            {-32768, -1},     {0, 0},           {max / 2, max / 2},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.duty);
            ASSERT_EQ(mb.SetFanSpeed(1, max / 3), 1);
            const std::vector<uint8_t> before = outputs();
            if (c.meaning < 0) {
                EXPECT_EQ(mb.SetFanSpeed(1, c.duty), 0);
                EXPECT_EQ(outputs(), before) << "a refused duty changes nothing";
                continue;
            }
            ASSERT_EQ(mb.SetFanSpeed(1, c.meaning), 1);
            const std::vector<uint8_t> expected = outputs();
            ASSERT_EQ(mb.SetFanSpeed(1, max / 3), 1);
            EXPECT_EQ(mb.SetFanSpeed(1, c.duty), 1);
            EXPECT_EQ(outputs(), expected);
        }
        mb.SetFanSpeed(1, max);
    }
}

// A board below freezing (a profile's tempN.c = -10) reads -10 degrees
// through the board object on a Winbond and an ITE chip, not 246, which
// would raise the over-temperature protection.
TEST(MotherboardReadings, SubZeroTemperaturesReadNegative) {
    for (const char* name : {"w83627hf", "w83627thf", "it8705f", "it8712f"}) {
        SCOPED_TRACE(name);
        const sim::BuiltinBoard* builtin = sim::FindBuiltinBoard(name);
        ASSERT_NE(builtin, nullptr);
        std::string profile;
        std::istringstream lines(builtin->text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("temp", 0) != 0 && line.rfind("noise.temp", 0) != 0)
                profile += line + "\n";
        for (int t = 1; t <= 3; ++t)
            profile += "temp" + std::to_string(t) + ".c = -10\ntemp" + std::to_string(t) +
                       ".rise = 0\n";
        profile += "noise.temp = 0\n";
        Board board(sim::CSimMachine::FromText(profile, "cold.board"));
        ASSERT_NE(board.machine, nullptr);
        board.machine->Clock().SetManual();
        board.machine->Clock().Advance(2000);
        CVeltoMotherboard mb;
        EXPECT_DOUBLE_EQ(mb.GetTemperatureC(1, nullptr), -10.0);
        EXPECT_DOUBLE_EQ(mb.GetTemperatureF(1, nullptr), 14.0);
    }
}

TEST(MotherboardIdentity, BiosTextSplitsIntoModelVersionAndDate) {
    struct Case {
        const char* bios;
        const char* model;
        const char* version;
        const char* date;
        int velto;
    } const cases[] = {
        {"BOARD1 R1.00 01/15/2004 x", "BOARD1", "R1.00", "01/15/2004", 0},
        {"MY BOARD R2.1 2/2/2003 Velto", "MY BOARD", "R2.1", "2/2/2003", 1},
        // No version mark (space, 'R', any, '.'): the model is the first 77
        // bytes and version and date are empty.
        {"ROUGH RIDER R.X 03/03/2003 Velto", nullptr, "", "", 1},
    };
    for (const Case& c : cases) {
        Board board(sim::CSimMachine::FromText(
            std::string("chip = none\nbios = \"") + c.bios + "\"\n", "bios.board"));
        char model[100], version[100], date[100];
        ASSERT_EQ(CVeltoMotherboard::GetModelName(model, sizeof model), 1) << c.bios;
        std::string padded = c.bios;
        padded.resize(77, ' ');
        EXPECT_EQ(std::string(model), c.model ? std::string(c.model) : padded);
        ASSERT_EQ(CVeltoMotherboard::GetModelVersion(version, sizeof version), 1) << c.bios;
        EXPECT_STREQ(version, c.version);
        ASSERT_EQ(CVeltoMotherboard::GetModelDate(date, sizeof date), 1) << c.bios;
        EXPECT_STREQ(date, c.date);
        EXPECT_EQ(CVeltoMotherboard::IsVeltoModel(), c.velto) << c.bios;
    }
}

TEST(MotherboardIdentity, SmallBuffersAndUnreadableBios) {
    Board board(sim::CSimMachine::FromText("chip = none\nbios = BOARD1 R1.00 01/15/2004 x\n",
                                           "bios.board"));
    char small[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(CVeltoMotherboard::GetModelName(small, sizeof small), 0);
    EXPECT_EQ(std::string(small, 4), std::string(4, '\0')) << "cleared, not half a name";
    char seven[7];
    EXPECT_EQ(CVeltoMotherboard::GetModelName(seven, sizeof seven), 1) << "6 characters and NUL";
    EXPECT_EQ(CVeltoMotherboard::GetModelVersion(small, sizeof small), 0);

    hal::State().ready.store(0);
    char keep[8] = "keep";
    EXPECT_EQ(CVeltoMotherboard::GetModelName(keep, sizeof keep), 0);
    EXPECT_STREQ(keep, "keep") << "an unreadable BIOS leaves the buffer alone";
    EXPECT_EQ(CVeltoMotherboard::IsVeltoModel(), 0);
    hal::State().ready.store(1);
}

TEST(MotherboardWithoutDatabase, EveryOperationFailsCleanly) {
    Board board = Board::Named("default");
    CVeltoMotherboard mb("no-such-folder/QuarnEnv.ini");
    char label[20] = "untouched";
    EXPECT_EQ(mb.GetFanSpeed(1, label), -1);
    EXPECT_EQ(mb.SetFanSpeed(1, 100), 0);
    EXPECT_EQ(mb.GetTemperatureC(1, nullptr), -1.0);
    EXPECT_DOUBLE_EQ(mb.GetTemperatureF(1, nullptr), 30.2);
    EXPECT_EQ(mb.GetFanMode(1), -1);
    EXPECT_EQ(mb.SetFanMode(1, CVeltoMotherboard::kModeSpeedCruise), 1);
    EXPECT_EQ(mb.GetFanHwMonitorChip(), -1);
    EXPECT_EQ(mb.MaxDuty(), 0);
    EXPECT_EQ(mb.GetCpuD4Voltage(), -1.0);
    EXPECT_EQ(mb.GetChipsetVendor(), 0x30000) << "the chipset does not need the database";
}

// A chip that lost its fan modes (the firmware's power-on modes after a
// resume) gets the record's start-up modes back, on every board that has
// modes to switch between; without a database nothing is restored. (The
// output type is not part of the start-up modes: the two manual modes count
// as one.)
TEST(MotherboardFanModes, RestoreFanModesUndoesAChangedChipOnEveryBoard) {
    auto kind = [](int m) {
        return m == CVeltoMotherboard::kModeManualSecondOutput
                   ? CVeltoMotherboard::kModeManualFirstOutput
                   : m;
    };
    const int modes[] = {CVeltoMotherboard::kModeManualFirstOutput,
                         CVeltoMotherboard::kModeSpeedCruise, CVeltoMotherboard::kModeThermalCruise,
                         CVeltoMotherboard::kModeIteOnOff,
                         CVeltoMotherboard::kModeIteSmartGuardian};
    int changedFans = 0;
    for (const sim::BuiltinBoard& b : sim::BuiltinBoards()) {
        Board board = Board::Named(b.name);
        CVeltoMotherboard mb;
        int initial[6] = {};
        bool changed[6] = {};
        for (int fan = 1; fan <= 5; ++fan) {
            initial[fan] = mb.GetFanMode(fan);
            for (int m : modes) {
                if (m == kind(initial[fan])) continue;
                mb.SetFanMode(fan, m);
                if (kind(mb.GetFanMode(fan)) != kind(initial[fan])) {
                    changed[fan] = true;
                    break;
                }
            }
        }
        ASSERT_EQ(mb.RestoreFanModes(), mb.FanChip() ? 1 : 0) << b.name;
        for (int fan = 1; fan <= 5; ++fan) {
            if (!changed[fan]) continue;
            ++changedFans;
            EXPECT_EQ(kind(mb.GetFanMode(fan)), kind(initial[fan])) << b.name << " fan " << fan;
        }
    }
    EXPECT_GT(changedFans, 0) << "no board had a fan mode to change";
    Board board = Board::Named("default");
    CVeltoMotherboard none("no-such-folder/QuarnEnv.ini");
    EXPECT_EQ(none.RestoreFanModes(), 0);
}

TEST(MotherboardIndexes, OutOfRangeIndexesGiveTheFailureResults) {
    Board board = Board::Named("default");
    CVeltoMotherboard mb;
    char label[20] = "untouched";
    for (int bad : {0, -1, 6, 300}) {
        EXPECT_EQ(mb.GetFanSpeed(bad, label), -1) << bad;
        EXPECT_EQ(mb.SetFanSpeed(bad, 10), 0) << bad;
        EXPECT_EQ(mb.GetTemperatureC(bad, label), -1.0) << bad;
        EXPECT_EQ(mb.GetFanMode(bad), -1) << bad;
        EXPECT_EQ(mb.IsFanControllable(bad), 0) << bad;
    }
    EXPECT_EQ(mb.GetVoltage(10, label), -1.0);
    EXPECT_STREQ(label, "untouched");
}

// A W83627HF whose fan count registers play back scripted counts, one per
// read; everything else is the plain register file.
class ScriptedCounts : public sim::CSimHwMonitor {
public:
    using sim::CSimHwMonitor::CSimHwMonitor;
    std::map<uint8_t, std::deque<uint8_t>> script;
    std::map<uint8_t, uint8_t> last;

protected:
    uint8_t ReadRegister(uint8_t bank, uint8_t reg) override {
        if (bank == 0 && reg >= 0x28 && reg <= 0x2A) {
            auto& q = script[reg];
            if (!q.empty()) {
                last[reg] = q.front();
                q.pop_front();
            }
            return last[reg];
        }
        return sim::CSimHwMonitor::ReadRegister(bank, reg);
    }
};

struct ScriptedBoard {
    ScriptedBoard() {
        std::string error;
        auto m = sim::CSimMachine::Load("w83627hf", error);
        const uint16_t port = m->HwMonitor()->AddressPort();
        auto block = std::make_unique<ScriptedCounts>(true, port);
        chip = block.get();
        m->SetHwMonitor(std::move(block));
        board = std::make_unique<Board>(std::move(m));
        mb = std::make_unique<CVeltoMotherboard>();
        pin = mb->Record()->FanPin[0];
    }
    // The first fan's count register, found by its divisor-free reading.
    uint8_t CountRegister() {
        for (uint8_t reg : {0x28, 0x29, 0x2A}) {
            chip->script.clear();
            chip->last.clear();
            chip->last[reg] = 100;
            int rpm = 0, unused = 0;
            mb->FanChip()->GetFanSpeed(static_cast<int>(pin), &rpm, &unused);
            if (rpm != 0) return reg;
        }
        return 0;
    }
    void Divisor(int d) { mb->FanChip()->SetFanDivisor(static_cast<int>(pin), d); }
    int DivisorNow() {
        uint8_t d = 0;
        mb->FanChip()->GetFanDivisor(static_cast<int>(pin), &d);
        return d;
    }
    std::unique_ptr<Board> board;
    ScriptedCounts* chip = nullptr;
    std::unique_ptr<CVeltoMotherboard> mb;
    uint32_t pin = 0;
};

// rpm = 1 350 000 / (count x divisor); with divisor 2 each count gives
// 675 000 / count. Each attempt reads five samples and the divisor tuning
// reads the count once more.
TEST(MotherboardFanSpeed, MedianOfFiveAndBoundedRereadsOfFalseReadings) {
    ScriptedBoard s;
    const uint8_t reg = s.CountRegister();
    ASSERT_NE(reg, 0);
    s.Divisor(2);
    // 1200, 1210, 9000-ish, 1190, 1205 rpm in counts (rounded to counts).
    s.chip->script[reg] = {225, 223, 30, 227, 224, 100};
    EXPECT_EQ(s.mb->GetFanSpeed(1, nullptr), 675000 / 224);

    // Two false medians (above 8000 rpm: counts below 84), then a true one.
    s.Divisor(2);
    s.chip->script[reg] = {50, 50, 50, 50,  50,  50,  60,  60,  60,
                           60, 60, 60, 200, 200, 200, 200, 200, 200};
    EXPECT_EQ(s.mb->GetFanSpeed(1, nullptr), 675000 / 200);

    // A fan that always reads false is reported as no reading, in bounded time.
    s.Divisor(2);
    s.chip->script[reg] = {};
    s.chip->last[reg] = 50;
    EXPECT_EQ(s.mb->GetFanSpeed(1, nullptr), -1);
}

TEST(MotherboardFanSpeed, DivisorTuningFollowsTheCount) {
    struct Case {
        int divisor;
        uint8_t count;
        int after;
    } const cases[] = {
        {4, 255, 8}, {128, 255, 128}, {8, 40, 4}, {2, 40, 2}, {8, 100, 8}, {4, 47, 2}, {4, 48, 4},
    };
    ScriptedBoard s;
    const uint8_t reg = s.CountRegister();
    ASSERT_NE(reg, 0);
    for (const Case& c : cases) {
        s.Divisor(c.divisor);
        s.chip->script[reg] = {};
        s.chip->last[reg] = c.count;
        s.mb->GetFanSpeed(1, nullptr);
        EXPECT_EQ(s.DivisorNow(), c.after) << "divisor " << c.divisor << ", count " << +c.count;
    }
}

} // namespace

namespace {

// Several threads hammering readings and duty writes through one board
// object: every chip sequence stays whole on the simulated chip.
TEST(MotherboardConcurrency, ReadingsAndDutyWritesNeverInterleave) {
    for (const char* name : {"default", "it8712f"}) {
        SCOPED_TRACE(name);
        Board board = Board::Named(name);
        CVeltoMotherboard mb;
        board.machine->HwMonitor()->ResetInterleaveCount();
        const int max = mb.MaxDuty();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&mb, t, max] {
                for (int i = 0; i < 150; ++i) {
                    switch ((t + i) % 4) {
                    case 0: mb.GetFanSpeed(1 + i % 3, nullptr); break;
                    case 1: mb.GetTemperatureC(1 + i % 3, nullptr); break;
                    case 2: mb.GetVoltage(1 + i % 6, nullptr); break;
                    default: mb.SetFanSpeed(1 + i % 2, max - i % 40); break;
                    }
                }
            });
        }
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(board.machine->HwMonitor()->InterleaveCount(), 0u);
        mb.SetFanSpeed(1, max);
        mb.SetFanSpeed(2, max);
    }
}

} // namespace

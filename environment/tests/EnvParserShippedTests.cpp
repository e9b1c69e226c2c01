// The board database that ships with the libraries, on every simulated board.
#include "EnvParserTestSupport.h"

#include "hwmonitor/CITE_IT8705F.h"
#include "hwmonitor/CITE_IT8712F.h"
#include "hwmonitor/CWinbond_W83627HF.h"
#include "hwmonitor/CWinbond_W83627THF.h"
#include "hwmonitor/CWinbond_W83637HF.h"
#include "hwmonitor/CWinbond_W83687THF.h"
#include "hwmonitor/CWinbond_W83697HF.h"
#include "sim/BoardProfile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using namespace envtest;

// The shipped file sits next to the libraries and this test program.
std::string ShippedPath() {
    std::string exe = os::Os().ExecutablePath();
    const size_t slash = exe.find_last_of("/\\");
    return exe.substr(0, slash == std::string::npos ? 0 : slash + 1) + "QuarnEnv.ini";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ShippedBoard {
    const char* board; // built-in simulated board
    const char* model; // its model name
    uint32_t chip;
    int fans, temps, vins;
};

const ShippedBoard kBoards[] = {
    {"default", "865PE-NEO", 0x0090, 3, 3, 6},    {"w83627hf", "845PE-MAX", 0x0021, 3, 3, 8},
    {"w83697hf", "KT400-V", 0x0060, 2, 2, 8},     {"w83637hf", "845GE-PRO", 0x0080, 3, 3, 6},
    {"w83627thf", "865G-ULTRA", 0x0090, 3, 3, 6}, {"w83687thf", "915P-PLAT", 0x8541, 3, 3, 6},
    {"it8705f", "SIS648-FX", 0x8705, 3, 3, 9},    {"it8712f", "NF2-ULTRA", 0x8712, 3, 3, 9},
};

const char* const kFanLabels[] = {"CPUFan", "SYSFan", "PWRFan"};
const char* const kTempLabels[] = {"CPUTemp", "SYSTemp", "PWRTemp"};
const char* const kVoltLabels[] = {"Vcore", "+3.3V", "+2.5V", "+5V", "+12V",
                                   "-12V",  "-5V",   "Vsb",   "VBAT"};

// Controllable as the motherboard object's table has it.
bool ChipCanDrive(uint32_t chip, uint32_t pin) {
    struct {
        uint32_t chip, first, last;
    } const drivable[] = {{0x0021, 0x10104, 0x10105}, {0x0060, 0x10303, 0x10304},
                          {0x0080, 0x10204, 0x10205}, {0x0090, 0x10404, 0x10406},
                          {0x8541, 0x10504, 0x10506}, {0x8705, 0x10604, 0x10606},
                          {0x8712, 0x10704, 0x10706}};
    for (const auto& d : drivable)
        if (d.chip == chip) return pin >= d.first && pin <= d.last;
    return false;
}

void ExpectSane(const _ENVIRONMENTDATA_& r, const ShippedBoard& b) {
    EXPECT_EQ(r.FanChip, b.chip);
    EXPECT_EQ(r.TempChip, b.chip);
    EXPECT_EQ(r.VinChip, b.chip);
    const uint32_t chipByte = (r.FanChip == 0x0021)   ? 1
                              : (r.FanChip == 0x0080) ? 2
                              : (r.FanChip == 0x0060) ? 3
                              : (r.FanChip == 0x0090) ? 4
                              : (r.FanChip == 0x8541) ? 5
                              : (r.FanChip == 0x8705) ? 6
                                                      : 7;
    for (int i = 0; i < kEnvFanCount; ++i) {
        if (i < b.fans) {
            EXPECT_STREQ(r.FanLabel[i], kFanLabels[i]);
            EXPECT_EQ(r.FanPin[i] >> 8, 0x100u + chipByte) << "fan " << i + 1;
            EXPECT_EQ(r.FanControllable[i], ChipCanDrive(r.FanChip, r.FanPin[i]) ? 1u : 0u);
        } else {
            EXPECT_EQ(r.FanPin[i], 0u);
        }
    }
    for (int i = 0; i < kEnvTempCount; ++i) {
        if (i < b.temps) {
            EXPECT_STREQ(r.TempLabel[i], kTempLabels[i]);
            EXPECT_EQ(r.TempPin[i] >> 8, 0x100u + chipByte) << "temperature " << i + 1;
        } else {
            EXPECT_EQ(r.TempPin[i], 0u);
        }
    }
    int vins = 0;
    bool vcore = false, vbat = false;
    for (int i = 0; i < kEnvVinCount; ++i) {
        if (r.VinPin[i] == 0) continue;
        ++vins;
        bool known = false;
        for (const char* l : kVoltLabels)
            known = known || std::strcmp(r.VinLabel[i], l) == 0;
        EXPECT_TRUE(known) << r.VinLabel[i];
        EXPECT_EQ(r.VinPin[i] >> 8, 0x100u + chipByte) << r.VinLabel[i];
        vcore = vcore || std::strcmp(r.VinLabel[i], "Vcore") == 0;
        vbat = vbat || std::strcmp(r.VinLabel[i], "VBAT") == 0;
    }
    EXPECT_EQ(vins, b.vins);
    EXPECT_TRUE(vcore && vbat);
}

class ShippedDatabase : public ::testing::TestWithParam<ShippedBoard> {};

TEST_P(ShippedDatabase, ModelSectionDescribesTheBoard) {
    const ShippedBoard& b = GetParam();
    std::string error;
    std::unique_ptr<sim::CSimMachine> machine = sim::CSimMachine::Load(b.board, error);
    ASSERT_NE(machine, nullptr) << error;
    hal::UseMachine(machine.get());
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);

    const std::string text = ReadAll(ShippedPath());
    ASSERT_FALSE(text.empty()) << ShippedPath();
    const std::string header = std::string("[") + b.model + "]";
    {
        OpenParser probe;
        probe.StartString("");
        EXPECT_EQ(probe.Parse(text.data(), static_cast<uint32_t>(text.size()), header.c_str(), 0),
                  1)
            << "the model's own section is accepted";
    }
    boxes.boxes.clear();
    CEnvParser parser;
    EXPECT_EQ(parser.Start(ShippedPath().c_str()), 1);
    ExpectSane(*parser.ReadEnvData(), b);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    hal::UseMachine(nullptr);
}

TEST_P(ShippedDatabase, GenericSectionFindsTheChipOfAnUnknownModel) {
    const ShippedBoard& b = GetParam();
    std::string error;
    std::unique_ptr<sim::CSimMachine> machine = sim::CSimMachine::Load(b.board, error);
    ASSERT_NE(machine, nullptr) << error;
    machine->SetBiosText("NEWMODEL R1.00 01/01/2005 Velto");
    hal::UseMachine(machine.get());
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    CEnvParser parser;
    EXPECT_EQ(parser.Start(ShippedPath().c_str()), 1);
    ExpectSane(*parser.ReadEnvData(), b);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    hal::UseMachine(nullptr);
}

std::unique_ptr<IHwMonitor> ChipObject(uint32_t chip) {
    switch (chip) {
    case 0x0021:
        return std::make_unique<CWinbond_W83627HF>();
    case 0x0060:
        return std::make_unique<CWinbond_W83697HF>();
    case 0x0080:
        return std::make_unique<CWinbond_W83637HF>();
    case 0x0090:
        return std::make_unique<CWinbond_W83627THF>();
    case 0x8541:
        return std::make_unique<CWinbond_W83687THF>();
    case 0x8705:
        return std::make_unique<CITE_IT8705F>();
    case 0x8712:
        return std::make_unique<CITE_IT8712F>();
    default:
        return nullptr;
    }
}

// The scale selector the board object chooses for a voltage by its label.
int Selector(uint32_t chip, const std::string& label) {
    const char* const labels[] = {"Vcore", "+3.3V", "+2.5V", "+5V", "+12V", "-12V", "-5V", "Vsb"};
    const int thf[] = {0, 0x10419, 0x1041C, 0x1041A, 0x1041B, 0, 0, 0};
    const int thf687[] = {0, 0x1051A, 0x1051D, 0x1051B, 0x1051C, 0, 0, 0};
    const int ite05[] = {0x10610, 0x10611, 0x10612, 0x10613, 0x10614, 0x10616, 0x10615, 0x10617};
    const int ite12[] = {0x10710, 0x10711, 0x10712, 0x10713, 0x10714, 0x10716, 0x10715, 0x10717};
    const int* row = chip == 0x0090   ? thf
                     : chip == 0x8541 ? thf687
                     : chip == 0x8705 ? ite05
                     : chip == 0x8712 ? ite12
                                      : nullptr;
    for (int i = 0; i < 8 && row; ++i)
        if (label == labels[i]) return row[i];
    return 0;
}

// The nominal value the application derives from a voltage label.
double Nominal(const std::string& label) {
    if (label == "Vsb") return 5.0;
    if (label == "VBAT") return 3.3;
    if (label == "Vcore") return 1.5;
    return std::atof(label.c_str());
}

// Every bound input of the board reads what its label promises: voltages
// within 10 % of their nominal value (Vcore 1.2 to 1.8 V), temperatures the
// application takes as present with the CPU the hottest, fans turning.
TEST_P(ShippedDatabase, BoundInputsReadWhatTheirLabelsSay) {
    const ShippedBoard& b = GetParam();
    std::string error;
    std::unique_ptr<sim::CSimMachine> machine = sim::CSimMachine::Load(b.board, error);
    ASSERT_NE(machine, nullptr) << error;
    hal::UseMachine(machine.get());
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    CEnvParser parser;
    ASSERT_EQ(parser.Start(ShippedPath().c_str()), 1);
    const _ENVIRONMENTDATA_& r = *parser.ReadEnvData();
    std::unique_ptr<IHwMonitor> chip = ChipObject(r.VinChip);
    ASSERT_NE(chip, nullptr);

    for (int i = 0; i < kEnvVinCount; ++i) {
        if (r.VinPin[i] == 0) continue;
        double v = -1000;
        ASSERT_GE(
            chip->GetVoltage(static_cast<int>(r.VinPin[i]), &v, Selector(r.VinChip, r.VinLabel[i])),
            0);
        const double nominal = Nominal(r.VinLabel[i]);
        const double tolerance =
            std::string(r.VinLabel[i]) == "Vcore" ? 0.3 : std::fabs(nominal) * 0.1;
        EXPECT_NEAR(v, nominal, tolerance) << b.board << " " << r.VinLabel[i];
    }
    double cpu = -1;
    for (int i = 0; i < kEnvTempCount; ++i) {
        if (r.TempPin[i] == 0) continue;
        double t = -1;
        ASSERT_EQ(chip->GetTemperatureC(static_cast<int>(r.TempPin[i]), &t), 1);
        EXPECT_GT(t, 0.0) << r.TempLabel[i];
        EXPECT_LT(t, 100.0) << r.TempLabel[i];
        if (i == 0)
            cpu = t;
        else
            EXPECT_GT(cpu, t) << b.board << ": the CPU runs hottest";
    }
    for (int i = 0; i < kEnvFanCount; ++i) {
        if (r.FanPin[i] == 0) continue;
        int rpm = -1;
        EXPECT_EQ(chip->GetFanSpeed(static_cast<int>(r.FanPin[i]), &rpm, nullptr), 1)
            << r.FanLabel[i];
        EXPECT_GT(rpm, 0) << b.board << " " << r.FanLabel[i];
    }
    EXPECT_TRUE(boxes.boxes.empty());
    hal::UseMachine(nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryBoard, ShippedDatabase, ::testing::ValuesIn(kBoards),
                         [](const auto& info) { return std::string(info.param.board); });

TEST(ShippedDatabaseFile, LinesEndWithCrLfAndFitTheLimit) {
    const std::string text = ReadAll(ShippedPath());
    ASSERT_FALSE(text.empty());
    size_t start = 0;
    int lines = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "line " << lines + 1 << " ends with CR LF";
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 255u);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "line " << lines + 1;
        start = end + 2;
        ++lines;
    }
    EXPECT_GT(lines, 100);
}

TEST(ShippedDatabaseFile, BoardWithoutMonitorFallsToTheDefault) {
    Board board(Profile("none", "NOCHIP"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    CEnvParser parser;
    EXPECT_EQ(parser.Start(ShippedPath().c_str()), 1);
    const _ENVIRONMENTDATA_& r = *parser.ReadEnvData();
    EXPECT_EQ(r.FanChip, 0xFFFFu);
    EXPECT_STREQ(r.FanLabel[0], "CPUFan");
    for (int i = 0; i < kEnvFanCount; ++i) {
        EXPECT_EQ(r.FanPin[i], 0u);
        EXPECT_EQ(r.FanControllable[i], 0u);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(ShippedDatabaseFile, CpuListGivesPentiumMVoltage) {
    Board board(Profile("W83627THF"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    FakeCpu cpu("GenuineIntel", 0x000006D6, "Intel(R) Pentium(R) M processor 1.70GHz");
    ScopedCpuid cpuid(cpu);
    CEnvParser parser;
    EXPECT_EQ(parser.Start(ShippedPath().c_str()), 1);
    EXPECT_GE(parser.CpuItemCount, 8u);
    EXPECT_DOUBLE_EQ(parser.GetCpuD4VoltageByIni(), 1.35);
}

} // namespace

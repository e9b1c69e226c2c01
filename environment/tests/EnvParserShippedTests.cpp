// The board database that ships with the libraries, on every simulated board.
#include "EnvParserTestSupport.h"

#include "sim/BoardProfile.h"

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
    {"default", "865PE-NEO", 0x0090, 3, 3, 7},    {"w83627hf", "845PE-MAX", 0x0021, 3, 3, 8},
    {"w83697hf", "KT400-V", 0x0060, 3, 2, 8},     {"w83637hf", "845GE-PRO", 0x0080, 3, 3, 7},
    {"w83627thf", "865G-ULTRA", 0x0090, 3, 3, 7}, {"w83687thf", "915P-PLAT", 0x8541, 3, 3, 7},
    {"it8705f", "SIS648-FX", 0x8705, 3, 3, 8},    {"it8712f", "NF2-ULTRA", 0x8712, 3, 3, 8},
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

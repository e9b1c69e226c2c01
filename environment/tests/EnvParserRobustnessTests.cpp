// Any bytes at all, of any length, are parsed without harm.
#include "EnvParserTestSupport.h"

#include "environment/CEnvParserFuzz.h"

#include <random>

namespace {

using namespace envtest;

// Text pieces that steer random input into the parser's branches.
const char* const kPieces[] = {
    "[865PE-NEO]",
    "[STANDARD.HW000]",
    "[STANDARD.DEFAULT]",
    "[INTELCPUD4COREVOLTAGE]",
    "HardwareMonitor_FAN_Chip=",
    "HardwareMonitor_TempChip=",
    "HardwareMonitor_VINChip=",
    "WinbondW83627THF",
    "ITEIT8712F*",
    "AutoDetect",
    "FAN1Pin=",
    "FAN5_D4_Mode=",
    "ITEOnOff",
    "FAN3_D4_Tolerance=",
    "199%",
    "%",
    "Temp4Offset=",
    "-9",
    "VIN9Pin=",
    "VIN7",
    "AVCC",
    "FAN2Label=",
    "VIN9Label=",
    "FAN_D4_Active=",
    "High",
    "1.4750,",
    "6D6=",
    ",",
    "=",
    ";",
    " ",
    "\t",
    "\r\n",
    "\r",
    "\n",
    "\xFF\xFE",
    "\xE9\x81",
};

std::string RandomText(std::mt19937& rng, size_t pieces) {
    std::string out;
    std::uniform_int_distribution<size_t> pick(0, sizeof kPieces / sizeof kPieces[0] + 3);
    for (size_t i = 0; i < pieces; ++i) {
        const size_t p = pick(rng);
        if (p < sizeof kPieces / sizeof kPieces[0])
            out += kPieces[p];
        else if (p == sizeof kPieces / sizeof kPieces[0])
            out += '\0';
        else
            out += static_cast<char>(rng() & 0xFF);
    }
    return out;
}

TEST(Robustness, RandomDatabasesParseSafely) {
    Board board(Profile("IT8712F", "865PE-NEO"));
    std::mt19937 rng(20040115);
    for (int round = 0; round < 300; ++round) {
        const std::string text = RandomText(rng, 1 + rng() % 400);
        EnvParserFuzzOne(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
}

TEST(Robustness, ExtremeShapes) {
    Board board(Profile("W83627THF", "865PE-NEO"));
    std::string cpuFlood = "[INTELCPUD4COREVOLTAGE]\r\n";
    for (int i = 0; i < 100; ++i)
        cpuFlood += "1.3000," + std::string(300, 'F') + "=" + std::string(200, ',') + "\r\n";
    const std::string shapes[] = {
        "",
        std::string(1, '\0'),
        "\r",
        "\r\n",
        std::string(100000, 'x'),
        std::string(70000, '\n'),
        std::string(3, '\0') + "[865PE-NEO]\r\n" + std::string(20, '\0'),
        "[865PE-NEO]\r\n" + std::string(40, '=') + "\r\nFAN1Label=" + std::string(250, 'y'),
        cpuFlood,
        "[INTELCPUD4COREVOLTAGE]\r\n,\r\n=\r\n,=\r\n1.3000,=\r\n1.3000,zz=,\r\n",
    };
    for (const std::string& s : shapes)
        EXPECT_EQ(EnvParserFuzzOne(reinterpret_cast<const uint8_t*>(s.data()), s.size()), 0);
    EXPECT_EQ(EnvParserFuzzOne(nullptr, 0), 0);
}

TEST(Robustness, StartWithoutTextOrPath) {
    Board board(Profile("W83627THF"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    CEnvParser parser;
    EXPECT_EQ(parser.ReadEnvData(), nullptr) << "no record before Start";
    EXPECT_EQ(parser.Start(nullptr), 0);
    EXPECT_EQ(parser.StartText(nullptr, 100), 1);
    CEnvParserW wide;
    EXPECT_EQ(wide.Start(nullptr), 0);
    EXPECT_EQ(wide.StartText(nullptr, 100), 1);
    EXPECT_EQ(boxes.Count("Open File failed!"), 2);
}

} // namespace

// Any bytes at all, of any length, are parsed without harm.
#include "EnvParserTestSupport.h"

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

std::string Check(const std::string& text) {
    return ParseAnyBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(Robustness, RandomDatabasesParseSafely) {
    Board board(Profile("IT8712F", "865PE-NEO"));
    std::mt19937 rng(20040115);
    for (int round = 0; round < 300; ++round) {
        const std::string text = RandomText(rng, 1 + rng() % 400);
        const std::string fault = Check(text);
        ASSERT_EQ(fault, "") << "round " << round;
    }
}

// The checks themselves find what they are for: a text that repeats a fault
// in every pass, and the room of the record's texts.
TEST(Robustness, ChecksCatchRepeatedMessagesAndFullRecords) {
    Board board(Profile("W83627THF", "865PE-NEO"));
    const std::string repeated = "[865PE-NEO]\r\n" + std::string(300, 'x') + "\r\n" +
                                 std::string(300, 'y') + "\r\nTemp1Offset=123\r\n" +
                                 "Temp1Offset=123\r\n";
    EXPECT_EQ(Check(repeated), "");
    MessageRecorder boxes;
    boxes.ShowMessage("a", "");
    boxes.ShowMessage("b", "");
    EXPECT_EQ(boxes.Repeated(), "");
    boxes.ShowMessage("a", "");
    EXPECT_EQ(boxes.Repeated(), ": a");
}

// Large and odd shapes, each with what it must give besides parsing safely.
TEST(Robustness, ExtremeShapes) {
    Board board(Profile("W83627THF", "865PE-NEO"));
    std::string cpuFlood = "[INTELCPUD4COREVOLTAGE]\r\n";
    for (int i = 0; i < 100; ++i)
        cpuFlood += "1.3000," + std::string(300, 'F') + "=" + std::string(200, ',') + "\r\n";
    std::string manyLines;
    for (int i = 0; i < 100000; ++i)
        manyLines += "Reserved" + std::to_string(i % 97) + "=1\r\n";
    manyLines += Section("[STANDARD.DEFAULT]", {"FAN1Label=Last"});
    std::string longLines;
    for (int i = 0; i < 2000; ++i)
        longLines += "FAN1Label=" + std::string(300, 'L') + "\r\n";
    const std::string longLine = "The line word is over the limit!";
    const std::string noSection = "QuarnEnv database parse failed!";
    const std::string nul = "QuarnEnv database holds a NUL character!";
    struct Shape {
        const char* name;
        std::string text;
        std::vector<std::string> messages; // of the 8-bit parse
    };
    const Shape shapes[] = {
        {"empty", "", {noSection}},
        {"a NUL", std::string(1, '\0'), {nul, noSection}},
        {"a CR", "\r", {noSection}},
        {"a line end", "\r\n", {noSection}},
        {"one line of 100,000", std::string(100000, 'x'), {longLine, noSection}},
        {"70,000 bare LFs", std::string(70000, '\n'), {longLine, noSection}},
        {"NULs around a header",
         std::string(3, '\0') + "[865PE-NEO]\r\n" + std::string(20, '\0'),
         {nul, noSection}},
        {"a long last label",
         "[865PE-NEO]\r\n" + std::string(40, '=') + "\r\nFAN1Label=" + std::string(250, 'y'),
         {longLine, noSection}},
        {"a CPU list of long lines", cpuFlood, {longLine, noSection}},
        {"CPU lines without parts",
         "[INTELCPUD4COREVOLTAGE]\r\n,\r\n=\r\n,=\r\n1.3000,=\r\n1.3000,zz=,\r\n",
         {noSection}},
        {"100,000 lines before the default", manyLines, {}},
        {"2,000 long lines", longLines, {longLine, noSection}},
    };
    for (const Shape& shape : shapes) {
        EXPECT_EQ(Check(shape.text), "") << shape.name;
        MessageRecorder boxes;
        os::ScopedOs scope(boxes);
        OpenParser parser;
        EXPECT_EQ(parser.StartString(shape.text), 1) << shape.name;
        std::vector<std::string> texts;
        for (const MessageRecorder::Box& b : boxes.boxes)
            texts.push_back(b.text);
        EXPECT_EQ(texts, shape.messages) << shape.name;
    }
    EXPECT_EQ(ParseAnyBytes(nullptr, 0), "");
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    OpenParser last;
    last.StartString(manyLines);
    EXPECT_STREQ(last.ReadEnvData()->FanLabel[0], "Last") << "the section after 100,000 lines";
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

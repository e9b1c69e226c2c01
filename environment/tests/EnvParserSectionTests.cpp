// Which section of the database describes the board.
#include "EnvParserTestSupport.h"

#include <cstring>

namespace {

using namespace envtest;

const char* kNoSection = "QuarnEnv database parse failed!";

struct SectionCase {
    const char* name;
    const char* chip;  // the board's Super I/O
    const char* model; // its model name in the BIOS text
    std::string database;
    const char* chosenLabel; // FAN1Label of the section that must win, "" for none
    int parseFailedBoxes;
};

std::vector<SectionCase> SectionCases() {
    const std::string generic = Section("[STANDARD.HW000]", {"FAN1Label=Generic0"}) +
                                Section("[STANDARD.DEFAULT]", {"FAN1Label=Default"});
    return {
        {"ModelSectionWithSixteenItems", "W83627THF", "865PE-NEO",
         Section("[865PE-NEO]", {"FAN1Label=Model"}) + generic, "Model", 0},
        {"ModelSectionWithFifteenItemsFallsBack", "W83627THF", "865PE-NEO",
         Section("[865PE-NEO]", {"FAN1Label=Model"}, 15) + generic, "Generic0", 0},
        {"ModelHeaderFoundInsideALine", "W83627THF", "865PE-NEO",
         Section("x[865PE-NEO]y", {"FAN1Label=Model"}) + generic, "Model", 0},
        // Inside the model's section, a line holding its header again goes
        // on with the section without counting (15 items: too few); a line
        // holding another '[' text is an item (16 items: enough).
        {"ModelHeaderRepeatedInsideALineIsNoItem", "W83627THF", "865PE-NEO",
         Section("[865PE-NEO]", {"FAN1Label=Model"}, 8) + Section("x[865PE-NEO]y", {}, 7) +
             generic,
         "Generic0", 0},
        {"BracketInsideAnItemLineIsAnItem", "W83627THF", "865PE-NEO",
         Section("[865PE-NEO]", {"FAN1Label=Model", "a[865PE-NEO", "b[865PE-NE]"}, 16) + generic,
         "Model", 0},
        {"ModelHeaderIsCaseSensitive", "W83627THF", "865PE-NEO",
         Section("[865pe-neo]", {"FAN1Label=Model"}) + generic, "Generic0", 0},
        {"ModelNameWithSpacesNeverMatches", "W83627THF", "865PE NEO",
         Section("[865PE NEO]", {"FAN1Label=Model"}) + generic, "Generic0", 0},
        {"GenericHeaderIsCaseInsensitive", "W83627THF", "OTHER",
         Section("[standard.hw000]", {"FAN1Label=Lower"}), "Lower", 0},
        {"EighthGenericNeedsThreeDigits", "W83627THF", "OTHER",
         Section("[STANDARD.HW7]", {"FAN1Label=NoZeros"}) +
             Section("[STANDARD.HW007]", {"FAN1Label=Seven"}) +
             Section("[STANDARD.HW0007]", {"FAN1Label=FourDigits"}),
         "Seven", 0},
        {"GenericNumbersEndAtNinetyNine", "W83627THF", "OTHER",
         Section("[STANDARD.HW100]", {"FAN1Label=Hundred"}) +
             Section("[STANDARD.HW001]x", {"FAN1Label=Trailing"}) +
             Section("[STANDARD.HW0", {"FAN1Label=Cut"}) + Section("[STANDARD.HW04", {}) +
             Section("[Standard.Hw042]", {"FAN1Label=FortyTwo"}),
         "FortyTwo", 0},
        {"GenericSectionsInNumberOrder", "W83627THF", "OTHER",
         Section("[STANDARD.HW012]", {"FAN1Label=Twelve"}) +
             Section("[STANDARD.HW003]", {"FAN1Label=Three"}),
         "Three", 0},
        {"StarCheckSkipsOtherChip", "W83637HF", "OTHER",
         Section("[STANDARD.HW000]",
                 {"HardwareMonitor_FAN_Chip=WinbondW83627THF*", "FAN1Label=THF"}) +
             Section("[STANDARD.HW001]",
                     {"HardwareMonitor_FAN_Chip=WinbondW83637HF*", "FAN1Label=637"}),
         "637", 0},
        {"StarCheckOnNoChip", "none", "OTHER",
         Section("[STANDARD.HW000]", {"HardwareMonitor_FAN_Chip=ITEIT8712F*", "FAN1Label=ITE"}) +
             Section("[STANDARD.DEFAULT]", {"HardwareMonitor_FAN_Chip=AutoDetect", "FAN1Label=D"}),
         "D", 0},
        {"DefaultIsTheLastResort", "W83627THF", "OTHER",
         Section("[STANDARD.DEFAULT]", {"FAN1Label=Default"}) +
             Section("[STANDARD.HW099]", {"FAN1Label=NinetyNine"}),
         "NinetyNine", 0},
        {"RepeatedHeaderContinuesSection", "W83627THF", "OTHER",
         Section("[STANDARD.HW000]", {"FAN1Label=Twice"}, 8) + Section("[STANDARD.HW000]", {}, 8),
         "Twice", 0},
        {"NoSectionAccepted", "W83627THF", "OTHER",
         Section("[STANDARD.HW000]", {"FAN1Label=Short"}, 15), "Short", 1},
        {"EmptyFile", "W83627THF", "OTHER", "", "", 1},
    };
}

class SectionChoice : public ::testing::TestWithParam<SectionCase> {};

TEST_P(SectionChoice, PicksTheSectionThatDescribesTheBoard) {
    const SectionCase& c = GetParam();
    Board board(Profile(c.chip, c.model));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    OpenParser parser;
    EXPECT_EQ(parser.StartString(c.database), 1);
    ASSERT_NE(parser.ReadEnvData(), nullptr);
    EXPECT_STREQ(parser.ReadEnvData()->FanLabel[0], c.chosenLabel);
    EXPECT_EQ(boxes.Count(kNoSection), c.parseFailedBoxes);
    EXPECT_EQ(boxes.boxes.size(), static_cast<size_t>(c.parseFailedBoxes));
}

INSTANTIATE_TEST_SUITE_P(Database, SectionChoice, ::testing::ValuesIn(SectionCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Items of a rejected section stay unless the accepted one overwrites them.
TEST(SectionChoice, RejectedSectionLeavesItsItems) {
    Board board(Profile("W83637HF", "865PE-NEO"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    OpenParser parser;
    parser.StartString(Section("[865PE-NEO]", {"Temp1Label=FromModel", "VIN1Label=Vcore"}, 10) +
                       Section("[STANDARD.HW000]", {"Temp2Label=BeforeCheck",
                                                    "HardwareMonitor_FAN_Chip=WinbondW83627THF*",
                                                    "Temp3Label=AfterCheck"}) +
                       Section("[STANDARD.HW001]",
                               {"VIN1Label=+5V", "HardwareMonitor_FAN_Chip=WinbondW83637HF*"}));
    const _ENVIRONMENTDATA_* r = parser.ReadEnvData();
    EXPECT_STREQ(r->TempLabel[0], "FromModel");
    EXPECT_STREQ(r->TempLabel[1], "BeforeCheck");
    EXPECT_STREQ(r->TempLabel[2], "") << "a failed check stops the section at once";
    EXPECT_STREQ(r->VinLabel[0], "+5V");
    EXPECT_EQ(r->FanChip, 0x0080u);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(SectionChoice, ParseReportsAcceptanceAndStopsAtNextHeader) {
    Board board(Profile("W83627THF"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    OpenParser parser;
    parser.StartString("");
    const std::string text = Section("[A]", {"FAN1Label=InA"}, 10) + "[B]\r\n" + Padding(10);
    EXPECT_EQ(parser.Parse(text.data(), static_cast<uint32_t>(text.size()), "[A]", 1), 0)
        << "ten items are too few; the next header ends the section";
    EXPECT_STREQ(parser.ReadEnvData()->FanLabel[0], "InA");
    EXPECT_EQ(parser.Parse(text.data(), static_cast<uint32_t>(text.size()), "[C]", 1), 0);
    const std::string longer = Section("[A]", {}, 16);
    EXPECT_EQ(parser.Parse(longer.data(), static_cast<uint32_t>(longer.size()), "[a]", 1), 1);
    EXPECT_EQ(parser.Parse(longer.data(), static_cast<uint32_t>(longer.size()), "[a]", 0), 0);
}

// The file itself: opened, read whole, line ends, limits.
class DatabaseFile : public ::testing::Test {
protected:
    DatabaseFile() : board_(Profile("W83627THF", "865PE-NEO")), scope_(boxes_) {}
    Board board_;
    MessageRecorder boxes_;
    os::ScopedOs scope_;
};

TEST_F(DatabaseFile, MissingFileReturnsZeroWithAZeroRecord) {
    CEnvParser parser;
    EXPECT_EQ(parser.Start((::testing::TempDir() + "no_such_QuarnEnv.ini").c_str()), 0);
    ASSERT_NE(parser.ReadEnvData(), nullptr);
    const _ENVIRONMENTDATA_ zero{};
    EXPECT_EQ(std::memcmp(parser.ReadEnvData(), &zero, sizeof zero), 0);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Open File failed!");
    EXPECT_EQ(boxes_.boxes[0].caption, "");
}

TEST_F(DatabaseFile, FolderIsNoDatabase) {
    CEnvParser parser;
    EXPECT_EQ(parser.Start(::testing::TempDir().c_str()), 0);
    EXPECT_EQ(boxes_.Count("Open File failed!"), 1);
}

TEST_F(DatabaseFile, FileWithoutFinalLineEnd) {
    std::string text = Section("[865PE-NEO]", {"FAN1Label=Model"}, 15) + "Temp1Label=Last";
    TempFile file(text);
    CEnvParser parser;
    EXPECT_EQ(parser.Start(file.path.c_str()), 1);
    EXPECT_STREQ(parser.ReadEnvData()->FanLabel[0], "Model") << "the last line counts";
    EXPECT_STREQ(parser.ReadEnvData()->TempLabel[0], "Last");
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(DatabaseFile, LfOnlyFileIsOneLongLine) {
    std::string text = Section("[865PE-NEO]", {"FAN1Label=Model"}, 30);
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;)
        text.erase(p, 1);
    ASSERT_GT(text.size(), 255u);
    TempFile file(text);
    CEnvParser parser;
    EXPECT_EQ(parser.Start(file.path.c_str()), 1);
    EXPECT_STREQ(parser.ReadEnvData()->FanLabel[0], "");
    EXPECT_EQ(boxes_.Count("The line word is over the limit!"), 1) << "reported once, not per pass";
    EXPECT_EQ(boxes_.Count(kNoSection), 1);
}

TEST_F(DatabaseFile, LineLimitIs255Characters) {
    struct {
        size_t length;
        bool overLimit;
    } const cases[] = {{255, false}, {256, true}, {5000, true}};
    for (const auto& c : cases) {
        boxes_.boxes.clear();
        // A label line padded with spaces to the length; the spaces go when
        // the line is cleaned.
        std::string line = "FAN1Label=Wide";
        line += std::string(c.length - line.size(), ' ');
        OpenParser parser;
        parser.StartString(Section("[865PE-NEO]", {line, "FAN2Label=Next"}));
        EXPECT_EQ(boxes_.Count("The line word is over the limit!"), c.overLimit ? 1 : 0)
            << c.length;
        EXPECT_STREQ(parser.ReadEnvData()->FanLabel[1], "Next")
            << c.length << ": the line after a long one is read";
        EXPECT_STREQ(parser.ReadEnvData()->FanLabel[0], "Wide") << c.length;
    }
}

TEST_F(DatabaseFile, GetLineCopiesOneLineAndSkipsItsEnd) {
    OpenParser parser;
    const std::string text = "ab\rc\r\n\r\nlast";
    char buffer[256] = {};
    uint32_t next = parser.GetLine(text.data(), 0, static_cast<uint32_t>(text.size()), buffer);
    EXPECT_STREQ(buffer, "ab\rc");
    EXPECT_EQ(next, 6u);
    std::memset(buffer, 0, sizeof buffer);
    next = parser.GetLine(text.data(), next, static_cast<uint32_t>(text.size()), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(next, 8u);
    std::memset(buffer, 0, sizeof buffer);
    next = parser.GetLine(text.data(), next, static_cast<uint32_t>(text.size()), buffer);
    EXPECT_STREQ(buffer, "last");
    EXPECT_GE(next, static_cast<uint32_t>(text.size()));

    std::string longLine(300, 'x');
    longLine += "\r\nnext";
    std::memset(buffer, 0, sizeof buffer);
    next = parser.GetLine(longLine.data(), 0, static_cast<uint32_t>(longLine.size()), buffer);
    EXPECT_EQ(std::strlen(buffer), 255u) << "the buffer keeps its NUL";
    EXPECT_EQ(next, 302u) << "the rest of the long line is skipped";
}

TEST_F(DatabaseFile, NulBytesAndOddLineEnds) {
    std::string text = Section("[865PE-NEO]", {"FAN1Label=Be", "FAN2Label=Fore"});
    text.insert(text.find("Be") + 2, std::string("\0Hidden", 7));
    text.insert(0, "\n\r\r\n\n");
    OpenParser parser;
    EXPECT_EQ(parser.StartString(text), 1);
    EXPECT_STREQ(parser.ReadEnvData()->FanLabel[0], "Be") << "a NUL ends the line's text";
    EXPECT_STREQ(parser.ReadEnvData()->FanLabel[1], "Fore");
}

} // namespace

namespace {

int NamedModel(char* buffer, int size) {
    const char name[] = "CUSTOM-1";
    if (size < static_cast<int>(sizeof name)) return 0;
    std::memcpy(buffer, name, sizeof name);
    return 1;
}

TEST(SectionChoice, ModelNameSourceCanBeReplaced) {
    Board board(envtest::Profile("W83627THF", "865PE-NEO"));
    envtest::MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    const std::string text = envtest::Section("[CUSTOM-1]", {"FAN1Label=Custom"}) +
                             envtest::Section("[865PE-NEO]", {"FAN1Label=Bios"});
    CEnvParser::SetModelNameSource(NamedModel);
    envtest::OpenParser custom;
    custom.StartString(text);
    CEnvParser::SetModelNameSource(nullptr);
    envtest::OpenParser bios;
    bios.StartString(text);
    EXPECT_STREQ(custom.ReadEnvData()->FanLabel[0], "Custom");
    EXPECT_STREQ(bios.ReadEnvData()->FanLabel[0], "Bios");
}

uint32_t Ite8712() {
    return 0x8712;
}

// A chip id source stands for the board's Super I/O in the chip keys and the
// '*' checks; without it the board's own chip counts again.
TEST(SectionChoice, ChipIdSourceCanBeReplaced) {
    Board board(envtest::Profile("W83627THF", "OTHER"));
    envtest::MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    const std::string text =
        envtest::Section("[STANDARD.HW000]",
                         {"HardwareMonitor_FAN_Chip=ITEIT8712F*", "FAN1Label=ITE"}) +
        envtest::Section("[STANDARD.DEFAULT]",
                         {"HardwareMonitor_TempChip=AutoDetect", "FAN1Label=Default"});
    CEnvParser::SetChipIdSource(Ite8712);
    envtest::OpenParser given;
    given.StartString(text);
    CEnvParser::SetChipIdSource(nullptr);
    envtest::OpenParser detected;
    detected.StartString(text);
    EXPECT_STREQ(given.ReadEnvData()->FanLabel[0], "ITE");
    EXPECT_EQ(given.ReadEnvData()->FanChip, 0x8712u);
    EXPECT_STREQ(detected.ReadEnvData()->FanLabel[0], "Default");
    EXPECT_EQ(detected.ReadEnvData()->TempChip, 0x0090u) << "AutoDetect takes the board's chip";
}

} // namespace

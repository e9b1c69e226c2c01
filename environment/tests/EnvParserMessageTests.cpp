// The messages a database gives, the same from the 8-bit and the UTF-16
// parser for the same file, each text at most once per parse.
#include "EnvParserTestSupport.h"

namespace {

using namespace envtest;

const char* const kLong = ": The line word is over the limit!";
const char* const kNoSection = ": QuarnEnv database parse failed!";
const char* const kNul = ": QuarnEnv database holds a NUL character!";
const char* const kFan1Mode =
    ": The fan 1 mode default setting cannot match the hardware monitor chip!";
const char* const kFan2Mode =
    ": The fan 2 mode default setting cannot match the hardware monitor chip!";

std::string LongLabel() {
    return "FAN3Label=" + std::string(300, 'w');
}

std::string Repeat(const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += line + "\r\n";
    return out;
}

struct MessageCase {
    const char* name;
    std::string text;
    std::vector<std::string> messages; // "caption: text", in order
};

// The board: a W83627THF (no ITE modes) whose BIOS names 865PE-NEO.
std::vector<MessageCase> Cases() {
    const std::string generic = Section("[STANDARD.HW000]", {"FAN1Label=Generic"});
    return {
        {"a clean file", generic, {}},
        {"a long line after a model section too short to be used",
         Section("[865PE-NEO]", {"FAN1Label=Model"}, 3) + generic + LongLabel() + "\r\n",
         {kLong}},
        {"a long line after a model section rejected by its chip check",
         Section("[865PE-NEO]", {"HardwareMonitor_FAN_Chip=ITEIT8712F*"}) + LongLabel() + "\r\n" +
             generic,
         {kLong}},
        {"a long line before every section", LongLabel() + "\r\n" + generic, {kLong}},
        {"a long line in a section never looked at",
         generic + Section("[OTHER-BOARD]", {LongLabel()}),
         {kLong}},
        {"2,000 long lines", Repeat(LongLabel(), 2000) + generic, {kLong}},
        {"the same parse error in two sections",
         Section("[865PE-NEO]", {"Temp1Offset=123"}, 3) +
             Section("[STANDARD.HW000]", {"Temp1Offset=123", "Temp1Offset=123"}),
         {"Parse Error!: Temp1Offset=123"}},
        {"two different parse errors",
         Section("[STANDARD.HW000]", {"Temp1Offset=123", "FAN2_D4_Tolerance=250%"}),
         {"Parse Error!: Temp1Offset=123", "Parse Error!: FAN2_D4_Tolerance=250%"}},
        {"the same fan mode fault in every generic section",
         [] {
             std::string out;
             for (const char* h : {"[STANDARD.HW000]", "[STANDARD.HW001]", "[STANDARD.HW002]"})
                 out +=
                     Crlf({h, "HardwareMonitor_FAN_Chip=WinbondW83627THF", "FAN1_D4_Mode=ITEOnOff",
                           "FAN2_D4_Mode=ITEOnOff", "FAN1_D4_Mode=ITEOnOff"});
             return out + Section("[STANDARD.DEFAULT]", {"FAN1Label=Default"});
         }(),
         {kFan1Mode, kFan2Mode}},
        {"a long line and a parse error",
         Section("[STANDARD.HW000]", {"Temp1Offset=123", LongLabel()}),
         {kLong, "Parse Error!: Temp1Offset=123"}},
        {"forty different parse errors, each twice",
         // More and longer messages than a parse keeps in place: the later
         // ones are remembered all the same.
         [] {
             std::string out = "[STANDARD.HW000]\r\n";
             for (int pass = 0; pass < 2; ++pass)
                 for (int i = 0; i < 40; ++i)
                     out += "Temp1Offset=" + std::to_string(1000 + i) + std::string(60, '9') + "\r\n";
             return out;
         }(),
         [] {
             std::vector<std::string> messages;
             for (int i = 0; i < 40; ++i)
                 messages.push_back("Parse Error!: Temp1Offset=" + std::to_string(1000 + i) +
                                    std::string(60, '9'));
             return messages;
         }()},
        {"no section fits", Section("[OTHER-BOARD]", {"FAN1Label=Other"}), {kNoSection}},
        {"a NUL inside a line", "FAN1Label=A" + std::string(1, '\0') + "B\r\n" + generic, {kNul}},
        {"a NUL in a comment", "FAN1Label=A;x" + std::string(1, '\0') + "\r\n" + generic, {kNul}},
        {"a NUL in the skipped rest of a long line",
         std::string(300, 'x') + std::string(1, '\0') + "\r\n" + generic, {kLong, kNul}},
        {"NULs everywhere, as in a zeroed file", std::string(200, '\0'), {kNul, kNoSection}},
        {"a UTF-16 text read as 8-bit, as the 8-bit parser sees it",
         [] {
             std::string out;
             for (char c : std::string("[STANDARD.DEFAULT]\r\n")) {
                 out += c;
                 out += '\0';
             }
             return out;
         }(),
         {kNul, kNoSection}},
    };
}

class DatabaseMessages : public ::testing::TestWithParam<MessageCase> {
protected:
    DatabaseMessages() : board_(Profile("W83627THF", "865PE-NEO")) {}
    Board board_;
};

TEST_P(DatabaseMessages, BothParsersShowTheSameMessagesOnce) {
    const MessageCase& c = GetParam();
    MessageRecorder narrowBoxes;
    {
        os::ScopedOs scope(narrowBoxes);
        CEnvParser narrow;
        EXPECT_EQ(narrow.StartText(c.text.data(), static_cast<uint32_t>(c.text.size())), 1);
    }
    MessageRecorder wideBoxes;
    {
        os::ScopedOs scope(wideBoxes);
        const std::u16string text = Widen(c.text);
        CEnvParserW wide;
        EXPECT_EQ(wide.StartText(text.data(), static_cast<uint32_t>(text.size())), 1);
    }
    EXPECT_EQ(narrowBoxes.Lines(), c.messages) << "8-bit";
    EXPECT_EQ(wideBoxes.Lines(), c.messages) << "UTF-16";
}

INSTANTIATE_TEST_SUITE_P(Database, DatabaseMessages, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// A parse's messages are its own: the next parse of the same file shows them
// again.
TEST(DatabaseMessagesOnce, EachParseShowsItsOwnMessages) {
    Board board(Profile("W83627THF", "865PE-NEO"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    const std::string text = Repeat(LongLabel(), 3);
    OpenParser parser;
    parser.StartString(text);
    parser.StartString(text);
    EXPECT_EQ(boxes.Count("The line word is over the limit!"), 2);
}

// A NUL byte in the file on disk is reported, not only in memory.
TEST(DatabaseMessagesOnce, NulInTheFileIsReported) {
    Board board(Profile("W83627THF", "865PE-NEO"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    TempFile file(Section("[865PE-NEO]", {"FAN1Label=A"}) + std::string(1, '\0'));
    CEnvParser parser;
    EXPECT_EQ(parser.Start(file.path.c_str()), 1);
    EXPECT_EQ(boxes.Count("QuarnEnv database holds a NUL character!"), 1);
    EXPECT_STREQ(parser.ReadEnvData()->FanLabel[0], "A") << "the rest of the file still counts";
}

} // namespace

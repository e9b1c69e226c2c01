// The UTF-16 parser: the same format in 16-bit characters, whole-line
// headers, no controllable flags and no CPU list.
#include "EnvParserTestSupport.h"

#include <cstring>

namespace {

using namespace envtest;

// UTF-16 little-endian bytes of a text.
std::string Utf16Bytes(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

struct Utf16Parse {
    Utf16Parse(const std::string& chip, const std::string& model, const std::u16string& text)
        : board(Profile(chip, model)), scope(boxes), file(Utf16Bytes(text)) {
        path = Widen(file.path);
        result = parser.Start(path.c_str());
        record = parser.ReadEnvData();
    }
    Board board;
    MessageRecorder boxes;
    os::ScopedOs scope;
    TempFile file;
    std::u16string path;
    CEnvParserW parser;
    int result = -1;
    const _ENVIRONMENTDATAW_* record = nullptr;
};

TEST(Utf16Parser, ReadsTheSameItemsFromAUtf16File) {
    const std::u16string text =
        Widen(Section("[STANDARD.HW000]",
                      {"HardwareMonitor_FAN_Chip=WinbondW83687THF*", "FAN1Pin=CPUFAN",
                       "FAN1_D4_Tolerance=12%", "Temp2Offset=-7", "VIN1Label=Vcore"})) +
        u"FAN2Label=L\u00FCfter \u65E5\u672C ; note\r\n";
    Utf16Parse p("W83687THF", "OTHER", text);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.record->FanChip, 0x8541u);
    EXPECT_EQ(p.record->FanPin[0], 0x10505u);
    EXPECT_EQ(p.record->FanD4Tolerance[0], 12u);
    EXPECT_EQ(p.record->TempOffset[1], -7);
    EXPECT_EQ(std::u16string(p.record->VinLabel[0]), u"Vcore");
    EXPECT_EQ(std::u16string(p.record->FanLabel[1]), u"L\u00FCfter\u65E5\u672C");
    EXPECT_TRUE(p.boxes.boxes.empty());
}

TEST(Utf16Parser, ModelHeaderIsAWholeLineWithoutCase) {
    const std::string generic = Section("[STANDARD.HW000]", {"FAN1Label=Generic"});
    struct {
        const char* header;
        const char* label;
    } const cases[] = {
        {"[865pe-neo]", "Model"},
        {"[865PE-NEO]", "Model"},
        {"x[865PE-NEO]", "Generic"},
    };
    for (const auto& c : cases) {
        Utf16Parse p("W83627THF", "865PE-NEO",
                     Widen(Section(c.header, {"FAN1Label=Model"}) + generic));
        EXPECT_EQ(std::u16string(p.record->FanLabel[0]), Widen(c.label)) << c.header;
    }
}

TEST(Utf16Parser, ControllableKeyIsUnknownButCounts) {
    Utf16Parse p("W83627THF", "OTHER",
                 Widen(Section("[STANDARD.HW000]", {"FAN1Label=A", "FAN1Controllable=Yes"}, 16)));
    EXPECT_EQ(std::u16string(p.record->FanLabel[0]), u"A");
    EXPECT_TRUE(p.boxes.boxes.empty());
}

TEST(Utf16Parser, ByteOrderMarkAndOddByteAreNoText) {
    Board board(Profile("W83627THF"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    TempFile file(Utf16Bytes(u"\uFEFF" + Widen(Section("[STANDARD.HW000]", {"FAN1Label=Bom"}))) +
                  "X");
    const std::u16string path = Widen(file.path);
    CEnvParserW parser;
    EXPECT_EQ(parser.Start(path.c_str()), 1);
    EXPECT_EQ(std::u16string(parser.ReadEnvData()->FanLabel[0]), u"Bom");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(Utf16Parser, MessagesAreTheSame) {
    Board board(Profile("W83627THF"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    CEnvParserW missing;
    const std::u16string nowhere = Widen(::testing::TempDir() + "missing_QuarnEnvW.ini");
    EXPECT_EQ(missing.Start(nowhere.c_str()), 0);

    std::u16string text =
        Widen(Section("[STANDARD.HW000]", {"Temp1Offset=123", "FAN1_D4_Mode=WinbondManual"}, 15));
    text += u"FAN1Label=" + std::u16string(300, u'\u00E9') + u"\r\n";
    CEnvParserW parser;
    EXPECT_EQ(parser.StartText(text.data(), static_cast<uint32_t>(text.size())), 1);
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[0].text, "Open File failed!");
    EXPECT_EQ(boxes.boxes[1].text, "The line word is over the limit!") << "first pass";
    EXPECT_EQ(boxes.boxes[2].text, "Temp1Offset=123");
    EXPECT_EQ(boxes.boxes[2].caption, "Parse Error!");
    EXPECT_EQ(boxes.boxes[3].text,
              "The fan 1 mode default setting cannot match the hardware monitor chip!");
    EXPECT_EQ(std::u16string(parser.ReadEnvData()->FanLabel[0]), std::u16string(15, u'\u00E9'))
        << "the long line's first 255 characters are its text";
}

} // namespace

namespace {

// The shipped database as UTF-16 gives every board the record the 8-bit
// parser gives it, less the controllable flags.
TEST(Utf16Parser, ShippedDatabaseGivesTheSameRecords) {
    std::string exe = os::Os().ExecutablePath();
    const std::string path = exe.substr(0, exe.find_last_of("/\\") + 1) + "QuarnEnv.ini";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    std::string narrow;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        narrow.append(chunk, n);
    std::fclose(f);
    const std::u16string wide = Widen(narrow);

    for (const char* name : {"default", "w83627hf", "w83697hf", "w83637hf", "w83627thf",
                             "w83687thf", "it8705f", "it8712f"}) {
        std::string error;
        std::unique_ptr<sim::CSimMachine> machine = sim::CSimMachine::Load(name, error);
        ASSERT_NE(machine, nullptr) << error;
        hal::UseMachine(machine.get());
        MessageRecorder boxes;
        os::ScopedOs scope(boxes);
        OpenParser a;
        a.StartString(narrow);
        CEnvParserW w;
        w.StartText(wide.data(), static_cast<uint32_t>(wide.size()));
        const _ENVIRONMENTDATA_& r = *a.ReadEnvData();
        const _ENVIRONMENTDATAW_& q = *w.ReadEnvData();
        EXPECT_EQ(q.FanChip, r.FanChip) << name;
        EXPECT_EQ(q.TempChip, r.TempChip) << name;
        EXPECT_EQ(q.VinChip, r.VinChip) << name;
        EXPECT_EQ(q.FanD4Active, r.FanD4Active) << name;
        for (int i = 0; i < kEnvFanCount; ++i) {
            EXPECT_EQ(std::u16string(q.FanLabel[i]), Widen(r.FanLabel[i])) << name;
            EXPECT_EQ(q.FanPin[i], r.FanPin[i]) << name;
            EXPECT_EQ(q.FanD4Mode[i], r.FanD4Mode[i]) << name;
            EXPECT_EQ(q.FanD4Tolerance[i], r.FanD4Tolerance[i]) << name;
        }
        for (int i = 0; i < kEnvTempCount; ++i) {
            EXPECT_EQ(std::u16string(q.TempLabel[i]), Widen(r.TempLabel[i])) << name;
            EXPECT_EQ(q.TempPin[i], r.TempPin[i]) << name;
            EXPECT_EQ(q.TempOffset[i], r.TempOffset[i]) << name;
        }
        for (int i = 0; i < kEnvVinCount; ++i) {
            EXPECT_EQ(std::u16string(q.VinLabel[i]), Widen(r.VinLabel[i])) << name;
            EXPECT_EQ(q.VinPin[i], r.VinPin[i]) << name;
        }
        EXPECT_TRUE(boxes.boxes.empty()) << name;
        hal::UseMachine(nullptr);
    }
}

} // namespace

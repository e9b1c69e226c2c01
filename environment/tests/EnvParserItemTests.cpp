// Board section items: keys, values, chips, tolerances, offsets, item codes.
#include "EnvParserTestSupport.h"

#include <cstring>
#include <functional>

namespace {

using namespace envtest;

const std::string kThf = "HardwareMonitor_FAN_Chip=WinbondW83627THF";

// Parses one model section made of the given lines on a board with the
// given chip and returns the record.
struct Parsed {
    Parsed(const std::string& chip, std::initializer_list<std::string> lines)
        : board(Profile(chip, "865PE-NEO")), scope(boxes) {
        parser.StartString(Section("[865PE-NEO]", lines));
        record = parser.ReadEnvData();
    }
    Board board;
    MessageRecorder boxes;
    os::ScopedOs scope;
    OpenParser parser;
    const _ENVIRONMENTDATA_* record = nullptr;
};

struct ItemCase {
    const char* name;
    const char* chip; // the board's Super I/O
    std::vector<std::string> lines;
    std::function<uint32_t(const _ENVIRONMENTDATA_&)> field;
    uint32_t expected;
    const char* box; // the one message expected, "" for none
    const char* caption;
};

std::vector<ItemCase> ItemCases() {
    using R = const _ENVIRONMENTDATA_&;
    auto fanPin = [](int i) { return [i](R r) { return r.FanPin[i]; }; };
    auto tol = [](int i) { return [i](R r) { return r.FanD4Tolerance[i]; }; };
    auto offset = [](int i) { return [i](R r) { return static_cast<uint32_t>(r.TempOffset[i]); }; };
    auto mode = [](int i) { return [i](R r) { return r.FanD4Mode[i]; }; };
    auto vin = [](int i) { return [i](R r) { return r.VinPin[i]; }; };
    auto temp = [](int i) { return [i](R r) { return r.TempPin[i]; }; };
    auto active = [](R r) { return r.FanD4Active; };
    auto fanChip = [](R r) { return r.FanChip; };
    auto tempChip = [](R r) { return r.TempChip; };
    auto ctl = [](int i) { return [i](R r) { return r.FanControllable[i]; }; };
    const char* modeBox2 = "The fan 2 mode default setting cannot match the hardware monitor chip!";
    const char* modeBox5 = "The fan 5 mode default setting cannot match the hardware monitor chip!";
    return {
        // Pins follow the chip that the record holds when the line is read.
        {"PinBeforeChipKeyStoresNothing",
         "W83627THF",
         {"FAN1Pin=FAN2", kThf},
         fanPin(0),
         0,
         "",
         ""},
        {"PinAfterChipKey", "W83627THF", {kThf, "FAN1Pin=FAN2"}, fanPin(0), 0x10405, "", ""},
        {"PinOfTheNamedChipNotTheBoards",
         "IT8712F",
         {kThf, "FAN2Pin=FAN3"},
         fanPin(1),
         0x10406,
         "",
         ""},
        {"PinTheChipLacksKeepsField",
         "W83687THF",
         {"HardwareMonitor_FAN_Chip=WinbondW83687THF", "FAN4Pin=CPUFAN", "FAN4Pin=FAN1"},
         fanPin(3),
         0x10505,
         "",
         ""},
        {"AuxFanOnW83687THF",
         "W83687THF",
         {"HardwareMonitor_FAN_Chip=WinbondW83687THF", "FAN5Pin=AUXFAN"},
         fanPin(4),
         0x10506,
         "",
         ""},
        {"KeysAndValuesIgnoreCase",
         "IT8712F",
         {"hardwaremonitor_fan_chip=iteit8712f", "fan1pin=fan3"},
         fanPin(0),
         0x10706,
         "",
         ""},
        {"UnknownPinValueStoresNothing", "W83627THF", {kThf, "FAN1Pin=FAN9"}, fanPin(0), 0, "", ""},
        {"FanSixIsNoKey", "W83627THF", {kThf, "FAN6Pin=FAN1"}, fanPin(4), 0, "", ""},
        {"TempPinByTempChip",
         "W83687THF",
         {"HardwareMonitor_TempChip=WinbondW83687THF", "Temp5Pin=AUXTIN"},
         temp(4),
         0x10503,
         "",
         ""},
        {"TempPinIgnoresFanChip", "W83627HF", {kThf, "Temp1Pin=VTIN1"}, temp(0), 0, "", ""},
        {"TempPinW83627HF",
         "W83627HF",
         {"HardwareMonitor_TempChip=WinbondW83627HF", "Temp2Pin=VTIN3"},
         temp(1),
         0x10103,
         "",
         ""},
        {"VinCpuVcore",
         "W83687THF",
         {"HardwareMonitor_VINChip=WinbondW83687THF", "VIN3Pin=CPUVCORE"},
         vin(2),
         0x1050A,
         "",
         ""},
        {"VinAvccInNinthSlot",
         "W83627THF",
         {"HardwareMonitor_VINChip=WinbondW83627THF", "VIN9Pin=AVCC"},
         vin(8),
         0x1040B,
         "",
         ""},
        {"VinVcoreB",
         "W83627HF",
         {"HardwareMonitor_VINChip=WinbondW83627HF", "VIN1Pin=VCOREB"},
         vin(0),
         0x10108,
         "",
         ""},
        {"VinSevenOnIte",
         "IT8705F",
         {"HardwareMonitor_VINChip=ITEIT8705F", "VIN9Pin=VIN7"},
         vin(8),
         0x1060E,
         "",
         ""},
        {"VinNegativeRail",
         "W83697HF",
         {"HardwareMonitor_VINChip=WinbondW83697HF", "VIN5Pin=N12V"},
         vin(4),
         0x1030A,
         "",
         ""},
        // Chip keys.
        {"ChipByName",
         "IT8712F",
         {"HardwareMonitor_TempChip=WinbondW83637HF"},
         tempChip,
         0x0080,
         "",
         ""},
        {"AutoDetect", "IT8712F", {"HardwareMonitor_FAN_Chip=AutoDetect"}, fanChip, 0x8712, "", ""},
        {"AutoDetectWithoutChip",
         "none",
         {"HardwareMonitor_FAN_Chip=AutoDetect"},
         fanChip,
         0xFFFF,
         "",
         ""},
        {"StarCheckPasses",
         "W83687THF",
         {"HardwareMonitor_FAN_Chip=WinbondW83687THF*"},
         fanChip,
         0x8541,
         "",
         ""},
        {"UnknownChipStoresNothing",
         "W83627THF",
         {kThf, "HardwareMonitor_FAN_Chip=W83627THF"},
         fanChip,
         0x0090,
         "",
         ""},
        // Active level of the fan outputs.
        {"ActiveHighOnWinbond",
         "W83627THF",
         {kThf, "FAN_D4_Active=High"},
         active,
         0xFFFFFFFFu,
         "",
         ""},
        {"ActiveHighOnIT8705F",
         "IT8705F",
         {"HardwareMonitor_FAN_Chip=ITEIT8705F", "FAN_D4_Active=High"},
         active,
         0x1061A,
         "",
         ""},
        {"ActiveLowOnIT8712F",
         "IT8712F",
         {"HardwareMonitor_FAN_Chip=ITEIT8712F", "FAN_D4_Active=low"},
         active,
         0x1071B,
         "",
         ""},
        {"ActiveLowWithoutChip", "IT8712F", {"FAN_D4_Active=Low"}, active, 0xFFFFFFFFu, "", ""},
        {"ActiveDefault",
         "IT8712F",
         {"HardwareMonitor_FAN_Chip=ITEIT8712F", "FAN_D4_Active=High", "FAN_D4_Active=Default"},
         active,
         0,
         "",
         ""},
        // Modes.
        {"ModeThermalCruiseW83637HF",
         "W83637HF",
         {"HardwareMonitor_FAN_Chip=WinbondW83637HF", "FAN2_D4_Mode=WinbondThermalCruise"},
         mode(1),
         0x10210,
         "",
         ""},
        {"ModeSmartGuardianIT8712F",
         "IT8712F",
         {"HardwareMonitor_FAN_Chip=ITEIT8712F", "FAN5_D4_Mode=ITESmartGuardian"},
         mode(4),
         0x10719,
         "",
         ""},
        {"IteModeOnWinbondIsAnError",
         "W83627THF",
         {kThf, "FAN2_D4_Mode=ITEOnOff"},
         mode(1),
         0,
         modeBox2,
         ""},
        {"ModeOnW83627HFIsAnError",
         "W83627HF",
         {"HardwareMonitor_FAN_Chip=WinbondW83627HF", "FAN5_D4_Mode=WinbondManual"},
         mode(4),
         0,
         modeBox5,
         ""},
        {"ModeWithoutChipIsAnError",
         "W83627THF",
         {"FAN2_D4_Mode=WinbondManual"},
         mode(1),
         0,
         modeBox2,
         ""},
        // Tolerances: stored on the cruise-capable Winbond chips only.
        {"ToleranceOnW83627THF", "W83627THF", {kThf, "FAN2_D4_Tolerance=10%"}, tol(1), 10, "", ""},
        {"ToleranceOnW83627HFStoresZero",
         "W83627HF",
         {"HardwareMonitor_FAN_Chip=WinbondW83627HF", "FAN2_D4_Tolerance=10%"},
         tol(1),
         0,
         "",
         ""},
        {"ToleranceHundred", "W83627THF", {kThf, "FAN1_D4_Tolerance=100%"}, tol(0), 100, "", ""},
        {"ToleranceOneDigit",
         "W83687THF",
         {"HardwareMonitor_FAN_Chip=WinbondW83687THF", "FAN5_D4_Tolerance=7%"},
         tol(4),
         7,
         "",
         ""},
        {"Tolerance250IsMalformed",
         "W83627THF",
         {kThf, "FAN2_D4_Tolerance=250%"},
         tol(1),
         0,
         "FAN2_D4_Tolerance=250%",
         "Parse Error!"},
        {"Tolerance1000IsMalformed",
         "W83627THF",
         {kThf, "FAN2_D4_Tolerance=1000%"},
         tol(1),
         0,
         "FAN2_D4_Tolerance=1000%",
         "Parse Error!"},
        {"LonePercentIsMalformed",
         "W83627THF",
         {kThf, "FAN2_D4_Tolerance = %"},
         tol(1),
         0,
         "FAN2_D4_Tolerance=%",
         "Parse Error!"},
        {"ToleranceWithoutPercentIsMalformed",
         "W83627THF",
         {kThf, "FAN2_D4_Tolerance=10"},
         tol(1),
         0,
         "FAN2_D4_Tolerance=10",
         "Parse Error!"},
        {"ToleranceLettersAreMalformed",
         "W83627THF",
         {kThf, "FAN2_D4_Tolerance=1x%"},
         tol(1),
         0,
         "FAN2_D4_Tolerance=1x%",
         "Parse Error!"},
        {"EmptyToleranceIsIgnored",
         "W83627THF",
         {kThf, "FAN2_D4_Tolerance=20%", "FAN2_D4_Tolerance="},
         tol(1),
         20,
         "",
         ""},
        // Offsets.
        {"OffsetNegative",
         "W83627THF",
         {"Temp1Offset=-5"},
         offset(0),
         static_cast<uint32_t>(-5),
         "",
         ""},
        {"OffsetLimits",
         "W83627THF",
         {"Temp5Offset=-99"},
         offset(4),
         static_cast<uint32_t>(-99),
         "",
         ""},
        {"OffsetPositive", "W83627THF", {"Temp2Offset=99"}, offset(1), 99, "", ""},
        {"Offset123IsMalformed",
         "W83627THF",
         {"Temp1Offset=123"},
         offset(0),
         0,
         "Temp1Offset=123",
         "Parse Error!"},
        {"OffsetMinus100IsMalformed",
         "W83627THF",
         {"Temp1Offset=-100"},
         offset(0),
         0,
         "Temp1Offset=-100",
         "Parse Error!"},
        {"OffsetLettersAreMalformed",
         "W83627THF",
         {"Temp1Offset=ab"},
         offset(0),
         0,
         "Temp1Offset=ab",
         "Parse Error!"},
        {"LoneMinusIsMalformed",
         "W83627THF",
         {"Temp1Offset=-"},
         offset(0),
         0,
         "Temp1Offset=-",
         "Parse Error!"},
        // Controllable flags.
        {"ControllableYes", "W83627THF", {"FAN3Controllable=yes"}, ctl(2), 1, "", ""},
        {"ControllableNoAfterYes",
         "W83627THF",
         {"FAN3Controllable=Yes", "FAN3Controllable=No"},
         ctl(2),
         0,
         "",
         ""},
        {"ControllableOtherValueKeeps",
         "W83627THF",
         {"FAN3Controllable=Yes", "FAN3Controllable=Maybe"},
         ctl(2),
         1,
         "",
         ""},
    };
}

class Item : public ::testing::TestWithParam<ItemCase> {};

TEST_P(Item, StoresWhatTheValueStandsFor) {
    const ItemCase& c = GetParam();
    Board board(Profile(c.chip, "865PE-NEO"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    std::string section = "[865PE-NEO]\r\n";
    for (const std::string& l : c.lines)
        section += l + "\r\n";
    section += Padding(16);
    OpenParser parser;
    parser.StartString(section);
    EXPECT_EQ(c.field(*parser.ReadEnvData()), c.expected);
    if (*c.box) {
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.box);
        EXPECT_EQ(boxes.boxes[0].caption, c.caption);
    } else {
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    }
}

INSTANTIATE_TEST_SUITE_P(Database, Item, ::testing::ValuesIn(ItemCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Labels, CleanedCutAndKeptInTheirSlots) {
    Parsed p("W83627THF",
             {"FAN1Label = CPU Fan ; the fan on the heat sink", "FAN5Label=\tLast\tFan",
              "Temp3Label=ABCDEFGHIJKLMNOPQRSTUVWXYZ", "VIN9Label=+12V", "VIN2Label=+3.3V",
              "VIN2Label=", "Temp1Label=;all comment"});
    EXPECT_STREQ(p.record->FanLabel[0], "CPUFan");
    EXPECT_STREQ(p.record->FanLabel[4], "LastFan");
    EXPECT_STREQ(p.record->TempLabel[2], "ABCDEFGHIJKLMNO") << "cut to 15 characters";
    EXPECT_STREQ(p.record->VinLabel[8], "+12V");
    EXPECT_STREQ(p.record->VinLabel[1], "+3.3V") << "an empty value is ignored";
    EXPECT_STREQ(p.record->TempLabel[0], "");
    EXPECT_TRUE(p.boxes.boxes.empty());
}

// A key's number is one digit in its range; anything else in its place,
// the key's own '#' and lower-case letters included, makes no key of it.
TEST(Labels, NumberOfAKeyIsADigitInItsRange) {
    Parsed p("W83627THF", {"FAN#Label=Hash", "FAN0Label=Zero", "FAN6Label=Six", "Temp#Label=T",
                           "vin9label=Nine", "VIN#Pin=VBAT", "fan2LABEL=Two"});
    for (const auto& l : p.record->FanLabel)
        EXPECT_TRUE(std::strcmp(l, "Two") == 0 || l[0] == 0) << l;
    EXPECT_STREQ(p.record->FanLabel[1], "Two");
    for (const auto& l : p.record->TempLabel)
        EXPECT_STREQ(l, "");
    EXPECT_STREQ(p.record->VinLabel[8], "Nine");
    for (uint32_t pin : p.record->VinPin)
        EXPECT_EQ(pin, 0u);
}

TEST(Labels, CommentAndBlankLinesAreNotItems) {
    // Sixteen items with comments and blank lines between them: accepted;
    // fifteen items and as many comment lines: not.
    Board board(Profile("W83627THF", "865PE-NEO"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    std::string text = "[865PE-NEO] ; model\r\n";
    for (int i = 0; i < 15; ++i)
        text += "; note\r\n   \t\r\n\r\nReserved=" + std::to_string(i) + "\r\n";
    text += "FAN1Label=Model\r\n";
    text += Section("[STANDARD.HW000]", {"FAN1Label=Generic"});
    OpenParser a;
    a.StartString(text);
    EXPECT_STREQ(a.ReadEnvData()->FanLabel[0], "Model");

    std::string fewer = text;
    fewer.erase(fewer.find("FAN1Label=Model"), std::strlen("FAN1Label=Model\r\n"));
    OpenParser b;
    b.StartString(fewer);
    EXPECT_STREQ(b.ReadEnvData()->FanLabel[0], "Generic");
}

// The item codes that pass from TranslateEnvItem to SaveTranslated.
TEST(ItemCodes, NumberEveryKeyAndValue) {
    Board board(Profile("W83627THF"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    OpenParser parser;
    parser.StartString("");
    _ENVIRONMENTDATA_ record{};
    struct {
        const char* line;
        int32_t code;
    } const cases[] = {
        {"FAN_D4_Active=High", 16},
        {"FAN_D4_Active=Low", 17},
        {"FAN_D4_Active=Default", 18},
        {"FAN1Pin=AUXFAN", 55},
        {"FAN2Pin=FAN1", 240},
        {"FAN3Pin=SYSFAN", 261},
        {"FAN5Pin=CPUFAN", 294},
        {"FAN1_D4_Mode=ITEOnOff", 67},
        {"FAN5_D4_Mode=ITESmartGuardian", 356},
        {"FAN4_D4_Tolerance=15%", 15 << 16 | 371},
        {"HardwareMonitor_FAN_Chip=AutoDetect", 128},
        {"HardwareMonitor_FAN_Chip=WinbondW83627HF", 129},
        {"HardwareMonitor_TempChip=ITEIT8712F", 151},
        {"HardwareMonitor_VINChip=WinbondW83687THF*", 836},
        {"HardwareMonitor_TempChip=ITEIT8712F*", 822},
        {"Temp1Pin=CPUTIN", 448},
        {"Temp2Pin=AUXTIN", 470},
        {"Temp3Offset=-5", static_cast<int32_t>(0xFFFB0000u | 850)},
        {"Temp5Offset=7", 7 << 16 | 852},
        {"VIN1Pin=VCORE", 640},
        {"VIN9Pin=VIN7", 783},
        {"VIN2Pin=CPUVCORE", 897},
        {"VIN9Pin=AVCC", 872},
        {"VIN1Pin=VCOREB", 880},
        {"FAN1Label=x", 0},
        {"FAN1Controllable=Yes", 0},
        {"Unknown=1", 0},
        {"FAN1Pin=", 0},
        {"Temp1Offset=abc", -1},
        {"FAN1_D4_Tolerance=%", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parser.TranslateEnvItem(&record, c.line), c.code) << c.line;
    EXPECT_STREQ(record.FanLabel[0], "x");
    EXPECT_EQ(record.FanControllable[0], 1u);

    // A failed check is the one result that rejects the section.
    EXPECT_EQ(parser.SaveTranslated(&record, 800), -2) << "board has a W83627THF";
    EXPECT_EQ(parser.SaveTranslated(&record, 803), 0);
    EXPECT_EQ(record.FanChip, 0x0090u);
}

} // namespace

// The CPU core voltage list and the lookup for the running processor.
#include "EnvParserTestSupport.h"

namespace {

using namespace envtest;

const std::string kCpuList = Crlf({
    "[INTELCPUD4COREVOLTAGE]",
    "; voltage, signature = names",
    "1.4750,6D6=Pentium(R) M, Celeron(R)M",
    "1.3000,6d6=Pentium(R)",
    "1.4800,F29=Pentium(R)4",
    "1.8000,0x681=Athlon(tm),,Duron(tm)",
    "1.7000 , 695 = Celeron(R)",
    "no comma here",
    "1.5000,F41",
    "[OTHER]",
    "1.6000,F27=Pentium(R)",
});

struct CpuCase {
    const char* name;
    const char* vendor;
    uint32_t signature; // leaf 1 EAX
    const char* brand;
    double volts;
};

class CpuVoltage : public ::testing::TestWithParam<CpuCase> {};

TEST_P(CpuVoltage, FirstLineWithSignatureAndNameWins) {
    const CpuCase& c = GetParam();
    Board board(Profile("W83627THF"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    FakeCpu cpu(c.vendor, c.signature, c.brand);
    ScopedCpuid cpuid(cpu);
    OpenParser parser;
    parser.StartString(kCpuList);
    EXPECT_DOUBLE_EQ(parser.GetCpuD4VoltageByIni(), c.volts);
}

INSTANTIATE_TEST_SUITE_P(
    Database, CpuVoltage,
    ::testing::Values(
        CpuCase{"SecondNameMatches", "GenuineIntel", 0x000006D6, "Intel(R) Celeron(R)M processor",
                1.475},
        CpuCase{"SpaceInBrandMatchesNeither", "GenuineIntel", 0x000006D6,
                "Intel(R) Celeron(R) M processor", -1.0},
        CpuCase{"LaterLineForOtherName", "GenuineIntel", 0x000006D6,
                "Intel(R) Pentium(R) M processor 1.60GHz", 1.3},
        CpuCase{"OnlyLow16BitsOfSignature", "GenuineIntel", 0x000F06D6, "  Intel(R) Celeron(R)M",
                1.475},
        CpuCase{"WrongSignature", "GenuineIntel", 0x000006D8, "Intel(R) Celeron(R)M", -1.0},
        CpuCase{"UnacceptedVoltageTextGivesZero", "GenuineIntel", 0x00000F29,
                "Intel(R) Pentium(R)4 CPU", 0.0},
        CpuCase{"HexPrefixAndEmptyNameSkipped", "AuthenticAMD", 0x00000681,
                "AMD Duron(tm) Processor", 1.8},
        CpuCase{"SpacesAroundFieldsRemoved", "GenuineIntel", 0x00000695, "Intel(R) Celeron(R) CPU",
                1.7},
        CpuCase{"SectionEndsAtNextHeader", "GenuineIntel", 0x00000F27, "Intel(R) Pentium(R) 4",
                -1.0},
        CpuCase{"CyrixNeverMatches", "CyrixInstead", 0x000006D6, "Intel(R) Celeron(R)M", -1.0},
        CpuCase{"CentaurNeverMatches", "CentaurHauls", 0x000006D6, "Intel(R) Celeron(R)M", -1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CpuList, KeepsAtMost32LinesAnd32NamesOfAtMost31Characters) {
    Board board(Profile("W83627THF"));
    MessageRecorder boxes;
    os::ScopedOs scope(boxes);
    std::string text = "[IntelCpuD4CoreVoltage]\r\n";
    std::string names;
    for (int i = 0; i < 40; ++i)
        names += (i ? "," : "") + std::string("N") + std::to_string(i);
    text += "1.3000,1=" + names + "," + std::string(60, 'L') + "\r\n";
    for (int i = 2; i < 50; ++i)
        text += "1.3250," + std::to_string(i) + "=x\r\n";
    OpenParser parser;
    parser.StartString(text);
    ASSERT_EQ(parser.CpuItemCount, 32u);
    const _CPUVOLTAGEITEM_* first = parser.CpuItems[0];
    EXPECT_DOUBLE_EQ(first->Voltage, 1.3);
    EXPECT_EQ(first->Signature, 1);
    EXPECT_STREQ(first->Names[0], "N0");
    EXPECT_STREQ(first->Names[31], "N31");
    EXPECT_EQ(parser.CpuItems[31]->Signature, 0x32) << "the 32nd line, signature 32 in hex";
    EXPECT_EQ(parser.CpuItems[1]->Signature, 2);

    OpenParser longName;
    longName.StartString("[INTELCPUD4COREVOLTAGE]\r\n1.3000,1=" + std::string(60, 'L') + "\r\n");
    ASSERT_EQ(longName.CpuItemCount, 1u);
    EXPECT_EQ(std::string(longName.CpuItems[0]->Names[0]), std::string(31, 'L'));
}

} // namespace

#include "hwaccess/HalState.h"
#include "os/Os.h"
#include "platform/CCpu.h"
#include "platform/Cpuid.h"
#include "sim/SimCpu.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <cpuid.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

uint32_t Pack(const char* four) {
    uint32_t v;
    std::memcpy(&v, four, 4);
    return v;
}

// A processor of the test's choosing: leaves not set cannot be asked.
class FakeCpuid : public ICpuidSource {
public:
    bool Query(uint32_t leaf, CpuidRegs& out) override {
        auto it = leaves.find(leaf);
        if (it == leaves.end()) return false;
        out = it->second;
        return true;
    }
    void Vendor(const char* text) {
        leaves[0] = CpuidRegs{1, Pack(text), Pack(text + 8), Pack(text + 4)};
    }
    void Signature(uint32_t eax, uint32_t ebx) { leaves[1] = CpuidRegs{eax, ebx, 0, 0}; }
    void Brand(const std::string& text) {
        char b[48] = {};
        std::memcpy(b, text.data(), text.size() < 48 ? text.size() : 48);
        for (uint32_t i = 0; i < 3; ++i)
            leaves[0x80000002u + i] = CpuidRegs{Pack(b + 16 * i), Pack(b + 16 * i + 4),
                                                Pack(b + 16 * i + 8), Pack(b + 16 * i + 12)};
    }
    std::map<uint32_t, CpuidRegs> leaves;
};

struct TypeCase {
    const char* vendor;
    uint32_t eax;
    uint32_t ebx;
    uint32_t type;
    const char* vendorName;
    const char* typeName;
    const char* codeName;
};

std::ostream& operator<<(std::ostream& os, const TypeCase& c) {
    return os << c.vendor << " eax=" << std::hex << c.eax << " ebx=" << c.ebx;
}

class CpuTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(CpuTypeTest, TypeCodeAndTableTexts) {
    const TypeCase& c = GetParam();
    FakeCpuid fake;
    fake.Vendor(c.vendor);
    fake.Signature(c.eax, c.ebx);
    ScopedCpuid scoped(fake);
    CCpu cpu;
    EXPECT_EQ(cpu.GetType(), c.type);
    EXPECT_EQ(cpu.CpuId(), c.eax);
    char v[32], t[32], n[32];
    std::memset(n, 'x', sizeof n);
    EXPECT_EQ(cpu.GetCpuVendorStr(v, sizeof v), 1);
    EXPECT_STREQ(v, c.vendorName);
    EXPECT_EQ(cpu.GetCpuTypeStr(t, sizeof t), 1);
    EXPECT_STREQ(t, c.typeName);
    EXPECT_EQ(cpu.GetCpuCodeName(n, sizeof n), c.codeName[0] ? 1 : 0);
    EXPECT_STREQ(n, c.codeName);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CpuTypeTest,
    ::testing::Values(
        // Intel
        TypeCase{"GenuineIntel", 0x0F24, 0x00010808, 0x30210, "Intel", "Pentium 4", "Northwood"},
        TypeCase{"GenuineIntel", 0x0683, 2, 0x3020D, "Intel", "Pentium III", ""},
        TypeCase{"GenuineIntel", 0x0683, 3, 0xFFFFFFFF, "", "", ""},
        TypeCase{"GenuineIntel", 0x0681, 0, 0x3020C, "Intel", "Celeron", ""},
        TypeCase{"GenuineIntel", 0x06B1, 3, 0x3020C, "Intel", "Celeron", ""},
        TypeCase{"GenuineIntel", 0x06B1, 4, 0x3020E, "Intel", "Pentium III", "Tualatin"},
        TypeCase{"GenuineIntel", 0x06B1, 5, 0x302FF, "Intel", "Unknown Type", ""},
        TypeCase{"GenuineIntel", 0x06D6, 0, 0xFFFFFFFF, "", "", ""},
        TypeCase{"GenuineIntel", 0x0652, 0, 0x3020B, "Intel", "Pentium-II", ""},
        TypeCase{"GenuineIntel", 0x0619, 0, 0x3020A, "Intel", "Pentuim Pro", ""},
        TypeCase{"GenuineIntel", 0x0543, 0, 0x30209, "Intel", "Pentium with MMX", ""},
        TypeCase{"GenuineIntel", 0x0525, 0, 0x30208, "Intel", "Pentuim", ""},
        TypeCase{"GenuineIntel", 0x0480, 0, 0x30207, "Intel", "", ""},
        TypeCase{"GenuineIntel", 0x0F12, 0, 0x3020F, "Intel", "Pentium 4", "Willamette"},
        TypeCase{"GenuineIntel", 0x0F13, 0, 0x30211, "Intel(R)", "Celeron", ""},
        TypeCase{"GenuineIntel", 0x0F33, 0, 0x30212, "Intel(R)", "Pentium 4 Exterme", "Prescott"},
        TypeCase{"GenuineIntel", 0x0F41, 0, 0x302FF, "Intel", "Unknown Type", ""},
        TypeCase{"GenuineIntel", 0x0300, 0, 0x302FF, "Intel", "Unknown Type", ""},
        // AMD
        TypeCase{"AuthenticAMD", 0x0480, 0, 0x30101, "AMD", "486", ""},
        TypeCase{"AuthenticAMD", 0x0580, 0, 0x30104, "AMD", "K6-2", ""},
        TypeCase{"AuthenticAMD", 0x0590, 0, 0x30105, "", "", ""},
        TypeCase{"AuthenticAMD", 0x0642, 0, 0x30107, "AMD", "Athlon", "Thunderbird"},
        TypeCase{"AuthenticAMD", 0x0681, 0, 0x30109, "AMD", "Athlon XP", "Palomino"},
        TypeCase{"AuthenticAMD", 0x0670, 0, 0x3010A, "AMD", "Duron", "Morgan"},
        TypeCase{"AuthenticAMD", 0x06A0, 0, 0x3010B, "AMD", "Athlon XP", "Barton"},
        TypeCase{"AuthenticAMD", 0x06B0, 0, 0xFFFFFFFF, "", "", ""},
        TypeCase{"AuthenticAMD", 0x0F48, 0, 0x3010C, "AMD", "Athlon 64", "ClawHammer"},
        TypeCase{"AuthenticAMD", 0x0F51, 0, 0x3010D, "AMD", "Opteron", ""},
        TypeCase{"AuthenticAMD", 0x0B00, 0, 0x301FF, "AMD", "Unknown Type", ""},
        // VIA
        TypeCase{"CyrixInstead", 0x0662, 0, 0x30301, "VIA", "Cyrix III", "Samuel 1"},
        TypeCase{"CyrixInstead", 0x0670, 0, 0x30302, "VIA", "Cyrix III", "Samuel 2"},
        TypeCase{"CyrixInstead", 0x0520, 0, 0xFFFFFFFF, "", "", ""},
        TypeCase{"CentaurHauls", 0x0670, 0, 0xFFFFFFFF, "", "", ""},
        TypeCase{"GenuineTMx86", 0x0F24, 0, 0xFFFFFFFF, "", "", ""}));

struct VendorCase {
    const char* text;
    uint32_t code;
};

TEST(CpuVendor, CodesAndInternalText) {
    const VendorCase cases[] = {{"AuthenticAMD", 0x30001},
                                {"GenuineIntel", 0x30002},
                                {"CyrixInstead", 0x30003},
                                {"CentaurHauls", 0x30004},
                                {"GenuineIntex", 0xFFFFFFFF}};
    for (const VendorCase& c : cases) {
        SCOPED_TRACE(c.text);
        FakeCpuid fake;
        fake.Vendor(c.text);
        ScopedCpuid scoped(fake);
        CCpu cpu;
        EXPECT_EQ(cpu.GetCpuBrand(), c.code);
        char buf[13];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(cpu.GetCpuInternalStr(buf, 12), 0);
        if (c.code == 0xFFFFFFFF) {
            EXPECT_EQ(cpu.GetCpuInternalStr(buf, 13), 0);
        } else {
            ASSERT_EQ(cpu.GetCpuInternalStr(buf, 13), 1);
            EXPECT_STREQ(buf, c.text);
        }
    }
}

TEST(CpuVendor, FixedAtConstruction) {
    FakeCpuid fake;
    fake.Vendor("GenuineIntel");
    fake.Signature(0x0F24, 0);
    ScopedCpuid scoped(fake);
    CCpu cpu;
    fake.Vendor("AuthenticAMD");
    EXPECT_EQ(cpu.GetCpuBrand(), 0x30001u); // asks afresh
    EXPECT_EQ(cpu.GetType(), 0x30210u);     // still typed as the Intel it was built as
}

TEST(CpuVendor, TextsAreCopiedOnlyWhenTheyFit) {
    FakeCpuid fake;
    fake.Vendor("GenuineIntel");
    fake.Signature(0x0F24, 0);
    ScopedCpuid scoped(fake);
    CCpu cpu;
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(cpu.GetCpuCodeName(buf, 9), 0); // "Northwood" needs 10
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(cpu.GetCpuCodeName(buf, 10), 1);
    EXPECT_STREQ(buf, "Northwood");
    EXPECT_EQ(cpu.GetCpuTypeStr(buf, 9), 0);
    EXPECT_EQ(cpu.GetCpuVendorStr(nullptr, 16), 0);
    EXPECT_EQ(cpu.GetCpuVendorStr(buf, -1), 0);
}

// ---- Brand text ----------------------------------------------------------

class CpuBrandTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_.Vendor("GenuineIntel");
        fake_.Signature(0x0F24, 0x00010808); // CLFLUSH size 8: a brand text exists
        fake_.Brand("              Intel(R) Pentium(R) 4 CPU 2.40GHz");
    }
    FakeCpuid fake_;
};

TEST_F(CpuBrandTest, LeadingSpacesAreSkipped) {
    ScopedCpuid scoped(fake_);
    CCpu cpu;
    char buf[49];
    ASSERT_EQ(cpu.GetCpuBrandName(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "Intel(R) Pentium(R) 4 CPU 2.40GHz");
    ASSERT_EQ(CCpu::GetCpuBrandNameIntel(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "Intel(R) Pentium(R) 4 CPU 2.40GHz");
    ASSERT_EQ(cpu.GetCpuString(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "Intel(R) Pentium(R) 4 CPU 2.40GHz");
}

TEST_F(CpuBrandTest, FullFortyEightCharactersAndShortBuffers) {
    const std::string full = "AMD Athlon(tm) 64 Processor 3200+ with 48 chars";
    ASSERT_EQ(full.size(), 47u);
    fake_.Brand(full + "!");
    fake_.Vendor("AuthenticAMD");
    ScopedCpuid scoped(fake_);
    CCpu cpu;
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(cpu.GetCpuBrandName(buf, 48), 0); // 48 characters and the NUL need 49
    EXPECT_EQ(buf[0], 'x');
    ASSERT_EQ(cpu.GetCpuBrandName(buf, 49), 1);
    EXPECT_EQ(std::string(buf), full + "!");
}

TEST_F(CpuBrandTest, SizeZeroOnlyAsks) {
    ScopedCpuid scoped(fake_);
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(CCpu::GetCpuBrandNameIntel(buf, 0), 1);
    EXPECT_EQ(buf[0], 'x');
}

TEST_F(CpuBrandTest, NoBrandTextFallsBackToVendorAndType) {
    fake_.Signature(0x0683, 2); // a Pentium III: low half of EBX below 8
    ScopedCpuid scoped(fake_);
    CCpu cpu;
    char buf[49];
    EXPECT_EQ(cpu.GetCpuBrandName(buf, sizeof buf), 0);
    ASSERT_EQ(cpu.GetCpuString(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "Intel Pentium III");
    EXPECT_EQ(cpu.GetCpuString(buf, 17), 0); // needs 18
}

TEST_F(CpuBrandTest, MissingExtendedLeavesGiveNoText) {
    fake_.leaves.erase(0x80000003u);
    ScopedCpuid scoped(fake_);
    char buf[49];
    EXPECT_EQ(CCpu::GetCpuBrandNameIntel(buf, sizeof buf), 0);
}

TEST_F(CpuBrandTest, CyrixAndCentaurHaveNone) {
    for (const char* v : {"CyrixInstead", "CentaurHauls", "GenuineTMx86"}) {
        fake_.Vendor(v);
        ScopedCpuid scoped(fake_);
        CCpu cpu;
        char buf[49];
        EXPECT_EQ(cpu.GetCpuBrandName(buf, sizeof buf), 0) << v;
    }
}

TEST(CpuHyperThreading, IntelWithMoreThanOneLogicalProcessor) {
    struct Case {
        const char* vendor;
        uint32_t ebx;
        int expected;
    } cases[] = {{"GenuineIntel", 0x00020808, 1},
                 {"GenuineIntel", 0x00010808, 0},
                 {"GenuineIntel", 0x00000808, 0},
                 {"GenuineIntel", 0x10FF0808, 1},
                 {"AuthenticAMD", 0x00020808, 0}};
    for (const Case& c : cases) {
        FakeCpuid fake;
        fake.Vendor(c.vendor);
        fake.Signature(0x0F29, c.ebx);
        ScopedCpuid scoped(fake);
        CCpu cpu;
        EXPECT_EQ(cpu.IsHyperThreadingCPU(), c.expected) << c.vendor << " " << std::hex << c.ebx;
    }
}

TEST(CpuHost, ReportsThisMachineSensibly) {
    CCpu cpu;
    EXPECT_NE(cpu.GetCpuBrand(), 0u);
    char text[64] = {};
    // Every x86 processor of this century carries a brand text.
    if (cpu.GetCpuBrand() == kCpuVendorIntel || cpu.GetCpuBrand() == kCpuVendorAmd) {
        ASSERT_EQ(cpu.GetCpuString(text, sizeof text), 1);
        EXPECT_GT(std::strlen(text), 4u);
        EXPECT_NE(text[0], ' ');
    }
    EXPECT_EQ(cpu.GetD4Voltage(), -1.0);
}

// ---- A simulated board with a processor of its own -----------------------

const char* const kP4Board = "chip = none\n"
                             "cpu.vendor = GenuineIntel\n"
                             "cpu.signature = 0x0F29\n"
                             "cpu.leaf1_ebx = 0x00020809\n"
                             "cpu.brand = \"              Intel(R) Pentium(R) 4 CPU 2.40GHz\"\n"
                             "cpu.leaf.0x00000002 = 0x665B5001 0 0 0x007B7040\n"
                             "cpu.mhz = 2400\n";

TEST(CpuBoard, ProfileProcessorAnswersCpuid) {
    auto machine = sim::CSimMachine::FromText(kP4Board, "p4.board");
    ASSERT_NE(machine->Cpu(), nullptr);
    hal::UseMachine(machine.get());
    CCpu cpu;
    EXPECT_EQ(cpu.GetCpuBrand(), kCpuVendorIntel);
    EXPECT_EQ(cpu.GetType(), 0x30210u);
    EXPECT_EQ(cpu.IsHyperThreadingCPU(), 1);
    char buf[49];
    ASSERT_EQ(cpu.GetCpuString(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "Intel(R) Pentium(R) 4 CPU 2.40GHz");
    CpuidRegs r{};
    ASSERT_TRUE(Cpuid().Query(0, r));
    EXPECT_EQ(r.eax, 2u); // the highest basic leaf the board gives
    ASSERT_TRUE(Cpuid().Query(2, r));
    EXPECT_EQ(r.eax, 0x665B5001u);
    EXPECT_FALSE(Cpuid().Query(4, r));

    // A test's own source still comes first.
    FakeCpuid fake;
    fake.Vendor("AuthenticAMD");
    {
        ScopedCpuid scoped(fake);
        EXPECT_EQ(cpu.GetCpuBrand(), kCpuVendorAmd);
    }
    hal::UseMachine(nullptr);
}

TEST(CpuBoard, BoardWithoutProcessorRunsOnTheHost) {
    // The process's own board may carry a processor: ask the host directly.
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    const uint32_t hostEax = a;
    auto machine = sim::CSimMachine::FromText("chip = none\n", "plain.board");
    EXPECT_EQ(machine->Cpu(), nullptr);
    hal::UseMachine(machine.get());
    CCpu cpu;
    EXPECT_EQ(cpu.CpuId(), hostEax);
    hal::UseMachine(nullptr);
}

TEST(CpuBoard, CounterRunsAtTheBoardClock) {
    auto machine = sim::CSimMachine::FromText(kP4Board, "p4.board");
    hal::UseMachine(machine.get());
    const double mhz = CCpu::GetCpuSpeedEx();
    hal::UseMachine(nullptr);
    EXPECT_NEAR(mhz, 2400.0, 2400.0 * 0.02);
}

TEST(CpuBoard, BadProcessorKeysNameTheLine) {
    struct Case {
        const char* profile;
        const char* message;
    } cases[] = {
        {"chip = none\ncpu.vendor = Intel\n", "p.board:2: cpu.vendor"},
        {"chip = none\ncpu.leaf.0x1 = 1 2 3\n", "p.board:2: cpu.leaf.0x1"},
        {"chip = none\ncpu.leaf.0x1 = 1 2 3 4 5\n", "p.board:2: cpu.leaf.0x1"},
        {"chip = none\ncpu.leaf.one = 1 2 3 4\n", "p.board:2: cpu.leaf.one"},
        {"chip = none\ncpu.mhz = fast\n", "p.board:2: cpu.mhz"},
        {"chip = none\n\ncpu.clock = 2400\n", "p.board:3: unknown key \"cpu.clock\""},
        {"chip = none\ncpu.brand = 0123456789012345678901234567890123456789012345678\n",
         "p.board:2: cpu.brand"},
    };
    for (const Case& c : cases) {
        std::string error;
        try {
            sim::CSimMachine::FromText(c.profile, "p.board");
        } catch (const sim::ProfileError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.message), std::string::npos) << c.profile << " -> " << error;
    }
}

} // namespace

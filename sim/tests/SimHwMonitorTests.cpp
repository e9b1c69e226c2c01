#include "sim/tests/HwTestBoard.h"

#include "sim/BoardProfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using hwtest::Board;

std::unique_ptr<Board> Builtin(const std::string& name) {
    const sim::BuiltinBoard* b = sim::FindBuiltinBoard(name);
    if (!b) return nullptr;
    return std::make_unique<Board>(b->text);
}

// Fan speed as the chip's formula gives it from the count and the divisor
// bits the board's registers hold.
double Rpm(Board& b, int fan) {
    unsigned div;
    uint8_t count;
    if (b.banked()) {
        static const uint8_t reg[3] = {0x47, 0x47, 0x4B};
        static const uint8_t shift[3] = {4, 6, 6};
        const unsigned n =
            ((b.Read(reg[fan]) >> shift[fan]) & 3) | (((b.Read(0x5D) >> (5 + fan)) & 1) << 2);
        div = 1u << n;
        count = b.Read(static_cast<uint8_t>(0x28 + fan));
    } else {
        const uint8_t r = b.Read(0x0B);
        div = fan == 0 ? 1u << (r & 7) : fan == 1 ? 1u << ((r >> 3) & 7) : (r & 0x40 ? 8 : 2);
        count = b.Read(static_cast<uint8_t>(0x0D + fan));
    }
    if (count == 0xFF) return -1;
    return 1350000.0 / (count * div);
}

double WinbondTemp(Board& b, int channel) {
    if (channel == 0) return static_cast<int8_t>(b.Read(0x27));
    const uint8_t bank = static_cast<uint8_t>(channel);
    return static_cast<int8_t>(b.Read(0x50, bank)) + ((b.Read(0x51, bank) & 0x80) ? 0.5 : 0);
}

double Temp(Board& b, int channel) {
    return b.banked() ? WinbondTemp(b, channel)
                      : static_cast<int8_t>(b.Read(static_cast<uint8_t>(0x29 + channel)));
}

// --- Every built-in board reads as its profile describes -----------------------

struct BoardCase {
    const char* name;
    double rpm[3]; // -1: no fan
    double temp[3];
    int temps;
};

TEST(SimHwBoards, FansAndTemperaturesReadAsTheBoardDescribes) {
    const BoardCase cases[] = {
        {"default", {2600, 3500, 2000}, {33, 45, 38}, 3},
        {"w83627hf", {4200, 2400, 1900}, {31, 47, 36}, 3},
        {"w83627thf", {2300, 3200, 1800}, {30, 43, 35}, 3},
        {"w83637hf", {2700, 4600, 2200}, {34, 48, 40}, 3},
        {"w83687thf", {2500, 3900, 2000}, {35, 50, 41}, 3},
        {"w83697hf", {2400, 5200, -1}, {32, 52, 0}, 2},
        {"it8705f", {3600, 2500, 2000}, {46, 34, 39}, 3},
        {"it8712f", {4000, 2700, 2300}, {44, 33, 37}, 3},
    };
    EXPECT_EQ(sim::BuiltinBoards().size(), std::size(cases));
    for (const BoardCase& c : cases) {
        auto b = Builtin(c.name);
        ASSERT_NE(b, nullptr) << c.name;
        for (int f = 0; f < 3; ++f) {
            if (c.rpm[f] < 0)
                EXPECT_EQ(Rpm(*b, f), -1) << c.name << " fan " << f + 1;
            else
                EXPECT_NEAR(Rpm(*b, f), c.rpm[f], c.rpm[f] * 0.03) << c.name << " fan " << f + 1;
        }
        for (int t = 0; t < c.temps; ++t)
            EXPECT_NEAR(Temp(*b, t), c.temp[t], 1.0) << c.name << " temperature " << t + 1;
    }
}

TEST(SimHwBoards, TwoLineProfileIsAWholeBoard) {
    for (const char* chip :
         {"W83627HF", "W83697HF", "W83637HF", "W83627THF", "W83687THF", "IT8705F", "IT8712F"}) {
        Board b(std::string("chip = ") + chip + "\nbios = X R1 01/01/2004\n");
        for (int f = 0; f < 3; ++f) {
            const double rpm = Rpm(b, f);
            EXPECT_GT(rpm, 1500) << chip << " fan " << f + 1;
            EXPECT_LT(rpm, 4000) << chip << " fan " << f + 1;
        }
        for (int t = 0; t < (std::string(chip) == "W83697HF" ? 2 : 3); ++t) {
            EXPECT_GT(Temp(b, t), 25) << chip;
            EXPECT_LT(Temp(b, t), 55) << chip;
        }
    }
}

struct VoltCase {
    uint8_t reg;
    uint8_t bank;
    double lsb;
    double offset;
    double volts;
};

TEST(SimHwVoltages, DefaultBoardSuppliesThroughTheChipScaling) {
    auto b = Builtin("default");
    // Vcore in VRM mode (bit 0 of 0x18 set at power-on).
    EXPECT_NEAR(b->Read(0x20) * 0.00488 + 0.69, 1.50, 0.012);
    const VoltCase cases[] = {
        {0x22, 0, 0.016, 0, 3.30},
        {0x23, 0, 0.02689075630252101, 0, 5.02},
        {0x24, 0, 0.060836501901140684, 0, 12.10},
        {0x25, 0, 0.016 * 5.142857142857143, -2.9000000000000004 * 5.142857142857143, -12.05},
        {0x26, 0, 0.016 * 3.1428571428571423, -2.4545454545454546 * 3.1428571428571423, -5.03},
        {0x50, 5, 0.02666666666666667, 0, 5.00},
        {0x51, 5, 0.016, 0, 3.10},
    };
    for (const VoltCase& c : cases)
        EXPECT_NEAR(b->Read(c.reg, c.bank) * c.lsb + c.offset, c.volts, 1.6 * c.lsb)
            << "register " << std::hex << int(c.reg);
}

TEST(SimHwVoltages, CoreVoltageScaleFollowsBitZeroOf18) {
    Board b("chip = W83627THF\nin0 = 1.75\nnoise.volt = 0\n");
    EXPECT_EQ(b.Read(0x20), 217); // (1.75 - 0.69) / 0.00488
    b.Write(0x18, b.Read(0x18) & 0xFE);
    EXPECT_EQ(b.Read(0x20), 109); // 1.75 / 0.016, at once
    // A core voltage beyond the VRM range saturates the register.
    Board high("chip = W83687THF\nin0 = 2.0\n");
    EXPECT_EQ(high.Read(0x20), 0xFF);
}

TEST(SimHwVoltages, IteInputsAndNoiseStaysSmall) {
    Board b("chip = IT8712F\nin6 = -12\nin4 = 12\n");
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 50; ++i) {
        b.Run(20);
        const double v = b.Read(0x24) * 0.064;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_NEAR((lo + hi) / 2, 12.0, 0.07);
    EXPECT_LE(hi - lo, 3 * 0.064);
    EXPECT_NEAR(b.Read(0x26) * 0.016 - 12.428527347064723, -12.0, 0.02);
}

// --- Fans ------------------------------------------------------------------------

TEST(SimHwFans, StallAndStartDutiesAndTheLag) {
    Board b("chip = W83627HF\nfan1.rpm = 3000\nfan1.stall = 0.2\nfan1.start = 0.4\n"
            "fan1.lag_ms = 400\nnoise.rpm = 0\n");
    b.Write(0x5A, 0x40); // 25 %: above stall, the turning fan slows down
    b.Run(5000);
    EXPECT_NEAR(b.hm->FanRpm(0), 3000 * 0x40 / 255.0, 5);
    b.Write(0x5A, 0x20); // 12.5 %: below stall, it stops
    b.Run(5000);
    EXPECT_EQ(b.hm->FanRpm(0), 0);
    EXPECT_EQ(b.Read(0x28), 0xFF);
    b.Write(0x5A, 0x50); // 31 %: would keep a turning fan going, cannot start it
    b.Run(5000);
    EXPECT_EQ(b.Read(0x28), 0xFF);
    b.Write(0x5A, 0xFF); // start: first-order lag towards 3000 rpm
    b.Run(400);
    EXPECT_NEAR(b.hm->FanRpm(0), 3000 * (1 - std::exp(-1.0)), 30);
    b.Run(3000);
    EXPECT_NEAR(b.hm->FanRpm(0), 3000, 5);
}

TEST(SimHwFans, CountFollowsTheDivisorBits) {
    Board b("chip = W83627HF\nfan1.rpm = 3000\nnoise.rpm = 0\n");
    struct Case {
        uint8_t field; // n & 3 in 0x47 bits 4-5
        bool high;     // bit 2 of n in 0x5D bit 5
        uint8_t count;
    };
    const Case cases[] = {
        {1, false, 225}, // divisor 2
        {2, false, 113}, // 4
        {3, false, 56},  // 8
        {0, true, 28},   // 16
        {0, false, 0xFF} // 1: 450 counts saturate
    };
    for (const Case& c : cases) {
        b.Write(0x47, static_cast<uint8_t>((b.Read(0x47) & 0xCF) | c.field << 4));
        b.Write(0x5D, static_cast<uint8_t>((b.Read(0x5D) & ~0x20) | (c.high ? 0x20 : 0)));
        EXPECT_EQ(b.Read(0x28), c.count) << "field " << int(c.field) << " high " << c.high;
    }
    Board ite("chip = IT8705F\nfan3.rpm = 2000\nnoise.rpm = 0\n");
    ite.Write(0x0B, ite.Read(0x0B) & ~0x40); // fan 3: divisor 2
    EXPECT_EQ(ite.Read(0x0F), 0xFF);         // 337 counts saturate
    ite.Write(0x0B, ite.Read(0x0B) | 0x40);  // divisor 8
    EXPECT_EQ(ite.Read(0x0F), 84);
}

TEST(SimHwFans, OutputResolutionAndTypePerChip) {
    struct Case {
        const char* chip;
        uint8_t reg;
        uint8_t type; // bit written into the type register (0x04 bit 0)
        uint8_t value;
        double drive;
    };
    const Case cases[] = {
        {"W83627HF", 0x5A, 0, 0x80, 0x80 / 255.0},  {"W83697HF", 0x01, 0, 0x80, 0x80 / 255.0},
        {"W83627THF", 0x01, 0, 0x8F, 8 / 15.0}, // bits 3-0 reserved
        {"W83627THF", 0x01, 1, 0x8F, 8 / 15.0}, // DC: bits 7-4
        {"W83637HF", 0x01, 0, 0x8F, 0x8F / 255.0},  {"W83637HF", 0x01, 1, 0x8F, 8 / 15.0},
        {"W83687THF", 0x01, 0, 0x40, 0x40 / 255.0},
    };
    for (const Case& c : cases) {
        Board b(std::string("chip = ") + c.chip + "\n");
        if (c.type) b.Write(0x04, b.Read(0x04) | 0x01);
        b.Write(c.reg, c.value);
        b.Run(100);
        EXPECT_NEAR(b.hm->FanDrive(0), c.drive, 1e-9) << c.chip << " type " << int(c.type);
    }
}

TEST(SimHwFans, IteSwitchedSoftwareAndPolarity) {
    Board b("chip = IT8712F\nfan2.rpm = 2700\nnoise.rpm = 0\n");
    b.Write(0x14, b.Read(0x14) & ~0x02); // fan 2 switched off
    b.Run(5000);
    EXPECT_EQ(b.Read(0x0E), 0xFF);
    b.Write(0x13, b.Read(0x13) | 0x22); // mode bit: duty from 0x16
    b.Write(0x16, 0x40);
    b.Run(5000);
    EXPECT_NEAR(b.hm->FanRpm(1), 2700 * 64 / 127.0, 3);
    b.Write(0x14, b.Read(0x14) & 0x7F); // polarity against the board's drivers
    b.Run(5000);
    EXPECT_NEAR(b.hm->FanRpm(1), 2700 * (1 - 64 / 127.0), 3);
}

// --- Automatic modes -------------------------------------------------------------

TEST(SimHwAutomatic, ThermalCruiseHoldsTheTarget) {
    Board b("chip = W83627THF\ntemp2.c = 45\ntemp2.rise = 25\ntemp2.lag_s = 5\n");
    b.Write(0x06, 50);                                                // fan 2 target 50 C
    b.Write(0x07, static_cast<uint8_t>(0x20 | 0x05));                 // tolerance 2 C
    b.Write(0x04, static_cast<uint8_t>(b.Read(0x04) & ~0x30) | 0x10); // thermal cruise
    b.Run(120000);
    const double t = WinbondTemp(b, 1);
    EXPECT_GE(t, 47);
    EXPECT_LE(t, 53);
    // The chip turned the fan down from full and shows its duty.
    EXPECT_LT(b.hm->FanRpm(1), 3000);
    EXPECT_GT(b.hm->FanRpm(1), 0);
    EXPECT_LT(b.Read(0x03), 0xF0);
    // Back in manual mode the output register rules again.
    b.Write(0x04, b.Read(0x04) & ~0x30);
    b.Write(0x03, 0xFF);
    b.Run(5000);
    EXPECT_NEAR(b.hm->FanRpm(1), 3500, 10);
}

TEST(SimHwAutomatic, FanSpeedCruiseHoldsTheCount) {
    Board b("chip = W83637HF\nfan1.rpm = 3000\n");
    const uint8_t target = 169; // 2000 rpm at divisor 4
    b.Write(0x05, target);
    b.Write(0x07, static_cast<uint8_t>((b.Read(0x07) & 0xF0) | 3));
    b.Write(0x04, static_cast<uint8_t>((b.Read(0x04) & ~0x0C) | 0x08)); // speed cruise
    b.Run(30000);
    EXPECT_NEAR(b.Read(0x28), target, 6);
    EXPECT_NEAR(Rpm(b, 0), 2000, 80);
}

TEST(SimHwAutomatic, IteAutomaticFollowsItsTemperatureSlope) {
    Board b("chip = IT8712F\ntemp1.c = 44\ntemp1.fan = 0\nfan1.rpm = 4000\nnoise.rpm = 0\n");
    b.Write(0x60, 30);   // off
    b.Write(0x61, 40);   // start
    b.Write(0x62, 60);   // full
    b.Write(0x63, 0x20); // start duty 32/127
    b.Write(0x15, 0x80); // automatic, temperature 1
    b.Write(0x13, b.Read(0x13) | 0x11);
    b.Run(20000);
    const double duty = 32 / 127.0 + (1 - 32 / 127.0) * 4 / 20;
    EXPECT_NEAR(b.hm->FanDrive(0), duty, 1e-6);
    EXPECT_NEAR(b.hm->FanRpm(0), 4000 * duty, 5);
}

// --- Temperatures ----------------------------------------------------------------

TEST(SimHwTemperatures, SlowerFanWarmsScriptedEventClimbs) {
    Board b("chip = W83627THF\ntemp2.c = 45\ntemp2.rise = 20\ntemp2.lag_s = 4\n"
            "temp2.events = 30:85:10\nnoise.temp = 0\n");
    // The clock froze where real time had got to while the board was built,
    // and the board started a little before that (a few milliseconds, more
    // on a busy machine): count from the board's start.
    b.Run(b.hm->StartMs() + 29000 - b.machine->Clock().NowMs());
    EXPECT_NEAR(b.hm->Temperature(1), 45, 0.01);
    b.Run(6000); // half-way through the climb
    EXPECT_NEAR(b.hm->Temperature(1), 65, 0.01);
    b.Run(5000);
    EXPECT_NEAR(WinbondTemp(b, 1), 85, 0.5);
    // CPU fan (fan 2) to a third: its temperature rises above the event level.
    b.Write(0x03, 0x50);
    b.Run(60000);
    EXPECT_NEAR(b.hm->Temperature(1), 85 + 20 * (1 - 5 / 15.0), 0.2);
}

// --- Noise is seeded ---------------------------------------------------------------

TEST(SimHwNoise, SameSeedSameReadingsOtherSeedOthers) {
    auto readings = [](const std::string& seed) {
        Board b("chip = W83627HF\nseed = " + seed + "\n");
        std::vector<uint8_t> r;
        for (int i = 0; i < 40; ++i) {
            b.Run(100);
            r.push_back(b.Read(0x28));
            r.push_back(b.Read(0x22));
            r.push_back(b.Read(0x51, 1));
        }
        return r;
    };
    EXPECT_EQ(readings("7"), readings("7"));
    EXPECT_NE(readings("7"), readings("8"));
}

// --- Registers ---------------------------------------------------------------------

TEST(SimHwRegisters, BanksHoldOnly50To5FAndVendorIdFollowsHbacs) {
    Board b("chip = W83627HF\n");
    b.Write(0x5A, 0x33, 0);
    b.Write(0x5A, 0x44, 4);
    EXPECT_EQ(b.Read(0x5A, 0), 0x33);
    EXPECT_EQ(b.Read(0x5A, 4), 0x44);
    b.Write(0x3B, 0x55, 0); // a limit register: the same in every bank
    EXPECT_EQ(b.Read(0x3B, 2), 0x55);
    // The vendor id at 0x4F, read without a bank select in between.
    sim::CPortSpace& io = b.machine->Ports();
    uint32_t v = 0;
    for (const auto& c : {std::pair<uint8_t, uint8_t>{0x80, 0x5C}, {0x04, 0xA3}}) {
        io.Write(b.base + 5, 0x4E, 1);
        io.Write(b.base + 6, c.first, 1);
        io.Write(b.base + 5, 0x4F, 1);
        io.Read(b.base + 6, 1, v);
        EXPECT_EQ(v, c.second) << "0x4E = " << int(c.first);
    }
}

TEST(SimHwRegisters, PokeHoldsALiveRegisterUntilReleased) {
    Board b("chip = IT8705F\n");
    b.hm->Poke(0, 0x0D, 0x87);
    b.Run(1000);
    EXPECT_EQ(b.Read(0x0D), 0x87);
    b.hm->Release(0, 0x0D);
    EXPECT_NE(b.Read(0x0D), 0x87);
    EXPECT_LT(b.Read(0x0D), 0xFF);
}

TEST(SimHwProfile, BadKeysNameTheLine) {
    struct Case {
        const char* text;
        const char* key;
    };
    const Case cases[] = {
        {"chip = W83627HF\ntemp1.events = 30:85\n", "temp1.events"},
        {"chip = W83627HF\ntemp2.events = 30:85:10, 10:40:5\n", "temp2.events"},
        {"chip = IT8712F\nfan_polarity = sideways\n", "fan_polarity"},
        {"chip = W83627HF\nfan1.stall = 0.5\nfan1.start = 0.3\n", "fan1.start"},
        {"chip = W83627HF\nfan4.rpm = 2000\n", "fan4.rpm"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(sim::CSimMachine::Load("/nonexistent", error), nullptr);
        try {
            sim::CSimMachine::FromText(c.text, "bad.board");
            ADD_FAILURE() << c.text;
        } catch (const sim::ProfileError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("bad.board:"), std::string::npos) << what;
            EXPECT_NE(what.find(c.key), std::string::npos) << what;
        }
    }
}

// --- Interleave detector -----------------------------------------------------------

TEST(SimHwInterleave, SequenceEnteredByAnotherThreadIsCounted) {
    Board b("chip = W83627THF\n");
    sim::CPortSpace& io = b.machine->Ports();
    const uint16_t a = b.base + 5, d = b.base + 6;
    uint32_t v = 0;
    // Clean sequences from two threads, one after the other: nothing.
    b.Read(0x28);
    std::thread([&] { b.Read(0x50, 1); }).join();
    b.Read(0x29);
    EXPECT_EQ(b.hm->InterleaveCount(), 0u);
    // The address written here, a whole sequence of another thread, then
    // the data access of this one.
    io.Write(a, 0x28, 1);
    std::thread([&] { b.Read(0x29); }).join();
    io.Read(d, 1, v);
    EXPECT_EQ(b.hm->InterleaveCount(), 1u);
    // Bank 1 selected here, another thread selects bank 2 and reads; this
    // thread then reads a banked register with its own address write.
    b.Select(1);
    std::thread([&] { b.Read(0x50, 2); }).join();
    io.Write(a, 0x50, 1);
    io.Read(d, 1, v);
    EXPECT_EQ(b.hm->InterleaveCount(), 2u);
    b.hm->ResetInterleaveCount();
    EXPECT_EQ(b.hm->InterleaveCount(), 0u);
}

TEST(SimHwInterleave, UnlockedThreadsHammeringOneChipAreCaught) {
    Board b("chip = IT8712F\n");
    std::atomic<int> ready{0};
    std::atomic<bool> stop{false};
    auto work = [&] {
        ++ready;
        while (ready.load() < 2) {
        }
        for (int i = 0; !stop.load(); ++i)
            b.Read(static_cast<uint8_t>(0x0D + i % 3));
    };
    std::thread t1(work), t2(work);
    // Two free-running threads on one chip meet sooner or later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (b.hm->InterleaveCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    t1.join();
    t2.join();
    EXPECT_GT(b.hm->InterleaveCount(), 0u);
}

} // namespace

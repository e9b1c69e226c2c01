// Smart fan workers on a simulated W83627HF board: smart mode entry and
// exit, the rounds a real worker runs against a scripted temperature, its
// waits under a manual clock, and its end.
#include "EnvParserTestSupport.h"
#include "SmartFanTestSupport.h"
#include "environment/CSmartFanWorkerTexts.h"
#include "hwmonitor/IHwMonitor.h"
#include "sim/BoardProfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace smartfantest;

// --- Entry checks ---------------------------------------------------------------

TEST(SmartFanEnter, RefusesParametersOutsideTheirRanges) {
    SmartBoard b;
    const _FANSTEPTABLE_ equal = {0, {0x20, 0x50, 0x50, 0xB0, 0xFF}};
    const _FANSTEPTABLE_ falling = {0, {0x20, 0x50, 0x40, 0xB0, 0xFF}};
    const _FANSTEPTABLE_ limited16 = {1, {1, 4, 8, 12, 16}};
    const double nan = std::nan("");
    struct Case {
        const char* name;
        int fan, temp;
        double min, max;
        int level;
        const _FANSTEPTABLE_* table;
        int initial, interval;
    } const cases[] = {
        {"fan 0", 0, 1, 30, 80, 2, &kTable, 2, 3},
        {"fan 4", 4, 1, 30, 80, 2, &kTable, 2, 3},
        {"temperature 0", 1, 0, 30, 80, 2, &kTable, 2, 3},
        {"temperature 4", 1, 4, 30, 80, 2, &kTable, 2, 3},
        {"minimum below 0", 1, 1, -0.5, 80, 2, &kTable, 2, 3},
        {"minimum above 100 (no sample yet: 250)", 1, 1, 250, 80, 2, &kTable, 2, 3},
        {"minimum not a number", 1, 1, nan, 80, 2, &kTable, 2, 3},
        {"maximum below 50", 1, 1, 30, 49.9, 2, &kTable, 2, 3},
        {"maximum above 150", 1, 1, 30, 150.5, 2, &kTable, 2, 3},
        {"maximum not a number", 1, 1, 30, nan, 2, &kTable, 2, 3},
        {"level 0", 1, 1, 30, 80, 0, &kTable, 2, 3},
        {"level 4", 1, 1, 30, 80, 4, &kTable, 2, 3},
        {"two equal steps", 1, 1, 30, 80, 2, &equal, 2, 3},
        {"a falling step", 1, 1, 30, 80, 2, &falling, 2, 3},
        {"limit flag with a step of 16", 1, 1, 30, 80, 2, &limited16, 2, 3},
        {"no table", 1, 1, 30, 80, 2, nullptr, 2, 3},
        {"interval 0", 1, 1, 30, 80, 2, &kTable, 2, 0},
        {"interval 11", 1, 1, 30, 80, 2, &kTable, 2, 11},
        {"initial step -1", 1, 1, 30, 80, 2, &kTable, -1, 3},
        {"initial step 5", 1, 1, 30, 80, 2, &kTable, 5, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.mb->FanSmartModeEnter(c.fan, c.temp, c.min, c.max, c.level, c.table, c.initial,
                                          c.interval),
                  0)
            << c.name;
        for (int fan = 1; fan <= 3; ++fan)
            EXPECT_EQ(b.mb->IsFanSmartModeRunning(fan), 0) << c.name;
    }
    EXPECT_TRUE(b.services->Lines().empty()) << "a refused entry logs nothing";
}

// Entries the board cannot carry out are refused rather than reported as
// running: no database, a fan or temperature the record does not have, a
// first temperature that cannot be read.
TEST(SmartFanEnter, RefusesWhatTheBoardCannotDo) {
    SmartBoard b;
    {
        envtest::MessageRecorder boxes;
        os::ScopedOs scope(boxes);
        CVeltoMotherboard none("no-such-folder/QuarnEnv.ini");
        EXPECT_EQ(none.FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 2, 3), 0);
        EXPECT_EQ(none.IsFanSmartModeRunning(1), 0);
        EXPECT_FALSE(boxes.boxes.empty()) << "a missing database is reported";
    }
    _ENVIRONMENTDATA_* record = b.mb->Parser()->ReadEnvData();
    const uint32_t fanPin = record->FanPin[0], tempPin = record->TempPin[0];
    record->FanPin[0] = 0;
    EXPECT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 2, 3), 0) << "no fan 1";
    record->FanPin[0] = fanPin;
    record->TempPin[0] = 0;
    EXPECT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 2, 3), 0) << "no temp 1";
    record->TempPin[0] = tempPin;
    hal::State().ready.store(0);
    EXPECT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 2, 3), 0) << "unreadable";
    hal::State().ready.store(1);
    EXPECT_EQ(b.mb->IsFanSmartModeRunning(1), 0);
    EXPECT_TRUE(b.services->Lines().empty());
    EXPECT_EQ(b.Duty(1), 0x38) << "the fan was not touched";
}

TEST(SmartFanEnter, AcceptsTheEdgesOfEveryRange) {
    const _FANSTEPTABLE_ limited15 = {1, {0, 4, 8, 12, 15}};
    const _FANSTEPTABLE_ raw255 = {0, {0, 64, 128, 200, 255}};
    struct Case {
        const char* name;
        double min, max;
        int level;
        const _FANSTEPTABLE_* table;
        int initial, interval;
    } const cases[] = {
        {"lowest", 0, 50, 1, &limited15, 0, 1},
        {"highest", 100, 150, 3, &raw255, 4, 10},
        {"the application's call", 35, 80, 2, &kTable, 2, 3},
    };
    for (const Case& c : cases) {
        SmartBoard b;
        b.SetTemperature(1, 40);
        EXPECT_EQ(
            b.mb->FanSmartModeEnter(1, 1, c.min, c.max, c.level, c.table, c.initial, c.interval), 1)
            << c.name;
        EXPECT_EQ(b.mb->IsFanSmartModeRunning(1), 1) << c.name;
        b.services->AwaitRoundEnd();
    }
}

TEST(SmartFanEnter, LogsItsParametersAndTheFirstTemperature) {
    SmartBoard b;
    b.SetTemperature(1, 42.5);
    ASSERT_EQ(b.mb->FanSmartModeEnter(2, 1, 35.0, 80.0, 2, &kTable, 2, 3), 1);
    b.services->AwaitRoundEnd();
    const std::vector<std::string> lines = b.services->Lines();
    const std::vector<std::string> expected = {
        "Threading invoked!",
        "Source Temperature Label No 1 threading has be invoked!",
        "Target Fan Label No 2 threading has be invoked!",
        "  Temp Min = 35.0'C\n",
        "  Temp Max = 80.0'C\n",
        "  Silent Level = 2\n",
        "  Initial Fan Step = 2\n",
        "  Interval = 3 sec\n",
        "First time temperature = 42.5'C\n",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
}

// --- Rounds of a real worker ---------------------------------------------------

// Temperatures held round by round and the step each round leaves (and so
// the duty on the chip's output). Smart mode begins at the first temperature,
// which the first round finds unchanged.
struct RoundCase {
    const char* name;
    int level;
    int initial;
    int cpu;
    std::vector<double> temps;
    std::vector<int> steps;
};

const RoundCase kRounds[] = {
    {"45 steady: 3, then 4, then stays", 2, 2, 10, {45, 45, 45}, {3, 4, 4}},
    {"55 steady from step 3 stays", 2, 3, 10, {55, 55}, {3, 3}},
    {"55 steady from step 1 goes to 3", 2, 1, 10, {55}, {3}},
    {"level 1: a rise of 2 lifts a step, of 1 not", 1, 2, 10, {33, 35, 36}, {1, 2, 2}},
    {"level 3: a fall of 3 from the top, idle", 3, 4, 10, {41, 38}, {4, 1}},
    {"level 3: the same fall, busy", 3, 4, 90, {41, 38}, {4, 2}},
    {"cooling down step by step", 2, 4, 10, {35, 35, 35, 35, 35}, {3, 2, 1, 0, 0}},
};

TEST(SmartFanRounds, EachRoundWritesTheDutyOfItsStep) {
    for (const RoundCase& c : kRounds) {
        SCOPED_TRACE(c.name);
        SmartBoard b;
        b.services->SetCpu(c.cpu);
        b.SetTemperature(1, c.temps[0]);
        ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, c.level, &kTable, c.initial, 3), 1);
        for (size_t round = 0; round < c.steps.size(); ++round) {
            b.SetTemperature(1, c.temps[std::min(round, c.temps.size() - 1)]);
            const uint32_t pause =
                round == 0 ? b.services->AwaitRoundEnd() : b.services->NextRound();
            EXPECT_EQ(pause, 3000u) << "round " << round << ": the interval follows";
            EXPECT_EQ(b.Duty(1), kTable.Steps[c.steps[round]]) << "round " << round;
        }
        EXPECT_EQ(b.Duty(2), 0x39) << "the other fan is left alone";
    }
}

// A round logs the separator, the check, the rule lines, the temperature
// line, the step written and the separator; the CPU is sampled three times
// with a wait of 400 ms after each.
TEST(SmartFanRounds, ARoundLogsItsDecisionAndSamplesTheCpuWhereNeeded) {
    SmartBoard b;
    b.services->SetCpu(95);
    b.SetTemperature(1, 33);
    ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 1, &kTable, 2, 3), 1);
    EXPECT_EQ(b.services->AwaitRoundEnd(), 3000u);
    EXPECT_EQ(b.services->TakeWaits(), (std::vector<uint32_t>{3000}))
        << "a steady round at level 1 leaves the CPU alone";
    EXPECT_EQ(b.Duty(1), kTable.Steps[1]);
    b.services->TakeLines();

    // Rising and busy: the CPU rule and the rate rule each lift a step.
    b.SetTemperature(1, 35);
    EXPECT_EQ(b.services->NextRound(), 3000u);
    EXPECT_EQ(b.services->TakeWaits(), (std::vector<uint32_t>{400, 400, 400, 3000}));
    EXPECT_EQ(b.Duty(1), kTable.Steps[3]);
    const std::vector<std::string> rising = {
        "---------------------------------", "檢查未超過超過臨界值",
        "CPU Loading 大於70, setp 升一級",   "溫度上升度數大於 Interval/2, setp 升一級",
        "溫度在安全區域, setp不變",          "目前溫度 35.0 度C, 上升 2.0 度C",
        "寫入最新風扇轉速等級: 3(B0)",       "---------------------------------",
    };
    EXPECT_EQ(Readable(b.services->TakeLines()), rising);

    b.SetTemperature(1, 34.5);
    EXPECT_EQ(b.services->NextRound(), 3000u);
    EXPECT_EQ(b.services->TakeWaits(), (std::vector<uint32_t>{3000}));
    const std::vector<std::string> falling = {
        "---------------------------------", "檢查未超過超過臨界值",
        "溫度在安全區域, setp降一級",        "目前溫度 34.5 度C, 下降 0.5 度C",
        "寫入最新風扇轉速等級: 2(80)",       "---------------------------------",
    };
    EXPECT_EQ(Readable(b.services->TakeLines()), falling);
    EXPECT_EQ(b.Duty(1), kTable.Steps[2]);
}

// Above Max the fan goes to the top at once and the worker looks again
// after a short pause; the remembered step and temperature stay.
TEST(SmartFanRounds, AboveMaxTheTopStepWithoutTheInterval) {
    SmartBoard b;
    b.SetTemperature(1, 45);
    ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 1, 3), 1);
    b.services->AwaitRoundEnd();
    EXPECT_EQ(b.Duty(1), kTable.Steps[2]);
    b.services->TakeLines();

    b.SetTemperature(1, 61);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(b.services->NextRound(), kSmartFanOverMaxPauseMs) << round;
        EXPECT_EQ(b.Duty(1), 0xFF) << round;
        b.Chip().Poke(0, b.dutyRegs[0], 0x00);
        b.Chip().Release(0, b.dutyRegs[0]);
    }
    const std::vector<std::string> over = {"---------------------------------",
                                           "超過臨界值, 直接跳到第五段轉速"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), over.begin(), over.end());
    EXPECT_EQ(Readable(b.services->TakeLines()), expected);

    // Back at 45: steady against the 45 of the last round below Max, from
    // step 2: one up.
    b.SetTemperature(1, 45);
    EXPECT_EQ(b.services->NextRound(), 3000u);
    EXPECT_EQ(b.Duty(1), kTable.Steps[3]);
    const std::vector<std::string> lines = Readable(b.services->TakeLines());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "目前溫度 45.0 度C, 溫度不變"), lines.end());
}

// A source temperature that cannot be read is no reason to slow the fan:
// the top step, as above Max.
TEST(SmartFanRounds, AnUnreadableTemperatureSendsTheFanToTheTop) {
    SmartBoard b;
    b.SetTemperature(1, 35);
    _SMARTFANPARAM_ block = {
        b.mb->FanChip(), b.mb->Parser(), 1, 1, 30.0, 60.0, 2, kTable, 1, 3, 35.0};
    _ENVIRONMENTDATA_* record = b.mb->Parser()->ReadEnvData();
    record->TempPin[0] = 0x101FF; // no such input on the chip
    CSmartFanWorker* worker = new CSmartFanWorker(block, *b.services);
    ASSERT_TRUE(worker->Start());
    EXPECT_EQ(b.services->AwaitRoundEnd(), kSmartFanOverMaxPauseMs);
    EXPECT_EQ(b.Duty(1), 0xFF);
    EXPECT_EQ(worker->Step(), 1) << "the remembered step stays";
    worker->Stop();
    CSmartFanWorker::Release(worker);
}

// A table with the limit flag holds levels 0 to 15 of the fan's speed. On
// an 8-bit (W83627HF), a 4-bit (W83627THF) and a 7-bit (IT8712F) output,
// level 15 drives the fan as the chip's full scale does, and the levels
// keep their order: the output falls with every step down and never
// reaches a stop.
TEST(SmartFanRounds, LimitFlagLevelsScaleToFullSpeedOnEveryOutput) {
    const _FANSTEPTABLE_ levels = {1, {3, 6, 9, 12, 15}};
    for (const char* name : {"w83627hf", "w83627thf", "it8712f"}) {
        SCOPED_TRACE(name);
        SmartBoard b("", name);
        const uint8_t reg = b.dutyRegs[0];
        ASSERT_EQ(b.mb->SetFanSpeed(1, b.mb->MaxDuty()), 1);
        const uint8_t full = b.Chip().Peek(0, reg);
        ASSERT_EQ(b.mb->SetFanSpeed(1, 0), 1);
        const uint8_t stopped = b.Chip().Peek(0, reg);
        ASSERT_NE(full, stopped);

        // Above Max: the top level, full speed.
        b.SetTemperature(1, 65);
        ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &levels, 4, 3), 1);
        EXPECT_EQ(b.services->AwaitRoundEnd(), kSmartFanOverMaxPauseMs);
        EXPECT_EQ(b.Chip().Peek(0, reg), full) << "level 15 is full speed";

        // Cooled far below Max: levels 9, 6 and 3 in turn.
        b.SetTemperature(1, 35);
        std::vector<uint8_t> outputs;
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(b.services->NextRound(), 3000u) << round;
            outputs.push_back(b.Chip().Peek(0, reg));
        }
        uint8_t above = full;
        for (size_t i = 0; i < outputs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_LT(outputs[i], above) << "each level below the one above it";
            EXPECT_NE(outputs[i], stopped) << "level 3 still turns the fan";
            above = outputs[i];
        }
        EXPECT_EQ(b.mb->FanSmartModeExit(1), 1);
        EXPECT_EQ(b.Chip().Peek(0, reg), full) << "leaving smart mode: the top level";
    }
}

// The board's own physics in the loop: the CPU temperature (VTIN2, cooled
// by fan 1) heats past Max by a scripted event and cools again; the worker
// drives fan 1 to its top step while the board is too hot and lets it slow
// down once it has cooled.
TEST(SmartFanRounds, FollowsTheBoardThroughAHeatEvent) {
    std::string profile;
    {
        std::string line;
        std::istringstream builtin(sim::FindBuiltinBoard("w83627hf")->text);
        while (std::getline(builtin, line))
            if (line.rfind("temp2.", 0) != 0) profile += line + "\n";
    }
    profile += "temp2.c = 36\ntemp2.rise = 10\ntemp2.fan = 1\ntemp2.lag_s = 2\n"
               "temp2.events = 60:75:5, 150:36:5\nnoise.temp = 0\n";
    SmartBoard b(profile);
    const _FANSTEPTABLE_ running = {0, {0x60, 0x80, 0xA0, 0xC0, 0xFF}};
    ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &running, 2, 3), 1);
    uint32_t pause = b.services->AwaitRoundEnd();
    auto runUntil = [&](uint64_t ms) {
        while (b.services->Now() < ms)
            pause = b.services->NextRound();
    };
    runUntil(50000);
    EXPECT_EQ(pause, 3000u);
    EXPECT_LT(b.mb->GetTemperatureC(1, nullptr), 50.0);

    runUntil(100000);
    EXPECT_GT(b.mb->GetTemperatureC(1, nullptr), 60.0);
    EXPECT_EQ(pause, kSmartFanOverMaxPauseMs) << "above Max the worker looks again soon";
    EXPECT_EQ(b.Duty(1), 0xFF);

    runUntil(400000);
    EXPECT_LT(b.mb->GetTemperatureC(1, nullptr), 45.0);
    EXPECT_EQ(pause, 3000u);
    EXPECT_LT(b.Duty(1), 0xFF) << "cool again: the fan slows down";
}

// --- Second entry, exit, destruction --------------------------------------------

TEST(SmartFanLifecycle, ASecondEntryLeavesTheRunningWorkerAlone) {
    SmartBoard b;
    b.SetTemperature(1, 45);
    ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 2, 3), 1);
    b.services->AwaitRoundEnd();
    const size_t logged = b.services->Lines().size();

    const _FANSTEPTABLE_ other = {0, {1, 2, 3, 4, 5}};
    EXPECT_EQ(b.mb->FanSmartModeEnter(1, 2, 40.0, 90.0, 3, &other, 0, 10), 1);
    EXPECT_EQ(b.services->Lines().size(), logged) << "no new entry is logged";
    EXPECT_EQ(b.services->NextRound(), 3000u) << "still the first interval";
    EXPECT_EQ(b.Duty(1), kTable.Steps[4]) << "still the first table and range";
    // Invalid parameters are refused even while a worker runs.
    EXPECT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 2, 0), 0);
    EXPECT_EQ(b.mb->IsFanSmartModeRunning(1), 1);
}

TEST(SmartFanLifecycle, ExitWithoutAWorkerFailsAndLogsNothing) {
    SmartBoard b;
    for (int fan : {0, 1, 2, 3, 4, -1})
        EXPECT_EQ(b.mb->FanSmartModeExit(fan), 0) << fan;
    EXPECT_TRUE(b.services->Lines().empty());
    EXPECT_EQ(b.Duty(1), 0x38) << "no fan was touched";
}

// Exit stops the worker wherever it waits, then sets the top step; no round
// follows.
TEST(SmartFanLifecycle, ExitEndsTheWorkerInAnyWaitAndLeavesTheTopStep) {
    struct Case {
        const char* name;
        int level;
        double temp;
        uint32_t waitingIn;
    } const cases[] = {
        {"the interval", 2, 35, 3000},
        {"a CPU sample", 3, 35, kSmartFanCpuSampleMs},
        {"the pause above Max", 2, 65, kSmartFanOverMaxPauseMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartBoard b;
        b.SetTemperature(1, c.temp);
        ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, c.level, &kTable, 2, 3), 1);
        EXPECT_EQ(b.services->AwaitIdle(1), c.waitingIn);
        const uint64_t before = b.services->Now();
        b.services->TakeLines();
        b.Chip().Poke(0, b.dutyRegs[0], 0x10);
        b.Chip().Release(0, b.dutyRegs[0]);

        EXPECT_EQ(b.mb->FanSmartModeExit(1), 1);
        EXPECT_EQ(b.services->Now(), before) << "the stop needed no time to pass";
        EXPECT_EQ(b.mb->IsFanSmartModeRunning(1), 0);
        EXPECT_EQ(b.Duty(1), 0xFF);
        EXPECT_EQ(b.services->TakeLines(), std::vector<std::string>{"Thread Killed!"});
        EXPECT_EQ(b.mb->FanSmartModeExit(1), 0) << "the worker is gone";

        // Smart mode can begin again, with new parameters.
        const _FANSTEPTABLE_ other = {0, {1, 2, 3, 4, 5}};
        b.SetTemperature(1, 35);
        ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &other, 2, 5), 1);
        EXPECT_EQ(b.services->AwaitRoundEnd(), 5000u);
        EXPECT_EQ(b.Duty(1), 2);
    }
}

// The stop also ends a real wait at once, not at its end.
TEST(SmartFanLifecycle, ARealTenSecondWaitEndsAtTheStop) {
    struct QuietServices : CSmartFanServices {
        int CpuUsage() override { return 10; }
        void Log(const char*) override {}
    } quiet;
    SmartBoard b;
    ScopedSmartFanServices real(quiet);
    b.SetTemperature(1, 35);
    ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 2, 10), 1);
    // The first round writes at once; the worker then waits ten seconds.
    for (int i = 0; i < 2000 && b.Duty(1) != kTable.Steps[1]; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(b.Duty(1), kTable.Steps[1]);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b.mb->FanSmartModeExit(1), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(b.Duty(1), 0xFF);
}

// Exit at arbitrary points of real rounds (between chip operations, in a
// CPU sample, in the interval): once it returns the fan is at its top step
// and no round of the old worker writes after it.
TEST(SmartFanLifecycle, ExitAtAnyPointOfARoundLeavesTheTopStep) {
    struct QuietServices : CSmartFanServices {
        int CpuUsage() override { return 10; }
        void Log(const char*) override {}
    } quiet;
    SmartBoard b;
    ScopedSmartFanServices real(quiet);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        b.SetTemperature(1, 35 + i % 2);
        ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 1 + i % 3, &kTable, i % 5, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(50 * (i % 8)));
        ASSERT_EQ(b.mb->FanSmartModeExit(1), 1);
        EXPECT_EQ(b.Duty(1), 0xFF);
        b.Chip().Poke(0, b.dutyRegs[0], 0x00);
        b.Chip().Release(0, b.dutyRegs[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_EQ(b.Duty(1), 0x00) << "nothing writes after the exit";
    }
}

// A top step that cannot be written is reported; the worker is gone anyway.
TEST(SmartFanLifecycle, ExitReportsATopStepThatCouldNotBeWritten) {
    SmartBoard b;
    b.SetTemperature(1, 35);
    ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 2, 3), 1);
    b.services->AwaitRoundEnd();
    hal::State().ready.store(0);
    EXPECT_EQ(b.mb->FanSmartModeExit(1), 0);
    hal::State().ready.store(1);
    EXPECT_EQ(b.mb->IsFanSmartModeRunning(1), 0);
    EXPECT_EQ(b.Duty(1), kTable.Steps[1]);
}

// Destroying the board object ends every worker first, each fan at its top.
TEST(SmartFanLifecycle, DestroyingTheBoardEndsEveryWorkerAtItsTopStep) {
    SmartBoard b;
    const _FANSTEPTABLE_ second = {0, {0x10, 0x30, 0x60, 0x90, 0xC0}};
    b.SetTemperature(1, 35);
    b.SetTemperature(2, 35);
    ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 3, &kTable, 2, 3), 1);
    ASSERT_EQ(b.mb->FanSmartModeEnter(2, 2, 30.0, 60.0, 2, &second, 2, 7), 1);
    b.services->AwaitIdle(2);
    EXPECT_NE(b.Duty(1), 0xFF);
    EXPECT_NE(b.Duty(2), 0xC0);
    b.services->TakeLines();
    b.mb.reset();
    EXPECT_EQ(b.Duty(1), 0xFF);
    EXPECT_EQ(b.Duty(2), 0xC0) << "the second fan's own top step";
    EXPECT_EQ(b.services->TakeLines(),
              (std::vector<std::string>{"Thread Killed!", "Thread Killed!"}));
}

// Three workers and the application's own readings on one chip: no register
// sequence enters another.
TEST(SmartFanLifecycle, WorkersAndTheApplicationShareTheChip) {
    SmartBoard b;
    b.services->SetCpu(5);
    for (int i = 1; i <= 3; ++i)
        b.SetTemperature(i, 44);
    b.Chip().ResetInterleaveCount();
    ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 3, &kTable, 2, 1), 1);
    ASSERT_EQ(b.mb->FanSmartModeEnter(2, 2, 30.0, 60.0, 2, &kTable, 2, 1), 1);
    ASSERT_EQ(b.mb->FanSmartModeEnter(3, 3, 30.0, 60.0, 1, &kTable, 2, 1), 1);
    for (int round = 0; round < 20; ++round) {
        b.services->AwaitIdle(3);
        for (int i = 1; i <= 3; ++i)
            b.SetTemperature(i, 40 + (round * 7 + i * 3) % 25);
        b.mb->GetFanSpeed(1, nullptr);
        b.mb->GetVoltage(1, nullptr);
        b.services->AdvanceToNextWake();
    }
    b.services->AwaitIdle(3);
    EXPECT_EQ(b.Chip().InterleaveCount(), 0u);
    b.mb.reset();
    EXPECT_EQ(b.Duty(1), 0xFF);
    EXPECT_EQ(b.Duty(2), 0xFF);
}

} // namespace

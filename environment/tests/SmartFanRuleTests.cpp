// The smart fan rules, one round at a time, on a parameter block: the step a
// round ends at and the lines it logs, read back from Big5.
#include "SmartFanBig5.h"
#include "environment/CSmartFanWorker.h"
#include "environment/CSmartFanWorkerTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines as they read.
const char kSteadyCpuDown[] = "CPU Loading 小於60且未到第0級, setp 降一級";
const char kSteadyCpuKeep[] = "CPU Loading 大於60或已是第0級, setp 不下降";
const char kDangerUpTwo[] = "溫度已達危險區域, setp升二級";
const char kSteadyWarningUp[] = "溫度已達警戒區域, setp升一級";
const char kRisingCpuUp[] = "CPU Loading 大於70, setp 升一級";
const char kRisingCpuKeep[] = "CPU Loading 小於70, setp 不上升";
const char kRisingRateUp[] = "溫度上升度數大於 Interval/2, setp 升一級";
const char kRisingRateKeep[] = "溫度上升度數不大於 Interval/2, setp 不變";
const char kRisingWarningUp[] = "溫度在警戒區域, setp升一級";
const char kRisingSafeKeep[] = "溫度在安全區域, setp不變";
const char kFallingCpuDown[] = "CPU Loading 小於70且未到第0級, setp 降一級";
const char kFallingCpuKeep[] = "CPU Loading 大於70或已是第0級, setp 不下降";
const char kFallingRateDown[] = "溫度下降度數大於 Interval/2, setp 降一級";
const char kFallingRateKeep[] = "溫度下降度數不大於 Interval/2, setp 不變";
const char kSafeDown[] = "溫度在安全區域, setp降一級";
const char kFallingWarningKeep[] = "溫度在警戒區域, setp不變";
const char kFallingDangerKeep[] = "溫度已達危險區域, setp不變";

std::vector<std::string> Readable(const std::vector<std::string>& big5) {
    std::vector<std::string> out;
    for (const std::string& line : big5) {
        const std::string utf8 = SmartFanBig5ToUtf8(line);
        out.push_back(utf8.empty() ? "<not Big5: " + line + ">" : utf8);
    }
    return out;
}

// Min 30, Max 60: the safe third ends at 40, the warning third at 50.
_SMARTFANPARAM_ Block(int level, int interval) {
    _SMARTFANPARAM_ b{};
    b.TempIndex = 1;
    b.FanIndex = 1;
    b.MinTemp = 30.0;
    b.MaxTemp = 60.0;
    b.SilentLevel = level;
    b.StepTable = {0, {0x20, 0x50, 0x80, 0xB0, 0xFF}};
    b.InitialStep = 2;
    b.Interval = interval;
    b.FirstTemp = 40.0;
    return b;
}

enum class Cpu { Idle, Busy, Unknown, MostlyBusy, MostlyIdle };

std::vector<int> Samples(Cpu cpu) {
    switch (cpu) {
    case Cpu::Idle:
        return {5, 12, 59};
    case Cpu::Busy:
        return {70, 95, 100};
    case Cpu::Unknown:
        return {-1, -1, -1};
    case Cpu::MostlyBusy:
        return {90, 90, 69};
    case Cpu::MostlyIdle:
        return {10, 10, 65};
    }
    return {};
}

struct RuleCase {
    const char* name;
    int level, interval, step;
    double previous, current;
    Cpu cpu;
    int expected;
    std::vector<std::string> lines; // rule lines, then the temperature line
};

const RuleCase kCases[] = {
    // Steady: zones only, and at level 3 the CPU first.
    {"45 steady, step 2 up into 3",
     2,
     3,
     2,
     45,
     45,
     Cpu::Idle,
     3,
     {kSteadyWarningUp, "目前溫度 45.0 度C, 溫度不變"}},
    {"45 steady, step 3 up into 4",
     2,
     3,
     3,
     45,
     45,
     Cpu::Idle,
     4,
     {kSteadyWarningUp, "目前溫度 45.0 度C, 溫度不變"}},
    {"45 steady, step 4 stays", 2, 3, 4, 45, 45, Cpu::Idle, 4, {"目前溫度 45.0 度C, 溫度不變"}},
    {"55 steady, step 3 stays", 2, 3, 3, 55, 55, Cpu::Idle, 3, {"目前溫度 55.0 度C, 溫度不變"}},
    {"55 steady, step 1 up two",
     2,
     3,
     1,
     55,
     55,
     Cpu::Idle,
     3,
     {kDangerUpTwo, "目前溫度 55.0 度C, 溫度不變"}},
    {"55 steady, step 2 up two",
     1,
     3,
     2,
     55,
     55,
     Cpu::Idle,
     4,
     {kDangerUpTwo, "目前溫度 55.0 度C, 溫度不變"}},
    {"warning zone begins at 40",
     2,
     3,
     1,
     40,
     40,
     Cpu::Idle,
     2,
     {kSteadyWarningUp, "目前溫度 40.0 度C, 溫度不變"}},
    {"danger zone begins at 50",
     2,
     3,
     1,
     50,
     50,
     Cpu::Idle,
     3,
     {kDangerUpTwo, "目前溫度 50.0 度C, 溫度不變"}},
    {"safe steady, one down",
     2,
     3,
     2,
     35.5,
     35.5,
     Cpu::Idle,
     1,
     {kSafeDown, "目前溫度 35.5 度C, 溫度不變"}},
    {"safe steady at step 0", 1, 3, 0, 35, 35, Cpu::Busy, 0, {"目前溫度 35.0 度C, 溫度不變"}},
    {"level 3 steady idle: CPU and zone",
     3,
     3,
     2,
     35,
     35,
     Cpu::Idle,
     0,
     {kSteadyCpuDown, kSafeDown, "目前溫度 35.0 度C, 溫度不變"}},
    {"level 3 steady busy: zone only",
     3,
     3,
     2,
     35,
     35,
     Cpu::Busy,
     1,
     {kSteadyCpuKeep, kSafeDown, "目前溫度 35.0 度C, 溫度不變"}},
    {"level 3 steady, one sample of 65",
     3,
     3,
     2,
     35,
     35,
     Cpu::MostlyIdle,
     1,
     {kSteadyCpuKeep, kSafeDown, "目前溫度 35.0 度C, 溫度不變"}},
    {"level 3 steady, unknown load is not idle",
     3,
     3,
     2,
     35,
     35,
     Cpu::Unknown,
     1,
     {kSteadyCpuKeep, kSafeDown, "目前溫度 35.0 度C, 溫度不變"}},
    {"level 3 steady idle at step 0",
     3,
     3,
     0,
     35,
     35,
     Cpu::Idle,
     0,
     {kSteadyCpuKeep, "目前溫度 35.0 度C, 溫度不變"}},
    {"level 3 steady idle in danger",
     3,
     3,
     3,
     59,
     59,
     Cpu::Idle,
     4,
     {kSteadyCpuDown, kDangerUpTwo, "目前溫度 59.0 度C, 溫度不變"}},

    // Rising: level 1 CPU then rate, level 2 rate, then zones.
    {"level 1 rise of 2 with interval 3",
     1,
     3,
     2,
     33,
     35,
     Cpu::Idle,
     3,
     {kRisingCpuKeep, kRisingRateUp, kRisingSafeKeep, "目前溫度 35.0 度C, 上升 2.0 度C"}},
    {"level 1 rise of exactly 1",
     1,
     3,
     2,
     34,
     35,
     Cpu::Idle,
     2,
     {kRisingCpuKeep, kRisingRateKeep, kRisingSafeKeep, "目前溫度 35.0 度C, 上升 1.0 度C"}},
    {"level 1 rise of 2, busy",
     1,
     3,
     2,
     33,
     35,
     Cpu::Busy,
     4,
     {kRisingCpuUp, kRisingRateUp, kRisingSafeKeep, "目前溫度 35.0 度C, 上升 2.0 度C"}},
    {"level 1 rise, two of three busy",
     1,
     3,
     2,
     34,
     35,
     Cpu::MostlyBusy,
     2,
     {kRisingCpuKeep, kRisingRateKeep, kRisingSafeKeep, "目前溫度 35.0 度C, 上升 1.0 度C"}},
    {"level 1 rise busy at the top",
     1,
     3,
     4,
     33,
     35,
     Cpu::Busy,
     4,
     {kRisingCpuKeep, kRisingRateKeep, kRisingSafeKeep, "目前溫度 35.0 度C, 上升 2.0 度C"}},
    {"level 1 rise, rate then danger",
     1,
     3,
     0,
     47,
     51,
     Cpu::Idle,
     3,
     {kRisingCpuKeep, kRisingRateUp, kDangerUpTwo, "目前溫度 51.0 度C, 上升 4.0 度C"}},
    {"level 2 rise of 2: rate, no CPU",
     2,
     3,
     2,
     33,
     35,
     Cpu::Busy,
     3,
     {kRisingRateUp, kRisingSafeKeep, "目前溫度 35.0 度C, 上升 2.0 度C"}},
    {"level 3 rise: zones only",
     3,
     3,
     2,
     33,
     35,
     Cpu::Busy,
     2,
     {kRisingSafeKeep, "目前溫度 35.0 度C, 上升 2.0 度C"}},
    {"level 3 rise safe at step 1",
     3,
     3,
     1,
     33,
     35,
     Cpu::Busy,
     1,
     {"目前溫度 35.0 度C, 上升 2.0 度C"}},
    {"level 3 rise into warning",
     3,
     3,
     2,
     38,
     45,
     Cpu::Idle,
     3,
     {kRisingWarningUp, "目前溫度 45.0 度C, 上升 7.0 度C"}},
    {"level 3 rise into danger at step 1",
     3,
     3,
     1,
     48,
     52,
     Cpu::Idle,
     3,
     {kDangerUpTwo, "目前溫度 52.0 度C, 上升 4.0 度C"}},
    {"level 3 rise in danger at step 3",
     3,
     3,
     3,
     48,
     52,
     Cpu::Idle,
     4,
     {kRisingWarningUp, "目前溫度 52.0 度C, 上升 4.0 度C"}},
    {"level 3 rise in danger at the top",
     3,
     3,
     4,
     48,
     52,
     Cpu::Idle,
     4,
     {"目前溫度 52.0 度C, 上升 4.0 度C"}},
    {"interval 5: a rise of 2 is not fast",
     2,
     5,
     2,
     33,
     35,
     Cpu::Idle,
     2,
     {kRisingRateKeep, kRisingSafeKeep, "目前溫度 35.0 度C, 上升 2.0 度C"}},
    {"interval 5: a rise of 2.5 is",
     2,
     5,
     2,
     32.5,
     35,
     Cpu::Idle,
     3,
     {kRisingRateUp, kRisingSafeKeep, "目前溫度 35.0 度C, 上升 2.5 度C"}},
    {"interval 1: any rise is fast",
     2,
     1,
     2,
     34.5,
     35,
     Cpu::Idle,
     3,
     {kRisingRateUp, kRisingSafeKeep, "目前溫度 35.0 度C, 上升 0.5 度C"}},

    // Falling: level 3 CPU, levels 2 and 3 rate, then zones.
    {"level 3 fall of 3 idle from the top",
     3,
     3,
     4,
     38,
     35,
     Cpu::Idle,
     1,
     {kFallingCpuDown, kFallingRateDown, kSafeDown, "目前溫度 35.0 度C, 下降 3.0 度C"}},
    {"level 3 fall of 3 busy from the top",
     3,
     3,
     4,
     38,
     35,
     Cpu::Busy,
     2,
     {kFallingCpuKeep, kFallingRateDown, kSafeDown, "目前溫度 35.0 度C, 下降 3.0 度C"}},
    {"level 3 fall, unknown load",
     3,
     3,
     4,
     38,
     35,
     Cpu::Unknown,
     2,
     {kFallingCpuKeep, kFallingRateDown, kSafeDown, "目前溫度 35.0 度C, 下降 3.0 度C"}},
    {"level 3 fall idle at step 0",
     3,
     3,
     0,
     38,
     35,
     Cpu::Idle,
     0,
     {kFallingCpuKeep, kFallingRateKeep, "目前溫度 35.0 度C, 下降 3.0 度C"}},
    {"level 2 fall of 3 in warning",
     2,
     3,
     2,
     45,
     42,
     Cpu::Idle,
     1,
     {kFallingRateDown, kFallingWarningKeep, "目前溫度 42.0 度C, 下降 3.0 度C"}},
    {"level 2 fall of exactly 1",
     2,
     3,
     2,
     36,
     35,
     Cpu::Idle,
     1,
     {kFallingRateKeep, kSafeDown, "目前溫度 35.0 度C, 下降 1.0 度C"}},
    {"level 1 fall: zones only",
     1,
     3,
     2,
     45,
     42,
     Cpu::Idle,
     2,
     {kFallingWarningKeep, "目前溫度 42.0 度C, 下降 3.0 度C"}},
    {"level 1 fall into safe at step 1",
     1,
     3,
     1,
     45,
     38,
     Cpu::Idle,
     1,
     {kFallingWarningKeep, "目前溫度 38.0 度C, 下降 7.0 度C"}},
    {"level 1 fall in danger",
     1,
     3,
     3,
     58,
     55,
     Cpu::Idle,
     3,
     {kFallingDangerKeep, "目前溫度 55.0 度C, 下降 3.0 度C"}},
    {"level 1 fall in danger at the top",
     1,
     3,
     4,
     58,
     55,
     Cpu::Idle,
     4,
     {"目前溫度 55.0 度C, 下降 3.0 度C"}},
};

TEST(SmartFanRules, EachCaseEndsAtItsStepWithItsLines) {
    for (const RuleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const _SMARTFANPARAM_ block = Block(c.level, c.interval);
        std::vector<int> cpu = Samples(c.cpu);
        const int* samples =
            SmartFanNeedsCpuCheck(c.level, c.previous, c.current) ? cpu.data() : nullptr;
        const SmartFanDecision d = SmartFanDecide(block, c.step, c.previous, c.current, samples);
        EXPECT_EQ(d.step, c.expected);
        EXPECT_EQ(Readable(d.lines), c.lines);
    }
}

// Which rounds sample the CPU: level 3 when steady or falling, level 1 when
// rising, never level 2.
TEST(SmartFanRules, CpuIsSampledOnlyWhereARuleUsesIt) {
    struct {
        int level;
        double previous, current;
        bool needed;
    } const cases[] = {
        {1, 40, 41, true},  {1, 40, 40, false}, {1, 41, 40, false},
        {2, 40, 41, false}, {2, 40, 40, false}, {2, 41, 40, false},
        {3, 40, 41, false}, {3, 40, 40, true},  {3, 41, 40, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmartFanNeedsCpuCheck(c.level, c.previous, c.current), c.needed)
            << c.level << " " << c.previous << " -> " << c.current;
}

// From every step, at every level, for temperatures across the range and
// any load, the step stays within the table.
TEST(SmartFanRules, StepsStayWithinTheTable) {
    const double temps[] = {20, 30, 35, 39.5, 40, 45, 49.5, 50, 55, 60};
    for (int level = 1; level <= 3; ++level)
        for (int interval : {1, 3, 10})
            for (int step = 0; step <= 4; ++step)
                for (double p : temps)
                    for (double t : temps)
                        for (Cpu cpu : {Cpu::Idle, Cpu::Busy}) {
                            std::vector<int> samples = Samples(cpu);
                            const int n =
                                SmartFanDecide(Block(level, interval), step, p, t, samples.data())
                                    .step;
                            ASSERT_GE(n, 0) << level << " " << step << " " << p << " " << t;
                            ASSERT_LE(n, 4) << level << " " << step << " " << p << " " << t;
                        }
}

// The Big5 lines read as the texts they stand for.
TEST(SmartFanTexts, Big5LinesReadAsTheirText) {
    struct {
        const char* big5;
        const char* text;
    } const lines[] = {
        {kSmartFanOverMax, "超過臨界值, 直接跳到第五段轉速"},
        {kSmartFanWithinMax, "檢查未超過超過臨界值"},
        {kSmartFanStepWritten, "寫入最新風扇轉速等級: %d(%02X)"},
        {kSmartFanSteadyTemp, "目前溫度 %.1f 度C, 溫度不變"},
        {kSmartFanRisingTemp, "目前溫度 %.1f 度C, 上升 %.1f 度C"},
        {kSmartFanFallingTemp, "目前溫度 %.1f 度C, 下降 %.1f 度C"},
        {kSmartFanSteadyCpuDown, kSteadyCpuDown},
        {kSmartFanSteadyCpuKeep, kSteadyCpuKeep},
        {kSmartFanDangerUpTwo, kDangerUpTwo},
        {kSmartFanSteadyWarningUp, kSteadyWarningUp},
        {kSmartFanRisingCpuUp, kRisingCpuUp},
        {kSmartFanRisingCpuKeep, kRisingCpuKeep},
        {kSmartFanRisingRateUp, kRisingRateUp},
        {kSmartFanRisingRateKeep, kRisingRateKeep},
        {kSmartFanRisingWarningUp, kRisingWarningUp},
        {kSmartFanRisingSafeKeep, kRisingSafeKeep},
        {kSmartFanFallingCpuDown, kFallingCpuDown},
        {kSmartFanFallingCpuKeep, kFallingCpuKeep},
        {kSmartFanFallingRateDown, kFallingRateDown},
        {kSmartFanFallingRateKeep, kFallingRateKeep},
        {kSmartFanSafeDown, kSafeDown},
        {kSmartFanFallingWarningKeep, kFallingWarningKeep},
        {kSmartFanFallingDangerKeep, kFallingDangerKeep},
    };
    for (const auto& l : lines) {
        EXPECT_EQ(SmartFanBig5ToUtf8(l.big5), l.text);
        // The bytes are Big5, not UTF-8: the 8-bit library hands them on as
        // they are.
        EXPECT_NE(std::string(l.big5), l.text);
    }
    const std::string written = SmartFanFormat(kSmartFanStepWritten, 3, 0xB0);
    EXPECT_EQ(SmartFanBig5ToUtf8(written), "寫入最新風扇轉速等級: 3(B0)");
}

} // namespace

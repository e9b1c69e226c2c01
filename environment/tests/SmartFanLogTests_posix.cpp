// The native log target: what the workers log can be read back, in order,
// and it keeps a bounded number of lines.
#include "SmartFanTestSupport.h"
#include "environment/CSmartFanWorker.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace smartfantest;

TEST(SmartFanLogNative, TheWorkersLinesCanBeReadBack) {
    SmartFanLogClear();
    SmartBoard b;
    b.services->AlsoLogToPlatform();
    b.SetTemperature(1, 45);
    ASSERT_EQ(b.mb->FanSmartModeEnter(1, 1, 30.0, 60.0, 2, &kTable, 2, 3), 1);
    b.services->AwaitRoundEnd();
    ASSERT_EQ(b.mb->FanSmartModeExit(1), 1);
    const std::vector<std::string> lines = SmartFanLogLines();
    EXPECT_EQ(lines, b.services->Lines());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Threading invoked!");
    EXPECT_EQ(lines.back(), "Thread Killed!");
    EXPECT_EQ(SmartFanBig5ToUtf8(lines[lines.size() - 3]), "寫入最新風扇轉速等級: 3(B0)");
}

// Writers on several threads at once; the oldest lines give way.
TEST(SmartFanLogNative, KeepsTheNewestLines) {
    SmartFanLogClear();
    const int perThread = static_cast<int>(kSmartFanLogKept);
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([w, perThread] {
            for (int i = 0; i < perThread; ++i)
                SmartFanLogWrite(("w" + std::to_string(w) + " " + std::to_string(i)).c_str());
        });
    for (std::thread& t : writers)
        t.join();
    SmartFanLogWrite("last");
    const std::vector<std::string> lines = SmartFanLogLines();
    EXPECT_EQ(lines.size(), kSmartFanLogKept);
    EXPECT_EQ(lines.back(), "last");
    SmartFanLogWrite(nullptr);
    EXPECT_EQ(SmartFanLogLines().back(), "last");
    SmartFanLogClear();
    EXPECT_TRUE(SmartFanLogLines().empty());
}

} // namespace

// Chip operations of several threads on one live chip (the board object's
// three chip objects, the smart fan workers): no register sequence of one
// enters another's, as the simulated chip's detector sees it.
#include "ChipTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using chiptest::ChipBoard;

TEST(ChipConcurrency, NoInterleavedSequencesOnALiveChip) {
    ChipBoard b("IT8712F", false);
    auto reader = [] {
        CITE_IT8712F chip;
        for (int i = 0; i < 500; ++i) {
            int rpm = 0;
            double v = 0;
            chip.GetFanSpeed(0x10704 + i % 3, &rpm, nullptr);
            chip.GetVoltage(0x10707 + i % 9, &v, 0x10710);
            chip.SetFanSpeed(0x10705, static_cast<uint8_t>(i), 0);
        }
    };
    std::thread t1(reader), t2(reader), t3(reader);
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(b.Hm().InterleaveCount(), 0u);
}

} // namespace

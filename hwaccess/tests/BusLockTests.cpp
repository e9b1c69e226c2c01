#include "hwaccess/BusLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(BusLock, AnotherThreadWaitsBoundedAndReportsFailure) {
    CBusGuard held(Bus::SuperIo);
    ASSERT_TRUE(held);
    const uint64_t before = CBusGuard::Timeouts();
    bool other = true;
    std::thread([&] { other = CBusGuard(Bus::SuperIo, 30).Held(); }).join();
    EXPECT_FALSE(other);
    EXPECT_EQ(CBusGuard::Timeouts(), before + 1);
    bool smbus = false;
    std::thread([&] { smbus = CBusGuard(Bus::SmBus, 30).Held(); }).join();
    EXPECT_TRUE(smbus) << "each bus has its own lock";
}

TEST(BusLock, GuardsNestOnOneThreadAndReleaseWithTheOutermost) {
    {
        CBusGuard outer(Bus::Pci);
        ASSERT_TRUE(outer);
        {
            CBusGuard inner(Bus::Pci, 0);
            EXPECT_TRUE(inner) << "nesting never waits on itself";
        }
        bool other = true;
        std::thread([&] { other = CBusGuard(Bus::Pci, 20).Held(); }).join();
        EXPECT_FALSE(other) << "the inner guard's end does not free the bus";
    }
    bool other = false;
    std::thread([&] { other = CBusGuard(Bus::Pci, 20).Held(); }).join();
    EXPECT_TRUE(other);
}

// Two-step sequences under the guard never interleave.
TEST(BusLock, SequencesUnderTheGuardStayWhole) {
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                CBusGuard g(Bus::SuperIo, 5000);
                if (!g) {
                    ++failures;
                    continue;
                }
                if (inside.fetch_add(1) != 0)
                    ++overlaps;
                std::this_thread::yield();
                inside.fetch_sub(1);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}

} // namespace

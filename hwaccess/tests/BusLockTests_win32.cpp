#include "hwaccess/BusLock.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

namespace {

// Another program's hold on the shared name, played by a thread with a
// handle of its own.
TEST(BusLockNamed, AnotherHolderOfTheSharedNameBlocksTheBus) {
    { CBusGuard first(Bus::SmBus); }
    HANDLE existing = OpenMutexA(SYNCHRONIZE, FALSE, CBusGuard::SystemName(Bus::SmBus));
    ASSERT_NE(existing, nullptr) << "the guard created the shared mutex";
    CloseHandle(existing);

    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        HANDLE m = CreateMutexA(nullptr, FALSE, CBusGuard::SystemName(Bus::SmBus));
        WaitForSingleObject(m, INFINITE);
        SetEvent(taken);
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(m);
        CloseHandle(m);
    });
    WaitForSingleObject(taken, INFINITE);
    EXPECT_FALSE(CBusGuard(Bus::SmBus, 50).Held());
    SetEvent(release);
    other.join();
    EXPECT_TRUE(CBusGuard(Bus::SmBus, 50).Held());
    CloseHandle(taken);
    CloseHandle(release);
}

TEST(BusLockNamed, AnAbandonedMutexCountsAsTaken) {
    std::thread dies([] {
        HANDLE m = CreateMutexA(nullptr, FALSE, CBusGuard::SystemName(Bus::Pci));
        WaitForSingleObject(m, INFINITE);
        CloseHandle(m); // the thread ends still owning it
    });
    dies.join();
    EXPECT_TRUE(CBusGuard(Bus::Pci, 100).Held());
}

} // namespace

#include "hwaccess/BusLock.h"
#include "hwaccess/HalState.h"
#include "platform/CSmBus.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// While another user holds the SMBus, a transfer waits a bounded time and
// fails without touching the controller.
TEST(SmBusLock, TransferFailsCleanlyWhileTheBusIsHeld) {
    auto machine = sim::CSimMachine::FromText("chip = none\n", "smbus-lock.board");
    hal::UseMachine(machine.get());
    CSmBus bus;
    uint8_t v = 0;
    ASSERT_EQ(bus.ByteRead(0xA0, 2, &v, 1), 1) << "the EEPROM answers";
    std::mutex m;
    std::condition_variable cv;
    bool taken = false, done = false;
    std::thread holder([&] {
        CBusGuard g(Bus::SmBus);
        std::unique_lock<std::mutex> lock(m);
        taken = true;
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return taken; });
    }
    machine->Ports().StartTrace();
    EXPECT_EQ(bus.ByteRead(0xA0, 2, &v, 1), 0);
    EXPECT_EQ(bus.ByteWrite(0xA0, 2, 1, 1), 0);
    EXPECT_TRUE(machine->Ports().Trace().empty());
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    holder.join();
    EXPECT_EQ(bus.ByteRead(0xA0, 2, &v, 1), 1);
    hal::UseMachine(nullptr);
}

} // namespace

#include "hwaccess/BusLock.h"
#include "hwaccess/HalState.h"
#include "hwaccess/tests/BusHolder.h"
#include "platform/CSmBus.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>


namespace {

// While another user holds the SMBus, a transfer waits a bounded time and
// fails without touching the controller.
TEST(SmBusLock, TransferFailsCleanlyWhileTheBusIsHeld) {
    auto machine = sim::CSimMachine::FromText("chip = none\n", "smbus-lock.board");
    hal::UseMachine(machine.get());
    CSmBus bus;
    uint8_t v = 0;
    ASSERT_EQ(bus.ByteRead(0xA0, 2, &v, 1), 1) << "the EEPROM answers";
    CBusHolder holder(Bus::SmBus);
    ASSERT_TRUE(holder.Taken());
    machine->Ports().StartTrace();
    EXPECT_EQ(bus.ByteRead(0xA0, 2, &v, 1), 0);
    EXPECT_EQ(bus.ByteWrite(0xA0, 2, 1, 1), 0);
    EXPECT_TRUE(machine->Ports().Trace().empty());
    holder.Release();
    EXPECT_EQ(bus.ByteRead(0xA0, 2, &v, 1), 1);
    hal::UseMachine(nullptr);
}

} // namespace

#include "DeadBusHolder.h"

#include "hwaccess/BusLock.h"

#include <chrono>
#include <future>
#include <thread>

namespace smartfantest {

void DieHoldingTheBus() {
    std::promise<void> holding;
    std::thread([&holding] {
        CBusGuard bus(Bus::SuperIo);
        holding.set_value();
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }).detach();
    holding.get_future().wait();
}

} // namespace smartfantest

// Test aid: another thread holds a bus from construction until destruction,
// as another program holding the shared mutex would.
#pragma once

#include "hwaccess/BusLock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class CBusHolder {
public:
    explicit CBusHolder(Bus bus)
        : thread_([this, bus] {
              CBusGuard guard(bus);
              std::unique_lock<std::mutex> lock(mutex_);
              taken_ = guard.Held();
              ready_ = true;
              changed_.notify_all();
              changed_.wait(lock, [this] { return done_; });
          }) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return ready_; });
    }
    ~CBusHolder() { Release(); }
    CBusHolder(const CBusHolder&) = delete;
    CBusHolder& operator=(const CBusHolder&) = delete;

    bool Taken() const { return taken_; }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    bool taken_ = false;
    bool done_ = false;
    std::thread thread_;
};

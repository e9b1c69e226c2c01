// Timers and the event pump of the window thread. Every timer tick, click
// and tray message runs on one thread; a handler that lets window events run
// (DoEvents) lets other timers, clicks and posted messages run inside it, but
// a timer's own handler never runs again while it is still running. The clock
// is replaceable: tests drive a manual clock and let simulated seconds pass.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zaza {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start.
    virtual uint64_t Now() const = 0;
    // Lets the given time pass (a real sleep, or an advance of a manual clock).
    virtual void Sleep(uint32_t milliseconds) = 0;
    // True for a clock that moves only when slept on (no real waiting).
    virtual bool Simulated() const { return false; }
};

// The system's millisecond clock.
class CSystemClock : public IClock {
public:
    uint64_t Now() const override;
    void Sleep(uint32_t milliseconds) override;
};

// A clock that moves only when told to.
class CManualClock : public IClock {
public:
    uint64_t Now() const override { return now_; }
    void Sleep(uint32_t milliseconds) override { now_ += milliseconds; }
    bool Simulated() const override { return true; }
    void Advance(uint64_t milliseconds) { now_ += milliseconds; }
    void SetNow(uint64_t t) { now_ = t; }

private:
    uint64_t now_ = 0;
};

// Where window messages come from: the Win32 message queue, or nothing in the
// headless build (tests post their events to the loop directly).
class IMessagePump {
public:
    virtual ~IMessagePump() = default;
    // Dispatches the messages waiting now; false when the program was told to
    // quit. Never blocks.
    virtual bool PumpPending() = 0;
    // Waits at most the given time for a message to arrive.
    virtual void WaitForMessage(uint32_t milliseconds) = 0;
};

class CEventLoop;

// A form timer: fires every Interval milliseconds while Enabled; an interval
// of 0 stops it. Enabling it, or changing the interval, starts a new period.
class CTimer {
public:
    CTimer(CEventLoop& loop, std::string name);
    ~CTimer();
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    const std::string& Name() const { return name_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t milliseconds);
    bool Running() const { return running_; }

    std::function<void()> Tick;

private:
    friend class CEventLoop;
    void Restart();

    CEventLoop& loop_;
    std::string name_;
    bool enabled_ = false;
    uint32_t interval_ = 0;
    uint64_t due_ = 0;
    bool running_ = false;
};

class CEventLoop {
public:
    // The clock and pump must outlive the loop; a null pump means headless.
    explicit CEventLoop(IClock& clock, IMessagePump* pump = nullptr);
    CEventLoop(const CEventLoop&) = delete;
    CEventLoop& operator=(const CEventLoop&) = delete;

    IClock& Clock() const { return clock_; }

    // Queues an event (a click, a tray message) to run at the next pump.
    void Post(std::function<void()> event);

    // Lets waiting window events run: posted events, the pump's messages and
    // every timer that is due now and not running.
    void DoEvents();
    // The same for a burst of short steps (the readings of a fan, the
    // voltage graphs of one tick): posted events and due timers run every
    // time, the system's queue is looked at once every kPumpPaceMs, so that
    // a burst does not ask the window server for an empty queue at every
    // step.
    void LetEventsRun();
    static constexpr uint32_t kPumpPaceMs = 10;
    // Only the timer part of DoEvents: every timer due now and not running
    // fires once. For a backend whose modal loops (message boxes, menus)
    // would otherwise hold the timers.
    void FireDueTimers();

    // Lets time pass on the clock, firing every timer when it falls due, in
    // order of due time; handlers see the clock at their due time. With a
    // real clock this waits for messages in between.
    // With `done`, it returns as soon as that is true after an event, a
    // message or a timer (a modal window's loop).
    void RunFor(uint64_t milliseconds, const std::function<bool()>& done = nullptr);

    // Runs until Quit is called (the program's main loop). It wakes only
    // when a timer falls due or a message arrives.
    void Run();
    // Milliseconds until the earliest enabled timer falls due (0 when one is
    // due now); `none` when no timer is enabled, and at most `none`.
    uint32_t UntilNextDue(uint32_t none) const;
    // The longest wait of the main loop with no timer enabled.
    static constexpr uint32_t kIdleSpanMs = 60000;
    void Quit() { quit_ = true; }
    bool QuitRequested() const { return quit_; }

    // Sleeps in short steps letting window events run, as a long operation
    // waits on the window thread.
    void Wait(uint32_t milliseconds);

private:
    friend class CTimer;
    void Attach(CTimer* t) { timers_.push_back(t); }
    void Detach(CTimer* t);
    // The timer due earliest at or before the limit that may fire now.
    CTimer* NextDue(uint64_t limit) const;
    void Fire(CTimer& t);
    void RunPosted();

    IClock& clock_;
    IMessagePump* pump_;
    std::vector<CTimer*> timers_;
    std::deque<std::function<void()>> posted_;
    bool quit_ = false;
    // When the system's queue was last emptied (PumpPending).
    uint64_t lastPump_ = 0;
    bool pumped_ = false;
    void Pump();
};

} // namespace zaza

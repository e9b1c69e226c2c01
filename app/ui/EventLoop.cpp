#include "app/ui/EventLoop.h"

#include "os/Os.h"

#include <algorithm>

namespace zaza {

uint64_t CSystemClock::Now() const {
    const uint64_t f = os::Os().PerformanceFrequency();
    const uint64_t c = os::Os().PerformanceCounter();
    return f ? c / f * 1000 + c % f * 1000 / f : os::Os().TickCount();
}

void CSystemClock::Sleep(uint32_t milliseconds) {
    os::Os().Sleep(milliseconds);
}

CTimer::CTimer(CEventLoop& loop, std::string name) : loop_(loop), name_(std::move(name)) {
    loop_.Attach(this);
}

CTimer::~CTimer() {
    loop_.Detach(this);
}

void CTimer::Restart() {
    due_ = loop_.Clock().Now() + interval_;
}

void CTimer::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (on) Restart();
}

void CTimer::SetInterval(uint32_t milliseconds) {
    interval_ = milliseconds;
    Restart();
}

CEventLoop::CEventLoop(IClock& clock, IMessagePump* pump) : clock_(clock), pump_(pump) {}

void CEventLoop::Detach(CTimer* t) {
    timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
}

void CEventLoop::Post(std::function<void()> event) {
    posted_.push_back(std::move(event));
}

CTimer* CEventLoop::NextDue(uint64_t limit) const {
    CTimer* best = nullptr;
    for (CTimer* t : timers_) {
        if (!t->enabled_ || t->interval_ == 0 || t->running_ || t->due_ > limit) continue;
        if (!best || t->due_ < best->due_) best = t;
    }
    return best;
}

void CEventLoop::Fire(CTimer& t) {
    // Like the system's timer message, a late tick is not repeated for every
    // period missed: the next one falls on the first period boundary after
    // now, and a tick that fell due while this one ran comes once, late.
    const uint64_t now = clock_.Now();
    uint64_t next = t.due_ + t.interval_;
    if (next <= now) next += ((now - next) / t.interval_ + 1) * t.interval_;
    t.due_ = next;
    if (!t.Tick) return;
    t.running_ = true;
    struct Reset {
        CTimer* timer;
        std::vector<CTimer*>* live;
        ~Reset() {
            if (std::find(live->begin(), live->end(), timer) != live->end())
                timer->running_ = false;
        }
    } reset{&t, &timers_};
    auto tick = t.Tick; // the handler may replace itself or destroy its timer
    tick();
}

void CEventLoop::RunPosted() {
    // Only the events waiting now: those posted while they run wait for the
    // next pump, so a handler that posts to itself cannot hold the loop.
    size_t n = posted_.size();
    while (n-- > 0 && !posted_.empty()) {
        auto e = std::move(posted_.front());
        posted_.pop_front();
        if (e) e();
    }
}

void CEventLoop::Pump() {
    if (!pump_) return;
    if (!pump_->PumpPending()) quit_ = true;
    lastPump_ = clock_.Now();
    pumped_ = true;
}

void CEventLoop::DoEvents() {
    RunPosted();
    Pump();
    FireDueTimers();
}

void CEventLoop::LetEventsRun() {
    RunPosted();
    if (!pumped_ || clock_.Now() - lastPump_ >= kPumpPaceMs) Pump();
    FireDueTimers();
}

void CEventLoop::FireDueTimers() {
    const uint64_t now = clock_.Now();
    // Each timer fires at most once per pump, as each has at most one tick
    // message waiting.
    std::vector<CTimer*> fired;
    while (CTimer* t = NextDue(now)) {
        if (std::find(fired.begin(), fired.end(), t) != fired.end()) break;
        fired.push_back(t);
        Fire(*t);
    }
}

void CEventLoop::RunFor(uint64_t milliseconds, const std::function<bool()>& done) {
    const uint64_t end = clock_.Now() + milliseconds;
    for (;;) {
        RunPosted();
        Pump();
        if (quit_ || (done && done())) return;
        const uint64_t now = clock_.Now();
        if (CTimer* t = NextDue(end)) {
            if (t->due_ > now) {
                if (pump_ && !clock_.Simulated()) {
                    pump_->WaitForMessage(static_cast<uint32_t>(t->due_ - now));
                    continue;
                }
                clock_.Sleep(static_cast<uint32_t>(t->due_ - now));
            }
            Fire(*t);
            continue;
        }
        if (now >= end) return;
        if (pump_ && !clock_.Simulated())
            pump_->WaitForMessage(static_cast<uint32_t>(end - now));
        else
            clock_.Sleep(static_cast<uint32_t>(end - now));
    }
}

uint32_t CEventLoop::UntilNextDue(uint32_t none) const {
    const CTimer* t = NextDue(UINT64_MAX);
    if (!t) return none;
    const uint64_t now = clock_.Now();
    if (t->due_ <= now) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(t->due_ - now, none));
}

void CEventLoop::Run() {
    // Each span waits for the next due timer or the next message, whichever
    // comes first; without a timer it waits for a message alone.
    while (!quit_) {
        RunFor(kIdleSpanMs);
    }
}

void CEventLoop::Wait(uint32_t milliseconds) {
    const uint64_t end = clock_.Now() + milliseconds;
    for (;;) {
        DoEvents();
        const uint64_t now = clock_.Now();
        if (now >= end || quit_) return;
        clock_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(end - now, 10)));
    }
}

} // namespace zaza

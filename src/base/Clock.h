#pragma once
// The one clock every timed step runs on: scroll pauses and frames, the lamp
// test, sound pauses. Tests install a ManualClock and advance time instead of
// sleeping; nothing in the program sleeps or waits in a nested event loop.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace mirtos {

class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::nanoseconds; // since an arbitrary, fixed origin
    using TimerId = std::uint64_t;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Calls `fn` once, on the user-interface thread, after `delay`. Returns a
    // non-zero id for cancel().
    virtual TimerId callAfter(Duration delay, std::function<void()> fn) = 0;
    // Cancels a pending call; an id that already ran or was cancelled is ignored.
    virtual void cancel(TimerId id) = 0;
};

// The clock in force: the real one unless a test installed another.
Clock &clock();
// Installs `c` (nullptr: back to the real clock); returns the previous one.
Clock *setClock(Clock *c);

// A clock that moves only when told to. Calls fall due in time order, and a
// call scheduled while advancing runs in the same advance if it falls due.
class ManualClock final : public Clock {
public:
    TimePoint now() const override { return now_; }
    TimerId callAfter(Duration delay, std::function<void()> fn) override;
    void cancel(TimerId id) override { pending_.erase(id); }

    void advance(Duration d);
    std::size_t pendingCount() const { return pending_.size(); }
    // When the earliest pending call falls due; none when nothing is pending.
    std::optional<TimePoint> nextDue() const;
    // Moves exactly to the earliest pending call's time (never back) and runs
    // that one call; false when nothing is pending.
    bool runNext();

    // Told after every call scheduled, so that a driver can wake up.
    std::function<void()> onScheduled;

private:
    struct Call {
        TimePoint due;
        std::function<void()> fn;
    };
    // The earliest call due by `until`, first scheduled first among equals.
    std::map<TimerId, Call>::iterator earliest(TimePoint until);
    TimePoint now_{};
    TimerId next_ = 1;
    std::map<TimerId, Call> pending_;
};

// A repeating timer on the clock in force: `onTick` every interval while
// enabled.
class IntervalTimer {
public:
    IntervalTimer() = default;
    ~IntervalTimer() { setEnabled(false); }
    IntervalTimer(const IntervalTimer &) = delete;
    IntervalTimer &operator=(const IntervalTimer &) = delete;

    void setInterval(Clock::Duration interval) { interval_ = interval; }
    Clock::Duration interval() const { return interval_; }
    bool enabled() const { return pending_ != 0; }
    void setEnabled(bool on);

    std::function<void()> onTick;

private:
    void arm();
    Clock::Duration interval_ = std::chrono::seconds(1);
    Clock::TimerId pending_ = 0;
};

// Installs a clock for the lifetime of the object.
class ScopedClock {
public:
    explicit ScopedClock(Clock &c) : previous_(setClock(&c)) {}
    ~ScopedClock() { setClock(previous_); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;

private:
    Clock *previous_;
};

} // namespace mirtos

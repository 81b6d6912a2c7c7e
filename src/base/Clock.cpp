#include "base/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <memory>
#include <vector>

namespace mirtos {

namespace {

// Qt timers on the user-interface thread, against a monotonic clock. Each
// timer is kept and reused for later calls: a strip re-arming a call every
// frame creates no timer per frame.
class QtClock final : public Clock {
public:
    QtClock() { elapsed_.start(); }

    TimePoint now() const override { return std::chrono::nanoseconds(elapsed_.nsecsElapsed()); }

    TimerId callAfter(Duration delay, std::function<void()> fn) override
    {
        Slot *slot = free_.empty() ? newSlot() : free_.back();
        if (!free_.empty())
            free_.pop_back();
        slot->id = next_++;
        slot->fn = std::move(fn);
        pending_.insert(slot->id, slot);
        // Never early: a call due within a millisecond waits for the next.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay);
        slot->timer.start(static_cast<int>(qMax<std::int64_t>(0, ms.count())));
        return slot->id;
    }

    void cancel(TimerId id) override
    {
        if (Slot *slot = pending_.take(id)) {
            slot->timer.stop();
            release(slot);
        }
    }

private:
    struct Slot {
        QTimer timer;
        TimerId id = 0;
        std::function<void()> fn;
    };

    Slot *newSlot()
    {
        slots_.push_back(std::make_unique<Slot>());
        Slot *slot = slots_.back().get();
        slot->timer.setSingleShot(true);
        slot->timer.setTimerType(Qt::PreciseTimer);
        if (QCoreApplication::instance())
            slot->timer.moveToThread(QCoreApplication::instance()->thread());
        QObject::connect(&slot->timer, &QTimer::timeout, &slot->timer, [this, slot] {
            // Free before the call, which may schedule the next on this timer.
            pending_.remove(slot->id);
            auto fn = std::move(slot->fn);
            release(slot);
            if (fn)
                fn();
        });
        return slot;
    }

    void release(Slot *slot)
    {
        slot->id = 0;
        slot->fn = nullptr;
        free_.push_back(slot);
    }

    QElapsedTimer elapsed_;
    TimerId next_ = 1;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<Slot *> free_;
    QHash<TimerId, Slot *> pending_;
};

QtClock &realClock()
{
    // Kept for the whole process: timers still pending at exit stay
    // reachable instead of being torn down after the application.
    static QtClock *c = new QtClock;
    return *c;
}

Clock *installedClock = nullptr;

} // namespace

Clock &clock()
{
    return installedClock ? *installedClock : realClock();
}

Clock *setClock(Clock *c)
{
    Clock *old = installedClock;
    installedClock = c;
    return old;
}

void IntervalTimer::setEnabled(bool on)
{
    if (on == enabled())
        return;
    if (on) {
        arm();
    } else {
        clock().cancel(pending_);
        pending_ = 0;
    }
}

void IntervalTimer::arm()
{
    pending_ = clock().callAfter(interval_, [this] {
        arm(); // the next tick first: a handler may disable the timer
        if (onTick)
            onTick();
    });
}

Clock::TimerId ManualClock::callAfter(Duration delay, std::function<void()> fn)
{
    const TimerId id = next_++;
    pending_.emplace(id, Call{now_ + (delay.count() > 0 ? delay : Duration::zero()), std::move(fn)});
    if (onScheduled)
        onScheduled();
    return id;
}

std::map<Clock::TimerId, ManualClock::Call>::iterator ManualClock::earliest(TimePoint until)
{
    auto next = pending_.end();
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if (it->second.due <= until && (next == pending_.end() || it->second.due < next->second.due))
            next = it;
    return next;
}

std::optional<Clock::TimePoint> ManualClock::nextDue() const
{
    std::optional<TimePoint> due;
    for (const auto &[id, call] : pending_)
        if (!due || call.due < *due)
            due = call.due;
    return due;
}

bool ManualClock::runNext()
{
    const auto next = earliest(TimePoint::max());
    if (next == pending_.end())
        return false;
    now_ = qMax(now_, next->second.due);
    auto fn = std::move(next->second.fn);
    pending_.erase(next);
    fn();
    return true;
}

void ManualClock::advance(Duration d)
{
    const TimePoint end = now_ + d;
    for (;;) {
        const auto next = earliest(end);
        if (next == pending_.end())
            break;
        now_ = qMax(now_, next->second.due);
        auto fn = std::move(next->second.fn);
        pending_.erase(next);
        fn();
    }
    now_ = end;
}

} // namespace mirtos

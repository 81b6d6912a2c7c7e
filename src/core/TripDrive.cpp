#include "core/TripDrive.h"

#include <algorithm>
#include <utility>

namespace mirtos {

TripDrive::TripDrive(Hooks hooks, QObject *parent) : QObject(parent), hooks_(std::move(hooks)) {}

TripDrive::~TripDrive()
{
    if (timer_)
        clock().cancel(timer_);
}

int TripDrive::rowCount() const
{
    return hooks_.rowCount ? std::max(0, hooks_.rowCount()) : 0;
}

int TripDrive::row() const
{
    const int n = rowCount();
    const int r = hooks_.shownRow ? hooks_.shownRow() : -1;
    return n > 0 && r >= 0 && r < n ? r : -1;
}

Clock::Duration TripDrive::showTime(int row) const
{
    const Clock::Duration interval = interval_;
    if (row <= 0)
        return {};
    if (!times_)
        return interval * row;
    // Rows the timetable lacks follow the one before by the interval; a
    // time going back counts as the one before.
    Clock::Duration t{};
    for (int k = 1; k <= row; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const Clock::Duration next =
            i < times_->rows.size() ? interval + std::chrono::seconds(times_->rows[i].departure) : t + interval;
        t = std::max(t, next);
    }
    return t;
}

Clock::Duration TripDrive::tripTime() const
{
    switch (state_) {
    case State::Playing: return tripAt_ + (clock().now() - anchor_) * speed_;
    case State::Paused: return tripAt_;
    default: return showTime(std::max(row(), 0));
    }
}

std::optional<Clock::Duration> TripDrive::timeOfDay() const
{
    if (!times_ || !times_->firstDeparture)
        return std::nullopt;
    // Timetable times count from the first departure, which the trip
    // reaches after the lead.
    return std::chrono::seconds(*times_->firstDeparture) + tripTime() - Clock::Duration(interval_);
}

std::optional<Clock::Duration> TripDrive::timeToNext() const
{
    const int r = row();
    if (r < 0 || r >= rowCount() - 1)
        return std::nullopt;
    return std::max(Clock::Duration{}, showTime(r + 1) - tripTime());
}

QString TripDrive::stopName(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (hooks_.stopName) {
        const QString name = hooks_.stopName(row);
        if (!name.isEmpty())
            return name;
    }
    if (times_ && static_cast<std::size_t>(row) < times_->rows.size())
        return times_->rows[static_cast<std::size_t>(row)].stop;
    return {};
}

QString TripDrive::nextStop() const
{
    // The board puts the row shown under 「次は」, except at the first stop,
    // where it names the stop the bus stands at.
    const int r = row();
    return r < 0 ? QString() : stopName(r == 0 ? 1 : r);
}

void TripDrive::setTripTime(Clock::Duration t)
{
    tripAt_ = t;
    anchor_ = clock().now();
}

// A new interval or timetable keeps how far the trip is into the dwell at
// the row shown (up to the new dwell), so that the stops ahead keep their
// spacing rather than falling due at once.
void TripDrive::keepDwell(const std::function<void()> &change)
{
    const int r = row();
    if (state_ == State::Stopped || r < 0) {
        change();
        return;
    }
    const Clock::Duration into = tripTime() - showTime(r);
    change();
    const Clock::Duration from = showTime(r);
    const Clock::Duration to = r + 1 < rowCount() ? showTime(r + 1) : from;
    setTripTime(std::clamp(from + into, from, std::max(from, to)));
}

void TripDrive::setTimes(std::optional<TripTimes> times)
{
    keepDwell([&] { times_ = std::move(times); });
    schedule();
    Q_EMIT changed();
}

void TripDrive::setInterval(std::chrono::seconds interval)
{
    interval = std::max(interval, std::chrono::seconds(1));
    if (interval == interval_)
        return;
    keepDwell([&] { interval_ = interval; });
    schedule();
    Q_EMIT changed();
}

void TripDrive::setSpeed(int factor)
{
    factor = std::max(factor, 1);
    if (factor == speed_)
        return;
    if (state_ == State::Playing)
        setTripTime(tripTime());
    speed_ = factor;
    schedule();
    Q_EMIT changed();
}

void TripDrive::setWaitForVoice(bool wait)
{
    if (wait == waitForVoice_)
        return;
    waitForVoice_ = wait;
    Q_EMIT changed();
}

void TripDrive::play()
{
    if (state_ == State::Playing)
        return;
    const int r = row();
    if (r < 0)
        return;
    if (state_ == State::Stopped)
        tripAt_ = showTime(r);
    anchor_ = clock().now();
    lastRow_ = r;
    if (r >= rowCount() - 1)
        return finish();
    state_ = State::Playing;
    schedule();
    Q_EMIT changed();
}

void TripDrive::pause()
{
    if (state_ != State::Playing)
        return;
    tripAt_ = tripTime();
    state_ = State::Paused;
    cancelPending();
    Q_EMIT changed();
}

void TripDrive::stop()
{
    cancelPending();
    const bool was = state_ != State::Stopped;
    state_ = State::Stopped;
    tripAt_ = {};
    if (was)
        Q_EMIT changed();
}

void TripDrive::finish()
{
    // The last stop's announcements are heard to their end.
    cancelPending(false);
    state_ = State::Stopped;
    tripAt_ = {};
    Q_EMIT changed();
    Q_EMIT finished();
}

void TripDrive::cancelPending(bool announcements)
{
    if (timer_)
        clock().cancel(timer_);
    timer_ = 0;
    const bool wasBusy = std::exchange(busy_, false);
    if (wasBusy)
        ++serial_; // its done, should it come, is too late
    if ((wasBusy || announcements) && hooks_.cancel)
        hooks_.cancel();
    ownTarget_ = -1;
}

void TripDrive::jumpTo(int target)
{
    const int r = row();
    if (r < 0)
        return;
    target = std::clamp(target, 0, rowCount() - 1);
    cancelPending();
    if (state_ != State::Stopped)
        setTripTime(showTime(target));
    if (target == r || !hooks_.jump) {
        schedule();
        Q_EMIT changed();
        return;
    }
    busy_ = true;
    ownTarget_ = target;
    const unsigned long serial = ++serial_;
    Q_EMIT changed();
    hooks_.jump(target, [this, serial, r, target] { departed(serial, r, target); });
}

void TripDrive::shownRowChanged()
{
    const int r = row();
    if (r == lastRow_)
        return;
    lastRow_ = r;
    if (state_ == State::Stopped) {
        Q_EMIT changed();
        return;
    }
    if (r < 0)
        return stop();
    // A row the drive did not step to: the trip goes on from its show time.
    if (!(busy_ && r == ownTarget_))
        setTripTime(showTime(r));
    if (state_ == State::Playing && !busy_) {
        if (r >= rowCount() - 1)
            return finish();
        schedule();
    }
    Q_EMIT changed();
}

void TripDrive::schedule()
{
    if (timer_)
        clock().cancel(timer_);
    timer_ = 0;
    if (state_ != State::Playing || busy_)
        return;
    const int r = row();
    if (r < 0)
        return stop();
    if (r >= rowCount() - 1)
        return finish();
    const Clock::Duration left = std::max(Clock::Duration{}, showTime(r + 1) - tripTime());
    // Rounded up: the trip time has reached the departure when it runs.
    const Clock::Duration wall = (left + Clock::Duration(speed_ - 1)) / speed_;
    timer_ = clock().callAfter(wall, [this] {
        timer_ = 0;
        departNow();
    });
}

void TripDrive::departNow()
{
    const int r = row();
    if (r < 0)
        return stop();
    if (r >= rowCount() - 1)
        return finish();
    if (!hooks_.depart)
        return pause();
    busy_ = true;
    ownTarget_ = r + 1;
    const unsigned long serial = ++serial_;
    hooks_.depart(waitForVoice_, [this, serial, r] { departed(serial, r, -1); });
}

void TripDrive::departed(unsigned long serial, int from, int jumpTarget)
{
    if (!busy_ || serial != serial_)
        return;
    shownRowChanged(); // for owners that do not report every row
    busy_ = false;
    ownTarget_ = -1;
    const int r = row();
    if (r < 0)
        return stop();
    // A jump that did not arrive: the trip follows the board.
    if (jumpTarget >= 0 && r != jumpTarget && state_ != State::Stopped)
        setTripTime(showTime(r));
    if (state_ != State::Playing) {
        Q_EMIT changed();
        return;
    }
    if (r == from)
        return pause(); // the board did not move: refused, or blanked
    if (r >= rowCount() - 1)
        return finish();
    schedule();
    Q_EMIT changed();
}

} // namespace mirtos

#include "moc_TripDrive.cpp"

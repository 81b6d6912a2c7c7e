#pragma once
// Drives a trip on its own: the board departs from each stop when the trip's
// time comes, by a fixed interval per stop or by the trip's timetable.
//
// Trip time counts from the moment the first stop is shown. Row k (0-based)
// is shown from trip time k x I with the interval I; with a timetable, from
// lead + departure(k - 1), the lead (the boarding time at the first stop)
// being I. The speed divides wall time: at x10 trip time runs ten times as
// fast. The drive never counts steps itself: it follows the row the board
// shows, so a step by hand moves the trip time to that row's show time.
//
// A departure is due at its trip time, and never before the previous
// departure's commands are done. By default the timetable wins: the depart
// hook steps the board at once, its announcements going on beside the trip
// and ending, faded, at the next departure. Waiting for the voice, the
// departure is done once its announcements have been spoken (a long one
// delays the next stop; the stops after it keep their trip times, so the
// drive catches up). A departure that leaves the board where it was (its
// command refused, the board blanked) pauses the drive. At the last stop
// the drive stops and emits finished().

#include "base/Clock.h"
#include "farefile/TripTimes.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace mirtos {

class TripDrive : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused };
    using Done = std::function<void()>;
    struct Hooks {
        std::function<int()> shownRow; // 0-based row the board shows, -1 none (no route)
        std::function<int()> rowCount; // rows of the route set
        // Posts one departure to the command queue: 「送り」 on the announcement
        // group until a line steps the board when announcements are loaded,
        // else 「データ送り」. `done` runs once, when the board has stepped, or
        // with `waitForVoice` when the announcements are spoken too (also when
        // its commands were dropped).
        std::function<void(bool waitForVoice, Done done)> depart;
        // Posts the data steps that bring the board to `row`, without
        // announcements; `done` runs once, as for depart.
        std::function<void(int row, Done done)> jump;
        // Ends the departure in progress, if any: its remaining commands are
        // not posted and its `done` is not called. Also told when the drive
        // stops or jumps, to end announcements still going on. May be empty.
        std::function<void()> cancel;
        // The name of row `row`'s stop; empty or missing: the timetable's.
        std::function<QString(int row)> stopName;
    };
    static constexpr int kSpeeds[] = {1, 2, 5, 10, 30, 60};
    static constexpr std::chrono::seconds kDefaultInterval{30};

    explicit TripDrive(Hooks hooks, QObject *parent = nullptr);
    ~TripDrive() override;

    void setTimes(std::optional<TripTimes> times); // none: a fixed interval per stop
    const std::optional<TripTimes> &times() const { return times_; }
    void setInterval(std::chrono::seconds interval); // at least 1 s
    std::chrono::seconds interval() const { return interval_; }
    void setSpeed(int factor); // 1 or more; the box offers kSpeeds
    int speed() const { return speed_; }
    // Whether a departure waits for its announcements to be spoken (off:
    // the timetable wins); taken from the next departure.
    void setWaitForVoice(bool wait);
    bool waitForVoice() const { return waitForVoice_; }

    // From Stopped the trip starts at the row shown, at the trip time that
    // row was first shown; from Paused it goes on. Nothing without a route;
    // at the last stop it only stops there (finished()).
    void play();
    void pause(); // holds the trip time
    void stop();  // back to Stopped, position forgotten
    void togglePlay() { state_ == State::Playing ? pause() : play(); }
    // Moves the board to `row` (clamped to the route) and the trip time to
    // that row's show time; the state stays.
    void jumpTo(int row);
    // The owner calls this whenever the board shows a row (maybe the same).
    void shownRowChanged();

    State state() const { return state_; }
    int row() const;      // the row shown, -1 none
    int rowCount() const; // rows of the route set
    // Trip time: where the trip is (when Stopped, where play would start).
    Clock::Duration tripTime() const;
    // Trip time at which row `row` is shown.
    Clock::Duration showTime(int row) const;
    // The time of day at the trip time, in seconds since midnight (may pass
    // 24 h), when the timetable knows its first departure.
    std::optional<Clock::Duration> timeOfDay() const;
    // Trip time left until the next stop is shown; none at the last stop or
    // without a route.
    std::optional<Clock::Duration> timeToNext() const;
    // The next stop's name, as the board announces it under 「次は」: the
    // row shown's (row k is shown on the way to stop k, the last one too);
    // at the first stop, where the board names the stop the bus stands at,
    // row 1's. Empty without a route.
    QString nextStop() const;
    QString stopName(int row) const;

Q_SIGNALS:
    void changed();  // state, speed, interval, timetable, position
    void finished(); // the last stop is shown (the drive stops there)

private:
    void setTripTime(Clock::Duration t); // re-anchors the running trip time
    void schedule();
    void departNow();
    // The departure (jumpTarget -1) or jump from row `from` is over.
    void departed(unsigned long serial, int from, int jumpTarget);
    void keepDwell(const std::function<void()> &change);
    // Ends the timer and the departure or jump in progress; with
    // `announcements`, the announcements that go on after a departure too.
    void cancelPending(bool announcements = true);
    void finish();

    Hooks hooks_;
    std::optional<TripTimes> times_;
    std::chrono::seconds interval_ = kDefaultInterval;
    int speed_ = 1;
    bool waitForVoice_ = false;
    State state_ = State::Stopped;
    // The trip time at `anchor_` (clock time), running while Playing.
    Clock::Duration tripAt_{};
    Clock::TimePoint anchor_{};
    Clock::TimerId timer_ = 0;
    // The departure or jump in progress; a serial so that a late `done`
    // from one that was cancelled is ignored.
    bool busy_ = false;
    unsigned long serial_ = 0;
    int ownTarget_ = -1; // the row the drive's own departure or jump goes to
    int lastRow_ = -1;
};

} // namespace mirtos

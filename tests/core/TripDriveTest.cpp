#include "core/TripDrive.h"

#include "base/Clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

// A board of `count` rows that each departure steps at once, as the
// command queue does when nothing waits; `hold` keeps a departure's done
// back, as a long announcement does.
class TripDriveRun : public ::testing::Test {
protected:
    TripDrive::Hooks hooks()
    {
        TripDrive::Hooks h;
        h.shownRow = [this] { return shown; };
        h.rowCount = [this] { return count; };
        h.depart = [this](bool, TripDrive::Done done) {
            departures.push_back(time.now());
            if (refuse)
                return done();
            ++shown;
            drive.shownRowChanged();
            if (hold)
                held = std::move(done);
            else
                done();
        };
        h.jump = [this](int row, TripDrive::Done done) {
            jumps.push_back(row);
            if (!refuse) {
                shown = row;
                drive.shownRowChanged();
            }
            done();
        };
        h.cancel = [this] { ++cancels; };
        h.stopName = [](int row) { return QStringLiteral("停留所%1").arg(row); };
        return h;
    }
    // The wall time each row was first shown at, from now on.
    std::vector<Clock::Duration> shownAt(Clock::Duration until)
    {
        std::vector<Clock::Duration> at{time.now()};
        int last = shown;
        while (time.now() < until) {
            const auto due = time.nextDue();
            if (!due || *due > until)
                break;
            time.runNext();
            if (shown != last) {
                at.push_back(time.now());
                last = shown;
            }
        }
        return at;
    }
    void manualStep(int row)
    {
        shown = row;
        drive.shownRowChanged();
    }

    ManualClock time;
    ScopedClock useTime{time};
    int shown = 0, count = 5, cancels = 0;
    bool hold = false, refuse = false;
    TripDrive::Done held;
    std::vector<Clock::Duration> departures;
    std::vector<int> jumps;
    TripDrive drive{hooks()};
};

TEST_F(TripDriveRun, RowKIsShownAtKIntervalsDividedByTheSpeed)
{
    struct Case {
        int speed;
        std::chrono::seconds interval;
        Clock::Duration step;
    } cases[] = {{1, 10s, 10s}, {10, 10s, 1s}, {60, 30s, 500ms}, {2, 30s, 15s}, {1, TripDrive::kDefaultInterval, 30s}};
    for (const Case &c : cases) {
        shown = 0;
        drive.stop();
        drive.setInterval(c.interval);
        drive.setSpeed(c.speed);
        const Clock::Duration start = time.now();
        drive.play();
        ASSERT_EQ(drive.state(), TripDrive::State::Playing);
        const auto at = shownAt(start + 10min);
        ASSERT_EQ(at.size(), 5u) << c.speed;
        for (std::size_t k = 0; k < at.size(); ++k)
            EXPECT_EQ(at[k] - start, c.step * static_cast<int>(k)) << "speed " << c.speed << " row " << k;
        EXPECT_EQ(drive.state(), TripDrive::State::Stopped) << "the last stop ends the drive";
    }
}

TEST_F(TripDriveRun, PauseHoldsTheTripTimeAndPlayGoesOn)
{
    drive.setInterval(10s);
    drive.play();
    time.advance(4s);
    drive.pause();
    EXPECT_EQ(drive.state(), TripDrive::State::Paused);
    time.advance(100s);
    EXPECT_EQ(shown, 0) << "held";
    EXPECT_EQ(drive.tripTime(), 4s);
    EXPECT_EQ(drive.timeToNext(), Clock::Duration(6s));
    drive.play();
    time.advance(6s - 1ns);
    EXPECT_EQ(shown, 0);
    time.advance(1ns);
    EXPECT_EQ(shown, 1) << "six seconds of trip time were left";
    // Faster while playing: the rest of the dwell runs ten times as fast.
    time.advance(5s);
    drive.setSpeed(10);
    time.advance(500ms - 1ns);
    EXPECT_EQ(shown, 1);
    time.advance(1ns);
    EXPECT_EQ(shown, 2);
}

TEST_F(TripDriveRun, PlayFromStoppedStartsAtTheRowShownAndStopForgets)
{
    drive.setInterval(10s);
    shown = 2;
    EXPECT_EQ(drive.tripTime(), 20s) << "where play starts";
    drive.play();
    time.advance(5s);
    EXPECT_EQ(drive.tripTime(), 25s);
    drive.stop();
    EXPECT_EQ(drive.state(), TripDrive::State::Stopped);
    time.advance(100s);
    EXPECT_EQ(shown, 2) << "stopped";
    EXPECT_EQ(drive.tripTime(), 20s);
    // Nothing without a route.
    count = 0;
    drive.play();
    EXPECT_EQ(drive.state(), TripDrive::State::Stopped);
}

TEST_F(TripDriveRun, AManualStepMovesTheTripToThatRow)
{
    drive.setInterval(10s);
    drive.play();
    time.advance(5s);
    manualStep(2); // forward past row 1
    EXPECT_EQ(drive.tripTime(), 20s);
    time.advance(10s - 1ns);
    EXPECT_EQ(shown, 2) << "row 3 is due a whole interval after the step";
    time.advance(1ns);
    EXPECT_EQ(shown, 3);
    time.advance(3s);
    manualStep(1); // back
    EXPECT_EQ(drive.tripTime(), 10s);
    time.advance(10s);
    EXPECT_EQ(shown, 2);
    // While paused the held trip time moves too.
    drive.pause();
    manualStep(3);
    EXPECT_EQ(drive.tripTime(), 30s);
    EXPECT_EQ(drive.state(), TripDrive::State::Paused);
}

TEST_F(TripDriveRun, TheLastStopStopsTheDriveOnce)
{
    QSignalSpy finished(&drive, &TripDrive::finished);
    drive.setInterval(10s);
    drive.play();
    time.advance(10min);
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(departures.size(), 4u);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(drive.state(), TripDrive::State::Stopped);
    EXPECT_EQ(time.pendingCount(), 0u);
    EXPECT_FALSE(drive.timeToNext());
    EXPECT_EQ(drive.nextStop(), QStringLiteral("停留所4")) << "the board announces the last stop too";
    // Stepped there by hand while driving, and played at the last stop.
    shown = 2;
    drive.play();
    manualStep(4);
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(drive.state(), TripDrive::State::Stopped);
    drive.play();
    EXPECT_EQ(finished.count(), 3);
    EXPECT_EQ(drive.state(), TripDrive::State::Stopped);
}

TEST_F(TripDriveRun, ATimetableGivesEachRowLeadPlusThePreviousDeparture)
{
    TripTimes times;
    times.firstDeparture = 8 * 3600 + 15 * 60; // 08:15:00
    const int departure[] = {0, 60, 150, 150, 200};
    for (int k = 0; k < 5; ++k)
        times.rows.push_back({k + 1, departure[k] - 10, departure[k], QStringLiteral("表%1").arg(k)});
    drive.setInterval(20s); // the lead
    drive.setTimes(times);
    const Clock::Duration start = time.now();
    drive.play();
    EXPECT_EQ(drive.timeOfDay(), Clock::Duration(8h + 15min - 20s)) << "boarding before the first departure";
    const auto at = shownAt(start + 10min);
    ASSERT_EQ(at.size(), 5u);
    const Clock::Duration want[] = {0s, 20s, 80s, 170s, 170s};
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(at[k] - start, want[k]) << "row " << k;
    // The names come from the hook, else the timetable.
    drive.stop();
    shown = 0;
    EXPECT_EQ(drive.nextStop(), QStringLiteral("停留所1")) << "from the first stop, the one its step announces";
    shown = 2;
    EXPECT_EQ(drive.nextStop(), QStringLiteral("停留所2")) << "the row shown, as the board's 「次は」";
    shown = 0;
    TripDrive bare{{[this] { return shown; }, [this] { return count; }, {}, {}, {}, {}}};
    bare.setTimes(times);
    EXPECT_EQ(bare.nextStop(), QStringLiteral("表1"));
    times.firstDeparture.reset();
    bare.setTimes(times);
    EXPECT_FALSE(bare.timeOfDay()) << "unknown without the first departure";
}

TEST_F(TripDriveRun, TheNextDepartureWaitsForThePreviousOnesCommands)
{
    drive.setInterval(10s);
    hold = true;
    drive.play();
    time.advance(10s);
    ASSERT_EQ(shown, 1);
    time.advance(25s); // row 2 was due at 20 s, row 3 at 30 s
    EXPECT_EQ(departures.size(), 1u) << "its commands still run";
    hold = false;
    std::exchange(held, {})();
    time.advance(0s);
    EXPECT_EQ(departures.size(), 3u) << "both due already: at once, one after the other";
    EXPECT_EQ(shown, 3);
    time.advance(5s - 1ns);
    EXPECT_EQ(shown, 3) << "row 4 keeps its trip time, 40 s";
    time.advance(1ns);
    EXPECT_EQ(shown, 4);
}

TEST_F(TripDriveRun, PauseCancelsTheDepartureInProgress)
{
    drive.setInterval(10s);
    hold = true;
    drive.play();
    time.advance(10s);
    drive.pause();
    EXPECT_EQ(cancels, 1);
    std::exchange(held, {})(); // too late: ignored
    EXPECT_EQ(drive.state(), TripDrive::State::Paused);
    EXPECT_EQ(time.pendingCount(), 0u);
}

TEST_F(TripDriveRun, ADepartureThatLeavesTheBoardPausesTheDrive)
{
    drive.setInterval(10s);
    drive.play();
    refuse = true;
    time.advance(10s);
    EXPECT_EQ(drive.state(), TripDrive::State::Paused);
    EXPECT_EQ(time.pendingCount(), 0u) << "no retry at once, over and over";
    refuse = false;
    drive.play();
    time.advance(0s);
    EXPECT_EQ(shown, 1) << "due already";
}

TEST_F(TripDriveRun, JumpToMovesTheBoardAndTheTrip)
{
    QSignalSpy changed(&drive, &TripDrive::changed);
    drive.setInterval(10s);
    drive.play();
    time.advance(3s);
    drive.jumpTo(3);
    EXPECT_EQ(jumps, std::vector<int>{3});
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(drive.tripTime(), 30s);
    EXPECT_EQ(drive.state(), TripDrive::State::Playing);
    EXPECT_GT(changed.count(), 0);
    time.advance(10s - 1ns);
    EXPECT_TRUE(departures.empty()) << "a jump is no departure";
    time.advance(1ns);
    EXPECT_EQ(shown, 4);
    // Stopped, and beyond the ends: clamped.
    drive.jumpTo(-5);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(drive.state(), TripDrive::State::Stopped);
    drive.jumpTo(99);
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(drive.tripTime(), 40s);
    // A jump that did not arrive: the trip stays with the board, paused.
    shown = 1;
    drive.play();
    refuse = true;
    drive.jumpTo(3);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(drive.tripTime(), 10s);
    EXPECT_EQ(drive.state(), TripDrive::State::Paused);
}

TEST_F(TripDriveRun, ANewIntervalKeepsTheTimeIntoTheDwell)
{
    drive.setInterval(30s);
    shown = 3;
    drive.play();
    time.advance(8s);
    drive.setInterval(10s);
    EXPECT_EQ(drive.tripTime(), 38s) << "8 s into row 3, 30 s on the new interval";
    time.advance(2s - 1ns);
    EXPECT_EQ(shown, 3);
    time.advance(1ns);
    EXPECT_EQ(shown, 4);
}

} // namespace
} // namespace mirtos

#include "core/ui/DriveWindow.h"

#include "base/Clock.h"
#include "core/CommandModel.h"
#include "core/DriveCommands.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

// The box over a drive of ten stops that each departure or jump moves at
// once.
class DriveBox : public ::testing::Test {
protected:
    TripDrive::Hooks boxHooks()
    {
        TripDrive::Hooks h;
        h.shownRow = [this] { return shown; };
        h.rowCount = [] { return 10; };
        h.depart = [this](bool, TripDrive::Done done) {
            ++shown;
            drive.shownRowChanged();
            done();
        };
        h.jump = [this](int row, TripDrive::Done done) {
            shown = row;
            drive.shownRowChanged();
            done();
        };
        h.stopName = [](int row) { return QStringLiteral("バス停%1").arg(row); };
        return h;
    }
    // The drive's commands on a board that shows a route unless `shown` is
    // -1, and may be blanked.
    void SetUp() override
    {
        model.setSituation([this] {
            CommandSituation s;
            s.routeReady = shown >= 0;
            s.blank = blank;
            readDriveSituation(s, drive);
            return s;
        });
        installDriveCommands(model, drive);
        drive.setInterval(10s);
        box.show();
        box.resize(400, box.sizeHint().height());
        box.activateWindow();
    }
    // ▶ ⏸ ⏹ enabled.
    std::array<bool, 3> buttons() const
    {
        return {box.playButton()->isEnabled(), box.pauseButton()->isEnabled(), box.stopButton()->isEnabled()};
    }

    ManualClock time;
    ScopedClock useTime{time};
    int shown = 0;
    bool blank = false;
    TripDrive drive{boxHooks()};
    CommandQueue queue;
    CommandModel model{queue};
    DriveWindow box{drive, model};
};

// Every text in the box is drawn by the font it is shown in: a sign the
// font lacks shows as an empty box.
TEST_F(DriveBox, EveryTextCanBeDrawnByItsFont)
{
    const auto drawable = [](const QWidget *w, const QString &text) {
        const QFontMetrics metrics(w->font());
        for (const char32_t c : text.toUcs4())
            if (!QChar::isSpace(c) && !metrics.inFontUcs4(c))
                return false;
        return true;
    };
    for (const QPushButton *b : box.findChildren<QPushButton *>()) {
        EXPECT_TRUE(drawable(b, b->text())) << b->text().toStdString();
        EXPECT_FALSE(b->text().isEmpty() && b->icon().isNull()) << "a button shows something";
    }
    for (const QLabel *l : box.findChildren<QLabel *>())
        EXPECT_TRUE(drawable(l, l->text())) << l->text().toStdString();
}

TEST_F(DriveBox, TheButtonsFollowTheState)
{
    using B = std::array<bool, 3>;
    EXPECT_EQ(buttons(), (B{true, false, false})) << "stopped";
    box.playButton()->click();
    EXPECT_EQ(drive.state(), TripDrive::State::Playing);
    EXPECT_EQ(buttons(), (B{false, true, true})) << "playing";
    box.pauseButton()->click();
    EXPECT_EQ(drive.state(), TripDrive::State::Paused);
    EXPECT_EQ(buttons(), (B{true, false, true})) << "paused";
    drive.play(); // from elsewhere: the box follows at once
    EXPECT_EQ(buttons(), (B{false, true, true}));
    box.stopButton()->click();
    EXPECT_EQ(drive.state(), TripDrive::State::Stopped);
    EXPECT_EQ(buttons(), (B{true, false, false}));
    // A blanked board takes no drive.
    blank = true;
    model.refresh();
    EXPECT_EQ(buttons(), (B{false, false, false}));
    EXPECT_FALSE(box.stopsBar()->isEnabled());
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(drive.state(), TripDrive::State::Stopped) << "Space is refused too";
    blank = false;
    // At the last stop there is nothing left to play.
    shown = 9;
    drive.shownRowChanged();
    EXPECT_EQ(buttons(), (B{false, false, false}));
    shown = 0;
    drive.shownRowChanged();
    EXPECT_EQ(buttons(), (B{true, false, false}));
    // No route: nothing to play.
    shown = -1;
    model.refresh();
    box.refresh();
    EXPECT_EQ(buttons(), (B{false, false, false}));
    EXPECT_EQ(box.positionLabel()->text(), QStringLiteral("系統未設定"));
}

TEST_F(DriveBox, SpaceTogglesPlayAndPause)
{
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(drive.state(), TripDrive::State::Playing);
    QTest::keyClick(box.stopsBar(), Qt::Key_Space);
    EXPECT_EQ(drive.state(), TripDrive::State::Paused);
    QTest::keyClick(box.intervalBox(), Qt::Key_Space);
    EXPECT_EQ(drive.state(), TripDrive::State::Playing) << "also in the interval box";
    EXPECT_EQ(box.intervalBox()->value(), 10);
}

TEST_F(DriveBox, TheTimesAndTheNextStopAreShown)
{
    EXPECT_EQ(box.timeLabel()->text(), QStringLiteral("経過 00:00:00"));
    EXPECT_EQ(box.nextTimeLabel()->text(), QStringLiteral("次の停留所まで 0:10"));
    EXPECT_EQ(box.nextStopLabel()->text(), QStringLiteral("次は バス停1"));
    EXPECT_EQ(box.positionLabel()->text(), QStringLiteral("1 / 10"));
    drive.play();
    time.advance(3500ms);
    EXPECT_EQ(box.timeLabel()->text(), QStringLiteral("経過 00:00:03")) << "the times run while playing";
    EXPECT_EQ(box.nextTimeLabel()->text(), QStringLiteral("次の停留所まで 0:07"));
    time.advance(6500ms);
    EXPECT_EQ(box.positionLabel()->text(), QStringLiteral("2 / 10"));
    EXPECT_EQ(box.nextStopLabel()->text(), QStringLiteral("次は バス停1")) << "the row shown, as the board says";
    // A timetable that knows its first departure gives the time of day.
    TripTimes times;
    times.firstDeparture = 25 * 3600 + 5 * 60; // 01:05 past midnight, as GTFS writes it
    for (int k = 0; k < 10; ++k)
        times.rows.push_back({k + 1, 60 * k, 60 * k, {}});
    drive.setTimes(times);
    EXPECT_EQ(box.timeLabel()->text(), QStringLiteral("時刻 01:05:00")) << "at the first departure";
    // The speed box sets the speed.
    box.speedBox()->setCurrentIndex(box.speedBox()->findText(QStringLiteral("×30")));
    Q_EMIT box.speedBox()->activated(box.speedBox()->currentIndex());
    EXPECT_EQ(drive.speed(), 30);
    box.intervalBox()->setValue(45);
    EXPECT_EQ(drive.interval(), 45s);
}

TEST_F(DriveBox, TheBarOfStopsJumpsByClickOrKeys)
{
    StopsBar *bar = box.stopsBar();
    ASSERT_EQ(bar->count(), 10);
    const int cell = bar->width() / 10;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(cell * 7 + cell / 2, bar->height() / 2));
    EXPECT_EQ(shown, 7);
    EXPECT_EQ(bar->shown(), 7);
    EXPECT_EQ(box.positionLabel()->text(), QStringLiteral("8 / 10"));
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Left);
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(shown, 7) << "the keys choose";
    EXPECT_EQ(bar->chosen(), 5);
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_EQ(shown, 5) << "Enter jumps";
    QTest::keyClick(bar, Qt::Key_End);
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->chosen(), 9) << "held at the end";
    EXPECT_EQ(bar->stopAt(-5), 0);
    EXPECT_EQ(bar->stopAt(bar->width() + 5), 9);
}

TEST(DriveTextTest, ClockAndTimeLeft)
{
    EXPECT_EQ(driveClockText(3725s + 900ms, false), QStringLiteral("01:02:05"));
    EXPECT_EQ(driveClockText(25h + 1s, true), QStringLiteral("01:00:01")) << "past midnight wraps";
    EXPECT_EQ(driveClockText(-30s, true), QStringLiteral("23:59:30"));
    EXPECT_EQ(driveLeftText(61s + 1ms), QStringLiteral("1:02")) << "rounded up";
    EXPECT_EQ(driveLeftText(0s), QStringLiteral("0:00"));
}

} // namespace
} // namespace mirtos

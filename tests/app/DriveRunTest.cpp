#include "../TestFiles.h"
#include "SimulatorHarness.h"
#include "TalkingSpeaker.h"

#include "core/ui/DriveWindow.h"
#include "sound/Speaker.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

// The sample route 1 (30 stops) driven in the whole program.
class DriveRun : public ::testing::Test {
protected:
    void begin(bool announcements = false) { h.startOnSample(announcements ? &speaker : nullptr); }
    // The route set at the present time, the drive played once the first
    // stop is shown (as --drive does).
    void routeSetAndDrive()
    {
        h.sim.keypad().RouteField = QStringLiteral("1");
        h.sim.keypad().SectionField = QStringLiteral("1");
        h.sim.postSetRoute(1, [this](bool ok) {
            ASSERT_TRUE(ok);
            h.sim.drive().play();
        });
    }
    int row() { return h.sim.route().CurRow; }

    test::SimulatorHarness h;
    test::TalkingSpeaker speaker;
};

TEST_F(DriveRun, RowKIsShownThreePlusKIntervalsAfterTheRouteSet)
{
    begin();
    h.sim.drive().setInterval(10s);
    routeSetAndDrive();
    h.time.advance(3s);
    ASSERT_EQ(h.sim.drive().state(), TripDrive::State::Playing);
    for (int k = 1; k <= 4; ++k) {
        h.time.advance(10s - 1ns);
        EXPECT_EQ(row(), k - 1) << "before " << 3 + 10 * k << " s";
        h.time.advance(1ns);
        EXPECT_EQ(row(), k) << "at " << 3 + 10 * k << " s";
    }
    // ×10: a stop a second.
    h.sim.drive().setSpeed(10);
    h.time.advance(1s);
    EXPECT_EQ(row(), 5);
    // ⏸ holds it.
    h.sim.drive().pause();
    h.time.advance(1h);
    EXPECT_EQ(row(), 5);
}

TEST_F(DriveRun, AStepOnThePanelMovesTheDrive)
{
    begin();
    h.sim.drive().setInterval(10s);
    routeSetAndDrive();
    h.time.advance(3s + 5s);
    h.sim.panel().cmdNext()->click();
    ASSERT_EQ(row(), 1);
    h.time.advance(10s - 1ns);
    EXPECT_EQ(row(), 1) << "row 2 is due a whole interval after the step";
    h.time.advance(1ns);
    EXPECT_EQ(row(), 2);
}

TEST_F(DriveRun, TheLastStopEndsTheDrive)
{
    begin();
    h.sim.drive().setInterval(10s);
    routeSetAndDrive();
    h.time.advance(3s);
    int finished = 0;
    QObject::connect(&h.sim.drive(), &TripDrive::finished, [&finished] { ++finished; });
    h.sim.drive().setSpeed(60);
    h.time.advance(1h);
    EXPECT_EQ(row(), h.sim.route().RowCount - 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(h.sim.drive().state(), TripDrive::State::Stopped);
}

// The route's timetable beside its fare file paces the drive: row k from
// the lead (one interval) plus the departure from row k - 1. One that does
// not fit the route is told and the interval paces it instead.
TEST_F(DriveRun, TheTimesFileBesideTheFareFilePacesTheDrive)
{
    QTemporaryDir fares;
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIRTOS_SAMPLE_DIR "/1.hy3"), fares.filePath(QStringLiteral("1.hy3"))));
    const auto writeTimes = [&](int rows, int minutesApart) {
        QByteArray csv = "# trip t1, first departure 07:00:00\nrow,arrival,departure,stop\n";
        for (int r = 1; r <= rows; ++r)
            csv += QByteArray::number(r) + ',' + QByteArray::number((r - 1) * 60 * minutesApart) + ',' +
                   QByteArray::number((r - 1) * 60 * minutesApart + (r == 1 ? 0 : 20)) + ",s\n";
        ASSERT_TRUE(test::writeFile(fares.filePath(QStringLiteral("1TIMES.csv")), csv)); // the name as any case
    };
    writeTimes(30, 2);
    h.sim.options().FareDir = fares.path();
    h.sim.start(false);
    h.sim.drive().setInterval(10s);
    routeSetAndDrive();
    h.time.advance(3s);
    ASSERT_TRUE(h.sim.drive().times().has_value());
    EXPECT_TRUE(h.messages.shown.empty());
    // The first departure (07:00:00) comes after the lead.
    ASSERT_EQ(h.sim.drive().timeOfDay(), std::optional<Clock::Duration>(7h - 10s));
    // Row 1 after the lead (10 s) plus row 1's departure (0 s); row 2
    // after 10 s plus 2 min 20 s; row 3 after 10 s plus 4 min 20 s.
    const Clock::Duration shows[] = {10s, 10s + 140s, 10s + 260s};
    Clock::Duration at{};
    for (int k = 1; k <= 3; ++k) {
        h.time.advance(shows[k - 1] - at - 1ns);
        EXPECT_EQ(row(), k - 1) << "row " << k;
        h.time.advance(1ns);
        EXPECT_EQ(row(), k) << "row " << k;
        at = shows[k - 1];
    }

    // A timetable of the wrong length: told, and the interval paces the drive.
    writeTimes(29, 2);
    routeSetAndDrive();
    h.time.advance(3s);
    EXPECT_FALSE(h.sim.drive().times().has_value());
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(
        h.messages.shown[0].text.startsWith(QStringLiteral("時刻表 %1 は使えないため、運行は一定の間隔で進みます。\n")
                                                .arg(fares.filePath(QStringLiteral("1TIMES.csv")))))
        << h.messages.shown[0].text.toStdString();
    h.time.advance(10s);
    EXPECT_EQ(row(), 1);
}

// Lines of 7 s at 10 s a stop. By default the timetable wins: each stop
// changes at 3 + k x 10 s, a line still spoken at a departure fades out and
// the line after it follows the fade. Waiting for the voice, each departure
// waits until the line before has ended (the welcome first), as the poll
// sees it.
TEST_F(DriveRun, StopsChangeAtTheirTimesUnlessTheDriveWaitsForTheVoice)
{
    struct Case {
        bool wait;
        std::vector<Clock::Duration> changes; // row k from changes[k - 1]
        std::vector<Clock::Duration> fades;
    };
    const Case cases[] = {
        {false, {13s, 23s, 33s, 43s}, {23s}},
        {true, {20s, 27s, 34s, 43s}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wait ? "waiting for the voice" : "the timetable wins");
        test::SimulatorHarness run;
        test::TalkingSpeaker voice;
        voice.lineLength = 7s;
        run.startOnSample(&voice);
        run.sim.drive().setInterval(10s);
        CommandArgs wait;
        wait.on = c.wait;
        run.sim.commandModel().trigger(CommandId::DriveWaitForVoice, wait);
        ASSERT_EQ(run.sim.drive().waitForVoice(), c.wait);
        const Clock::TimePoint t0 = run.time.now();
        run.sim.keypad().RouteField = QStringLiteral("1");
        run.sim.keypad().SectionField = QStringLiteral("1");
        run.sim.postSetRoute(1, [&run](bool ok) {
            ASSERT_TRUE(ok);
            run.sim.drive().play();
        });
        const Clock::Duration slack = c.wait ? PanelControls::kSpeechPoll : Clock::Duration{};
        for (std::size_t k = 1; k <= c.changes.size(); ++k) {
            run.time.advance(t0 + c.changes[k - 1] - 1ns - run.time.now());
            EXPECT_EQ(run.sim.route().CurRow, int(k) - 1) << "just before " << c.changes[k - 1].count();
            run.time.advance(1ns + slack);
            EXPECT_EQ(run.sim.route().CurRow, int(k)) << "at " << c.changes[k - 1].count();
            if (!c.wait && k == 2) {
                // The line of stop 1 fades from 23 s; stop 2's begins after the fade.
                EXPECT_EQ(voice.spoken.size(), 2);
                run.time.advance(PanelControls::kFadeOut - 1ns);
                EXPECT_EQ(voice.spoken.size(), 2) << "not during the fade";
                run.time.advance(1ns + PanelControls::kSpeechPoll);
                EXPECT_EQ(voice.spoken.size(), 3) << "once it is over";
            }
        }
        run.time.advance(1s);
        const auto &lines = run.sim.announcements().lines();
        EXPECT_EQ(voice.spoken,
                  (QStringList{lines[0].Text, lines[1].Text, lines[2].Text, lines[3].Text, lines[4].Text}));
        std::vector<Clock::Duration> fades;
        for (const Clock::TimePoint at : voice.fades)
            fades.push_back(at - t0);
        EXPECT_EQ(fades, c.fades);
    }
}

// Waiting for the voice, every line is heard to its end.
TEST_F(DriveRun, AWelcomeIsSpokenThenTheNextLineStepsTheBoard)
{
    begin(true);
    h.sim.drive().setInterval(10s);
    h.sim.drive().setWaitForVoice(true);
    routeSetAndDrive();
    h.time.advance(3s);
    const auto &lines = h.sim.announcements().lines();
    ASSERT_GT(lines.size(), 14u);
    ASSERT_EQ(lines[0].StepFlag, 0) << "the sample opens with a welcome";
    ASSERT_EQ(lines[12].StepFlag, 0) << "and has a line between two stops";
    h.time.advance(10s);
    EXPECT_EQ(speaker.spoken, QStringList{lines[0].Text});
    EXPECT_EQ(row(), 0) << "the welcome is spoken first";
    h.time.advance(5s);
    EXPECT_EQ(row(), 0) << "never cut";
    speaker.talking = false;
    h.time.advance(PanelControls::kSpeechPoll);
    EXPECT_EQ(speaker.spoken, (QStringList{lines[0].Text, lines[1].Text}));
    EXPECT_EQ(row(), 1);
    // A jump speaks nothing; the next departure speaks the line for the
    // stop after the one jumped to, with the line between stops first.
    speaker.talking = false;
    h.sim.drive().jumpTo(11);
    h.time.advance(0s);
    ASSERT_EQ(row(), 11);
    EXPECT_EQ(speaker.spoken.size(), 2);
    h.time.advance(10s);
    EXPECT_EQ(speaker.spoken.mid(2), QStringList{lines[12].Text});
    speaker.talking = false;
    h.time.advance(PanelControls::kSpeechPoll);
    EXPECT_EQ(speaker.spoken.mid(2), (QStringList{lines[12].Text, lines[13].Text}));
    EXPECT_EQ(row(), 12);
}

TEST_F(DriveRun, JumpToMovesTheBoardThroughTheQueue)
{
    begin();
    h.sim.drive().setInterval(10s);
    routeSetAndDrive();
    h.time.advance(3s);
    h.sim.drive().jumpTo(20);
    h.time.advance(0s);
    EXPECT_EQ(row(), 20);
    EXPECT_EQ(h.sim.drive().tripTime(), 200s);
    h.time.advance(10s);
    EXPECT_EQ(row(), 21);
    h.sim.drive().jumpTo(2);
    h.time.advance(0s);
    EXPECT_EQ(row(), 2) << "back too";
}

TEST_F(DriveRun, ABlankedBoardPausesTheDriveAndARouteSetStopsIt)
{
    begin();
    h.sim.drive().setInterval(10s);
    routeSetAndDrive();
    h.time.advance(3s);
    h.sim.panel().cmdBlank()->click();
    h.time.advance(10s);
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(h.sim.drive().state(), TripDrive::State::Paused) << "its step was refused";
    EXPECT_EQ(h.time.pendingCount(), 0u);
    h.sim.panel().cmdBlank()->click();
    h.sim.drive().play();
    h.time.advance(0s);
    EXPECT_EQ(row(), 1);
    h.sim.postSetRoute(1);
    h.time.advance(0s);
    EXPECT_EQ(h.sim.drive().state(), TripDrive::State::Stopped) << "a new route";
}

// The box's 「次は」 names the stop the board announces under 次は: the
// name of the row shown. At the first stop the board shows where the bus
// stands, and the box the stop its first step announces.
TEST_F(DriveRun, TheBoxNamesTheStopTheBoardAnnouncesNext)
{
    begin();
    h.sim.drive().setInterval(10s);
    h.sim.showDriveWindow();
    const DriveWindow &box = *h.sim.driveWindow();
    const auto boardName = [this] { return h.sim.board().ChimeiCtl()->strip().name(); };
    const auto boxNext = [&box] { return box.nextStopLabel()->text(); };
    routeSetAndDrive();
    h.time.advance(3s);
    ASSERT_EQ(row(), 0);
    EXPECT_EQ(boardName(), QStringLiteral("ミルトス駅前"));
    EXPECT_EQ(boxNext(), QStringLiteral("次は 中央一丁目"));
    h.time.advance(5s);
    EXPECT_EQ(boxNext(), QStringLiteral("次は 中央一丁目")) << "while the bus waits there";
    for (int k = 1; k <= 6; ++k) {
        h.time.advance(5s);
        ASSERT_EQ(row(), k);
        EXPECT_EQ(boxNext(), QStringLiteral("次は ") + boardName()) << "row " << k << " just shown";
        h.time.advance(5s);
        EXPECT_EQ(boxNext(), QStringLiteral("次は ") + boardName()) << "row " << k << " half way";
    }
    h.sim.drive().jumpTo(4);
    h.time.advance(0s);
    ASSERT_EQ(row(), 4);
    EXPECT_EQ(boardName(), QStringLiteral("県立図書館入口"));
    EXPECT_EQ(boxNext(), QStringLiteral("次は 県立図書館入口"));
    // By hand, and at the last stop, where the drive ends.
    h.sim.panel().cmdNext()->click();
    EXPECT_EQ(boxNext(), QStringLiteral("次は 中央病院前"));
    h.sim.drive().jumpTo(h.sim.route().RowCount - 1);
    h.time.advance(0s);
    ASSERT_EQ(row(), h.sim.route().RowCount - 1);
    EXPECT_EQ(h.sim.drive().state(), TripDrive::State::Stopped);
    EXPECT_EQ(boxNext(), QStringLiteral("次は ") + boardName());
    EXPECT_EQ(boardName(), QStringLiteral("丘の上ターミナル"));
}

TEST_F(DriveRun, F5AndThePanelsMenuOpenTheBox)
{
    begin();
    EXPECT_TRUE(h.sim.panel().panelMenu()->actions().contains(h.sim.panel().driveAction()));
    EXPECT_EQ(h.sim.driveWindow(), nullptr);
    h.sim.panel().show();
    QTest::keyClick(&h.sim.panel(), Qt::Key_F5);
    ASSERT_NE(h.sim.driveWindow(), nullptr);
    EXPECT_TRUE(h.sim.driveWindow()->isVisible());
    EXPECT_EQ(h.sim.driveWindow()->windowTitle(), QStringLiteral("運行"));
}

} // namespace
} // namespace mirtos

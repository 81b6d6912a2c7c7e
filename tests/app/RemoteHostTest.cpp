#include "app/RemoteHostOf.h"

#include "SimulatorHarness.h"
#include "TalkingSpeaker.h"
#include "sound/Speaker.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;
using Kind = RemoteCommand::Kind;
using Outcome = RemoteHost::Outcome;

RemoteCommand command(Kind kind)
{
    RemoteCommand c;
    c.kind = kind;
    return c;
}
RemoteCommand routeCommand(int route, int section)
{
    RemoteCommand c = command(Kind::Route);
    c.route = route;
    c.section = section;
    return c;
}
RemoteCommand stepCommand(bool forward)
{
    RemoteCommand c = command(Kind::Step);
    c.forward = forward;
    return c;
}
RemoteCommand tapeCommand(RemoteCommand::TapeAction action)
{
    RemoteCommand c = command(Kind::Tape);
    c.tape = action;
    return c;
}
RemoteCommand switchCommand(Kind kind, std::optional<bool> on)
{
    RemoteCommand c = command(kind);
    c.on = on;
    return c;
}
RemoteCommand backlightCommand(int state)
{
    RemoteCommand c = command(Kind::Backlight);
    c.backlight = state;
    return c;
}
RemoteCommand driveCommand(RemoteCommand::DriveAction action, int speed = 1)
{
    RemoteCommand c = command(Kind::Drive);
    c.drive = action;
    c.speed = speed;
    return c;
}

// The fares of the sample route's rows as the board shows them: zero fares dark.
std::array<QString, 40> sampleFares(int litCells)
{
    std::array<QString, 40> fares;
    for (int i = 0; i < litCells; ++i)
        fares[static_cast<std::size_t>(i)] = QStringLiteral("170");
    return fares;
}

// The remote control's host over the whole program, on the sample route 1.
class RemoteHostRun : public ::testing::Test {
protected:
    void begin(bool announcements = false)
    {
        if (announcements) {
            h.sim.setSpeaker(&speaker);
            h.sim.options().TapeDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
        }
        h.sim.options().FareDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
        h.sim.start(false);
    }
    // Route 1 from section 1 through the host, lamp test over.
    void routeSet()
    {
        ASSERT_EQ(host.run(routeCommand(1, 1)), Outcome::Queued);
        h.time.advance(3s);
        ASSERT_EQ(h.sim.route().RowCount, 30);
    }
    bool boardBlank()
    {
        for (const QString &fare : host.state().fares)
            if (!fare.isEmpty())
                return false;
        return h.sim.board().ChimeiCtl()->strip().canvasEmpty();
    }

    test::SimulatorHarness h;
    test::TalkingSpeaker speaker;
    RemoteHostOf host{h.sim};
};

TEST_F(RemoteHostRun, ARouteSetShowsRowOneAndThreeStepsRowFour)
{
    begin();
    const RemoteState before = host.state();
    EXPECT_EQ(before.route, QString());
    EXPECT_EQ(before.row, 0);
    EXPECT_EQ(before.rowCount, 0);

    ASSERT_EQ(host.run(routeCommand(1, 1)), Outcome::Queued);
    EXPECT_EQ(h.sim.panel().entry().routeField()->text(), QStringLiteral("1")) << "typed on the keypad";
    EXPECT_EQ(h.sim.panel().entry().sectionField()->text(), QStringLiteral("1"));
    EXPECT_EQ(host.state().fares[0], QStringLiteral("8888")) << "the lamp test as the board shows it";
    h.time.advance(3s);
    RemoteState s = host.state();
    EXPECT_EQ(s.route, QStringLiteral("1"));
    EXPECT_EQ(s.section, 1);
    EXPECT_EQ(s.row, 1);
    EXPECT_EQ(s.rowCount, 30);
    EXPECT_EQ(s.stopName, QStringLiteral("ミルトス駅前"));
    EXPECT_EQ(s.fares, sampleFares(0));

    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(host.run(stepCommand(true)), Outcome::Queued);
    h.time.advance(0s);
    s = host.state();
    EXPECT_EQ(s.row, 4);
    EXPECT_EQ(s.stopName, QStringLiteral("本町三丁目"));
    EXPECT_EQ(s.fares, sampleFares(3));
    ASSERT_EQ(host.run(stepCommand(false)), Outcome::Queued);
    EXPECT_EQ(host.state().row, 3);
    EXPECT_EQ(host.state().fares, sampleFares(2));

    // A section further on starts there.
    ASSERT_EQ(host.run(routeCommand(1, 5)), Outcome::Queued);
    h.time.advance(3s);
    EXPECT_EQ(host.state().section, 5);
    EXPECT_EQ(host.state().row, 5);
    EXPECT_TRUE(h.messages.shown.empty());
}

// Each command is refused while the panel's control that gives it is
// disabled, and then nothing changes.
TEST_F(RemoteHostRun, ACommandWhoseControlIsDisabledIsNotAllowed)
{
    const struct {
        const char *what;
        bool routeSet; // a route shown first
        bool blanked;  // then the board blanked
        RemoteCommand command;
    } cases[] = {
        // in order: the route stays set
        {"データ送り before a route", false, false, stepCommand(true)},
        {"データ戻し before a route", false, false, stepCommand(false)},
        {"表示消去 before a route", false, false, switchCommand(Kind::Blank, true)},
        {"play before a route", false, false, driveCommand(RemoteCommand::DriveAction::Play)},
        {"送り without announcements", true, false, tapeCommand(RemoteCommand::TapeAction::Next)},
        {"戻し without announcements", true, false, tapeCommand(RemoteCommand::TapeAction::Back)},
        {"■ without announcements", true, false, tapeCommand(RemoteCommand::TapeAction::Stop)},
        {"データ送り on a blanked board", true, true, stepCommand(true)},
        {"a route set on a blanked board", true, true, routeCommand(1, 3)},
        {"深夜料金 on a blanked board", true, true, switchCommand(Kind::LateNight, true)},
    };
    begin();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.routeSet)
            routeSet();
        if (c.blanked) {
            ASSERT_EQ(host.run(switchCommand(Kind::Blank, true)), Outcome::Queued);
            ASSERT_TRUE(host.state().blank);
        }
        const RemoteState before = host.state();
        EXPECT_EQ(host.run(c.command), Outcome::NotAllowed);
        h.time.advance(3s);
        EXPECT_EQ(host.state(), before);
        EXPECT_FALSE(h.sim.commands().busy());
        if (c.blanked) {
            ASSERT_EQ(host.run(switchCommand(Kind::Blank, false)), Outcome::Queued);
            EXPECT_FALSE(host.state().blank);
        }
    }
    // A control the options dialog holds takes nothing either.
    h.sim.showOptionsDialog();
    EXPECT_EQ(host.run(stepCommand(true)), Outcome::NotAllowed);
    EXPECT_EQ(host.run(backlightCommand(1)), Outcome::NotAllowed);
    EXPECT_EQ(host.state().backlight, 0);
    h.sim.optionsDialog()->closeAsOk();
    EXPECT_EQ(host.run(stepCommand(true)), Outcome::Queued);
    EXPECT_TRUE(h.messages.shown.empty());
}

TEST_F(RemoteHostRun, BlankLateNightAndBacklightReachTheBoard)
{
    begin();
    routeSet();
    ASSERT_EQ(host.run(stepCommand(true)), Outcome::Queued);
    ASSERT_EQ(host.state().fares, sampleFares(1));

    ASSERT_EQ(host.run(switchCommand(Kind::Blank, true)), Outcome::Queued);
    EXPECT_TRUE(h.sim.panel().cmdBlank()->isChecked());
    EXPECT_EQ(h.sim.panel().state().Blank, 1);
    EXPECT_TRUE(boardBlank());
    EXPECT_EQ(host.state().stopName, QString());
    EXPECT_FALSE(host.state().enabled.step);
    // Without `on` the switch goes to its other state.
    ASSERT_EQ(host.run(switchCommand(Kind::Blank, std::nullopt)), Outcome::Queued);
    EXPECT_EQ(h.sim.panel().state().Blank, 0);
    EXPECT_EQ(host.state().fares, sampleFares(1));
    EXPECT_EQ(host.state().stopName, QStringLiteral("中央一丁目"));

    ASSERT_EQ(host.run(switchCommand(Kind::LateNight, true)), Outcome::Queued);
    EXPECT_TRUE(h.sim.panel().cmdLateNight()->isChecked());
    EXPECT_TRUE(host.state().lateNight);
    ASSERT_EQ(host.run(stepCommand(true)), Outcome::Queued);
    EXPECT_EQ(host.state().fares[0], QStringLiteral("340")) << "the late-night fare";
    ASSERT_EQ(host.run(switchCommand(Kind::LateNight, false)), Outcome::Queued);
    EXPECT_FALSE(host.state().lateNight);

    for (int light : {2, 1, 0}) {
        SCOPED_TRACE(light);
        ASSERT_EQ(host.run(backlightCommand(light)), Outcome::Queued);
        EXPECT_TRUE(h.sim.panel().backlightButton(light)->isChecked());
        EXPECT_EQ(h.sim.panel().state().Backlight, light) << "the board's backlight";
        EXPECT_EQ(host.state().backlight, light);
    }
    EXPECT_EQ(host.run(backlightCommand(3)), Outcome::NotAllowed);
    EXPECT_TRUE(h.messages.shown.empty());
}

TEST_F(RemoteHostRun, TheStateTellsTheAnnouncementsTheDriveAndWhatIsEnabled)
{
    begin(true);
    using E = RemoteState::Enabled;
    EXPECT_EQ(host.state().enabled, (E{.route = true, .lateNight = true})) << "at start";
    EXPECT_FALSE(host.state().announcementsLoaded);
    routeSet();
    const auto &lines = h.sim.announcements().lines();
    ASSERT_GT(lines.size(), 2u);
    RemoteState s = host.state();
    EXPECT_TRUE(s.announcementsLoaded);
    EXPECT_EQ(s.announcement, QString()) << "before the first line";
    EXPECT_EQ(s.enabled, (E{true, true, true, true, true, true, true, true}));

    ASSERT_EQ(host.run(tapeCommand(RemoteCommand::TapeAction::Next)), Outcome::Queued);
    h.time.advance(0s);
    EXPECT_EQ(host.state().announcement, lines[0].Text);
    EXPECT_EQ(speaker.spoken, QStringList{lines[0].Text});
    EXPECT_EQ(host.state().row, 1) << "the welcome does not step";
    ASSERT_EQ(host.run(tapeCommand(RemoteCommand::TapeAction::Stop)), Outcome::Queued);
    EXPECT_FALSE(speaker.talking);
    ASSERT_EQ(host.run(tapeCommand(RemoteCommand::TapeAction::Next)), Outcome::Queued);
    h.time.advance(0s);
    EXPECT_EQ(host.state().announcement, lines[1].Text);
    EXPECT_EQ(host.state().row, 2) << "this line steps the board";
    ASSERT_EQ(host.run(tapeCommand(RemoteCommand::TapeAction::Back)), Outcome::Queued);
    h.time.advance(0s);
    EXPECT_EQ(host.state().announcement, lines[0].Text);

    const struct {
        RemoteCommand command;
        RemoteState::Drive drive;
        int speed;
    } drives[] = {
        {driveCommand(RemoteCommand::DriveAction::Speed, 10), RemoteState::Drive::Stopped, 10},
        {driveCommand(RemoteCommand::DriveAction::Play), RemoteState::Drive::Playing, 10},
        {driveCommand(RemoteCommand::DriveAction::Pause), RemoteState::Drive::Paused, 10},
        {driveCommand(RemoteCommand::DriveAction::Speed, 2), RemoteState::Drive::Paused, 2},
        {driveCommand(RemoteCommand::DriveAction::Stop), RemoteState::Drive::Stopped, 2},
    };
    for (const auto &d : drives) {
        ASSERT_EQ(host.run(d.command), Outcome::Queued);
        EXPECT_EQ(host.state().drive, d.drive);
        EXPECT_EQ(host.state().driveSpeed, d.speed);
        EXPECT_EQ(h.sim.drive().speed(), d.speed);
    }
    EXPECT_TRUE(h.messages.shown.empty());
}

TEST_F(RemoteHostRun, TheSceneIsTheBoards)
{
    begin();
    routeSet();
    const BoardScene scene = host.scene();
    EXPECT_EQ(scene.strip, &h.sim.board().ChimeiCtl()->strip()) << "the strip shared";
    EXPECT_TRUE(scene.sameBesideStrip(h.sim.board().scene()));
}

} // namespace
} // namespace mirtos

#include "app/RemoteHostOf.h"

#include "SimulatorHarness.h"
#include "TalkingSpeaker.h"
#include "sound/Speaker.h"

#include "../QtPrinters.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;
RemoteCommand command(CommandId id, CommandArgs args = {})
{
    return RemoteCommand{id, std::move(args)};
}
RemoteCommand routeCommand(int route, int section)
{
    CommandArgs a;
    a.route = QString::number(route);
    a.section = QString::number(section);
    return command(CommandId::RouteSet, a);
}
RemoteCommand switchCommand(CommandId id, std::optional<bool> on)
{
    CommandArgs a;
    a.on = on;
    return command(id, a);
}
RemoteCommand valueCommand(CommandId id, int value)
{
    CommandArgs a;
    a.value = value;
    return command(id, a);
}
// An answer as the test reads it: "taken", or "refused: " and the reason.
QString said(const CommandModel::Answer &answer)
{
    return answer.taken ? QStringLiteral("taken") : QStringLiteral("refused: ") + answer.reason;
}
const QString kTaken = QStringLiteral("taken");
QString refused(const char *reason)
{
    return QStringLiteral("refused: ") + QString::fromUtf8(reason);
}

// The API's commands the state says are enabled, by name.
QStringList enabledNames(const RemoteState &s)
{
    QStringList names;
    for (const CommandId id : remoteCommandIds())
        if (s.commands[static_cast<std::size_t>(id)].enabled)
            names << commandName(id);
    return names;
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
    void begin(bool announcements = false) { h.startOnSample(announcements ? &speaker : nullptr); }
    // Route 1 from section 1 through the host, lamp test over.
    void routeSet()
    {
        ASSERT_EQ(said(host.give(routeCommand(1, 1))), kTaken);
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

    ASSERT_EQ(said(host.give(routeCommand(1, 1))), kTaken);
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
        ASSERT_EQ(said(host.give(command(CommandId::StepForward))), kTaken);
    h.time.advance(0s);
    s = host.state();
    EXPECT_EQ(s.row, 4);
    EXPECT_EQ(s.stopName, QStringLiteral("本町三丁目"));
    EXPECT_EQ(s.fares, sampleFares(3));
    ASSERT_EQ(said(host.give(command(CommandId::StepBack))), kTaken);
    EXPECT_EQ(host.state().row, 3);
    EXPECT_EQ(host.state().fares, sampleFares(2));

    // A section further on starts there.
    ASSERT_EQ(said(host.give(routeCommand(1, 5))), kTaken);
    h.time.advance(3s);
    EXPECT_EQ(host.state().section, 5);
    EXPECT_EQ(host.state().row, 5);
    EXPECT_TRUE(h.messages.shown.empty());
}

// Each command the rule does not allow now is refused with the rule's
// reason, and then nothing changes, later either.
TEST_F(RemoteHostRun, ACommandTheRuleRefusesSaysWhyAndChangesNothing)
{
    const struct {
        const char *what;
        bool routeSet; // a route shown first
        bool blanked;  // then the board blanked
        RemoteCommand command;
        const char *reason;
    } cases[] = {
        // in order: the route stays set
        {"データ送り before a route", false, false, command(CommandId::StepForward), "系統設定がまだです"},
        {"データ戻し before a route", false, false, command(CommandId::StepBack), "系統設定がまだです"},
        {"表示消去 before a route", false, false, switchCommand(CommandId::Blank, true), "系統設定がまだです"},
        {"play before a route", false, false, command(CommandId::DrivePlay), "系統設定がまだです"},
        {"jump before a route", false, false, valueCommand(CommandId::DriveJump, 3), "系統設定がまだです"},
        {"pause on a stopped drive", false, false, command(CommandId::DrivePause), "運行していません"},
        {"stop on a stopped drive", true, false, command(CommandId::DriveStop), "運行は止まっています"},
        {"送り without a voice", true, false, command(CommandId::TapeNext), "音声合成が使えません"},
        {"戻し without a voice", true, false, command(CommandId::TapeBack), "音声合成が使えません"},
        {"■ without a voice", true, false, command(CommandId::TapeStop), "音声合成が使えません"},
        {"データ送り on a blanked board", true, true, command(CommandId::StepForward), "表示消去中です"},
        {"a route set on a blanked board", true, true, routeCommand(1, 3), "表示消去中です"},
        {"深夜料金 on a blanked board", true, true, switchCommand(CommandId::LateNight, true), "表示消去中です"},
        // The drive would pause itself a moment later on a blanked board.
        {"play on a blanked board", true, true, command(CommandId::DrivePlay), "表示消去中です"},
        {"jump on a blanked board", true, true, valueCommand(CommandId::DriveJump, 3), "表示消去中です"},
    };
    begin();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.routeSet)
            routeSet();
        if (c.blanked) {
            ASSERT_EQ(said(host.give(switchCommand(CommandId::Blank, true))), kTaken);
            ASSERT_TRUE(host.state().blank);
        }
        const RemoteState before = host.state();
        EXPECT_FALSE(before.commands[static_cast<std::size_t>(c.command.id)].enabled);
        EXPECT_EQ(said(host.give(c.command)), refused(c.reason));
        h.time.advance(3s);
        EXPECT_EQ(host.state(), before);
        EXPECT_FALSE(h.sim.commands().busy());
        if (c.blanked) {
            ASSERT_EQ(said(host.give(switchCommand(CommandId::Blank, false))), kTaken);
            EXPECT_FALSE(host.state().blank);
        }
    }
    // A box the program has open takes nothing either, the backlight too.
    h.sim.showOptionsDialog();
    EXPECT_EQ(said(host.give(command(CommandId::StepForward))), refused("「設定」の画面が開いています"));
    EXPECT_EQ(said(host.give(command(CommandId::BacklightOn1))), refused("「設定」の画面が開いています"));
    EXPECT_EQ(said(host.give(command(CommandId::DrivePlay))), refused("「設定」の画面が開いています"));
    EXPECT_EQ(host.state().backlight, 0);
    EXPECT_EQ(enabledNames(host.state()), QStringList());
    h.sim.optionsDialog()->closeAsOk();
    EXPECT_EQ(said(host.give(command(CommandId::StepForward))), kTaken);
    EXPECT_TRUE(h.messages.shown.empty());
}

TEST_F(RemoteHostRun, BlankLateNightAndBacklightReachTheBoard)
{
    begin();
    routeSet();
    ASSERT_EQ(said(host.give(command(CommandId::StepForward))), kTaken);
    ASSERT_EQ(host.state().fares, sampleFares(1));

    ASSERT_EQ(said(host.give(switchCommand(CommandId::Blank, true))), kTaken);
    EXPECT_TRUE(h.sim.panel().cmdBlank()->isChecked());
    EXPECT_EQ(h.sim.panel().state().Blank, 1);
    EXPECT_TRUE(boardBlank());
    EXPECT_EQ(host.state().stopName, QString());
    EXPECT_FALSE(host.state().commands[static_cast<std::size_t>(CommandId::StepForward)].enabled);
    EXPECT_FALSE(h.sim.panel().cmdNext()->isEnabled()) << "the panel shows the same rule";
    // Without `on` the switch goes to its other state.
    ASSERT_EQ(said(host.give(switchCommand(CommandId::Blank, std::nullopt))), kTaken);
    EXPECT_EQ(h.sim.panel().state().Blank, 0);
    EXPECT_EQ(host.state().fares, sampleFares(1));
    EXPECT_EQ(host.state().stopName, QStringLiteral("中央一丁目"));
    EXPECT_TRUE(h.sim.panel().cmdNext()->isEnabled());

    ASSERT_EQ(said(host.give(switchCommand(CommandId::LateNight, true))), kTaken);
    EXPECT_TRUE(h.sim.panel().cmdLateNight()->isChecked());
    EXPECT_TRUE(host.state().lateNight);
    EXPECT_TRUE(host.state().commands[static_cast<std::size_t>(CommandId::LateNight)].checked);
    ASSERT_EQ(said(host.give(command(CommandId::StepForward))), kTaken);
    EXPECT_EQ(host.state().fares[0], QStringLiteral("340")) << "the late-night fare";
    ASSERT_EQ(said(host.give(switchCommand(CommandId::LateNight, false))), kTaken);
    EXPECT_FALSE(host.state().lateNight);

    const CommandId lights[] = {CommandId::BacklightOff, CommandId::BacklightOn1, CommandId::BacklightOn2};
    for (int light : {2, 1, 0}) {
        SCOPED_TRACE(light);
        ASSERT_EQ(said(host.give(command(lights[light]))), kTaken);
        EXPECT_TRUE(h.sim.panel().backlightButton(light)->isChecked());
        EXPECT_EQ(h.sim.panel().state().Backlight, light) << "the board's backlight";
        EXPECT_EQ(host.state().backlight, light);
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(host.state().commands[static_cast<std::size_t>(lights[other])].checked, other == light);
    }
    EXPECT_TRUE(h.messages.shown.empty());
}

TEST_F(RemoteHostRun, TheStateTellsTheAnnouncementsTheDriveAndWhatIsEnabled)
{
    begin(true);
    const QStringList always{
        QStringLiteral("backlightOff"), QStringLiteral("backlightOn1"),  QStringLiteral("backlightOn2"),
        QStringLiteral("driveSpeed"),   QStringLiteral("driveInterval"), QStringLiteral("boardSize"),
        QStringLiteral("fullScreen"),   QStringLiteral("background"),    QStringLiteral("languages")};
    EXPECT_EQ(enabledNames(host.state()), QStringList({QStringLiteral("route"), QStringLiteral("lateNight")}) + always)
        << "at start";
    EXPECT_FALSE(host.state().announcementsLoaded);
    routeSet();
    const auto &lines = h.sim.announcements().lines();
    ASSERT_GT(lines.size(), 2u);
    RemoteState s = host.state();
    EXPECT_TRUE(s.announcementsLoaded);
    EXPECT_EQ(s.announcement, QString()) << "before the first line";
    EXPECT_EQ(
        enabledNames(s),
        QStringList({QStringLiteral("route"),        QStringLiteral("step"),          QStringLiteral("back"),
                     QStringLiteral("tapeNext"),     QStringLiteral("tapeBack"),      QStringLiteral("tapeStop"),
                     QStringLiteral("blank"),        QStringLiteral("lateNight"),     QStringLiteral("backlightOff"),
                     QStringLiteral("backlightOn1"), QStringLiteral("backlightOn2"),  QStringLiteral("drivePlay"),
                     QStringLiteral("driveSpeed"),   QStringLiteral("driveInterval"), QStringLiteral("driveJump"),
                     QStringLiteral("boardSize"),    QStringLiteral("fullScreen"),    QStringLiteral("background"),
                     QStringLiteral("fareKind"),     QStringLiteral("languages")}));

    ASSERT_EQ(said(host.give(command(CommandId::TapeNext))), kTaken);
    h.time.advance(0s);
    EXPECT_EQ(host.state().announcement, lines[0].Text);
    EXPECT_EQ(speaker.spoken, QStringList{lines[0].Text});
    EXPECT_EQ(host.state().row, 1) << "the welcome does not step";
    ASSERT_EQ(said(host.give(command(CommandId::TapeStop))), kTaken);
    EXPECT_FALSE(speaker.talking);
    ASSERT_EQ(said(host.give(command(CommandId::TapeNext))), kTaken);
    h.time.advance(0s);
    EXPECT_EQ(host.state().announcement, lines[1].Text);
    EXPECT_EQ(host.state().row, 2) << "this line steps the board";
    ASSERT_EQ(said(host.give(command(CommandId::TapeBack))), kTaken);
    h.time.advance(0s);
    EXPECT_EQ(host.state().announcement, lines[0].Text);

    const struct {
        RemoteCommand command;
        RemoteState::Drive drive;
        int speed;
        const char *enabled; // the drive's commands then, besides speed and interval
    } drives[] = {
        {valueCommand(CommandId::DriveSpeed, 10), RemoteState::Drive::Stopped, 10, "drivePlay driveJump"},
        {command(CommandId::DrivePlay), RemoteState::Drive::Playing, 10, "drivePause driveStop driveJump"},
        {command(CommandId::DrivePause), RemoteState::Drive::Paused, 10, "drivePlay driveStop driveJump"},
        {valueCommand(CommandId::DriveSpeed, 2), RemoteState::Drive::Paused, 2, "drivePlay driveStop driveJump"},
        {command(CommandId::DriveStop), RemoteState::Drive::Stopped, 2, "drivePlay driveJump"},
    };
    for (const auto &d : drives) {
        SCOPED_TRACE(d.enabled);
        ASSERT_EQ(said(host.give(d.command)), kTaken);
        s = host.state();
        EXPECT_EQ(s.drive, d.drive);
        EXPECT_EQ(s.driveSpeed, d.speed);
        EXPECT_EQ(h.sim.drive().speed(), d.speed);
        QStringList driveEnabled;
        for (const QString &name : enabledNames(s))
            if (name.startsWith(u"drive") && name != u"driveSpeed" && name != u"driveInterval")
                driveEnabled << name;
        EXPECT_EQ(driveEnabled.join(u' '), QString::fromLatin1(d.enabled));
    }
    EXPECT_TRUE(h.messages.shown.empty());
}

// A flood leaves no backlog: route sets replace the one waiting, so the
// board ends on the last asked and a blank given after them happens; steps
// beyond their bound are refused as busy.
TEST_F(RemoteHostRun, AFloodOfCommandsLeavesNoBacklog)
{
    begin();
    routeSet();
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(said(host.give(routeCommand(1, 1 + i % 20))), kTaken);
    EXPECT_EQ(h.sim.commands().queued(), 1u) << "the first runs its lamp test, the last waits";
    int busy = 0;
    for (int i = 0; i < 100; ++i) {
        const CommandModel::Answer answer = host.give(command(CommandId::StepForward));
        busy += answer.busy;
    }
    EXPECT_EQ(busy, 100 - static_cast<int>(CommandQueue::maxWaitingSteps));
    ASSERT_EQ(said(host.give(switchCommand(CommandId::Blank, true))), kTaken);
    h.time.advance(3s);
    h.time.advance(3s);
    EXPECT_FALSE(h.sim.commands().busy()) << "two lamp tests, not two thousand";
    EXPECT_EQ(h.sim.route().StartSection, 1 + 1999 % 20);
    EXPECT_TRUE(host.state().blank);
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

// A route with a child companion: the API fixes the board on a kind,
// alternates kinds on the clock, refuses a kind the route lacks, and the
// state tells the kind shown with the fares and lamp as they show.
TEST(RemoteHostKinds, TheApiChoosesTheKindOfFareShown)
{
    test::SimulatorHarness h;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<FareRow> adult(3), child(3);
    for (int r = 0; r < 3; ++r) {
        adult[std::size_t(r)].StopName = child[std::size_t(r)].StopName = QStringLiteral("停留所%1").arg(r + 1);
        adult[std::size_t(r)].TicketNo = child[std::size_t(r)].TicketNo = std::int16_t(r + 1);
        adult[std::size_t(r)].col(1) = 220;
        child[std::size_t(r)].col(1) = 110;
    }
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("4.hy3")), serializeFareFile(adult).value()));
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("4.child.hy3")), serializeFareFile(child).value()));
    h.sim.options().FareDir = dir.path();
    h.sim.start(false);
    RemoteHostOf host(h.sim);
    CommandArgs childOnly;
    childOnly.fareKind = FareKind::Child;
    EXPECT_EQ(said(host.give(command(CommandId::FareKind, childOnly))), refused("系統設定がまだです"));
    ASSERT_EQ(said(host.give(routeCommand(4, 1))), kTaken);
    h.time.advance(3s);

    // Every kind turned on at first: adult and child alternate, 5 s each.
    RemoteState s = host.state();
    EXPECT_EQ(s.fareKind, FareKind::Adult);
    EXPECT_EQ(s.fareKinds, (std::vector<FareKind>{FareKind::Adult, FareKind::Child}));
    EXPECT_TRUE(s.fareAlternates);
    EXPECT_EQ(s.fareCycleSeconds, 5);
    EXPECT_EQ(s.fareKindEnabled, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(s.fares[0], QStringLiteral("220"));
    EXPECT_EQ(h.sim.board().fareKindLamps(), (std::array<QString, 2>{QStringLiteral("大人"), QString()}));
    h.time.advance(5s);
    EXPECT_EQ(host.state().fareKind, FareKind::Child);
    EXPECT_EQ(host.state().fares[0], QStringLiteral("110"));
    EXPECT_EQ(h.sim.board().fareKindLamps(), (std::array<QString, 2>{QStringLiteral("小児"), QString()}));

    CommandArgs ic;
    ic.fareKind = FareKind::Ic;
    EXPECT_EQ(said(host.give(command(CommandId::FareKind, ic))), refused("大人・ICの運賃データがありません"));
    CommandArgs adultOnly;
    adultOnly.fareKind = FareKind::Adult;
    ASSERT_EQ(said(host.give(command(CommandId::FareKind, adultOnly))), kTaken);
    s = host.state();
    EXPECT_EQ(s.fareKind, FareKind::Adult);
    EXPECT_FALSE(s.fareAlternates);
    EXPECT_FALSE(s.commands[static_cast<std::size_t>(CommandId::FareKind)].checked);
    EXPECT_EQ(s.fares[0], QStringLiteral("220"));
    h.time.advance(20s);
    EXPECT_EQ(host.state().fareKind, FareKind::Adult) << "fixed";

    // Late night doubles the child fares too.
    ASSERT_EQ(said(host.give(switchCommand(CommandId::LateNight, true))), kTaken);
    ASSERT_EQ(said(host.give(command(CommandId::FareKind, childOnly))), kTaken);
    EXPECT_EQ(host.state().fares[0], QStringLiteral("220"));
    // A cycle passes over the kinds the route lacks.
    CommandArgs cycle;
    cycle.fareCycle = {FareKind::ChildIc, FareKind::Child, FareKind::Adult};
    ASSERT_EQ(said(host.give(command(CommandId::FareKind, cycle))), kTaken);
    EXPECT_EQ(host.state().fareKind, FareKind::Child) << "the kind shown stays";
    h.time.advance(5s);
    EXPECT_EQ(host.state().fares[0], QStringLiteral("440"));
    EXPECT_TRUE(host.state().commands[static_cast<std::size_t>(CommandId::FareKind)].checked);
    EXPECT_TRUE(h.messages.shown.empty());
}

// A route with names.csv: the API turns languages on, refuses turning
// Japanese off, and the state tells the stop's names, the language shown
// as the strip turns, the languages on and their seconds.
TEST(RemoteHostLanguages, TheApiTurnsLanguagesOnAndTellsTheStopsNames)
{
    test::SimulatorHarness h;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<FareRow> rows(3);
    for (int r = 0; r < 3; ++r) {
        rows[std::size_t(r)].StopName = QStringLiteral("停留所%1").arg(r + 1);
        rows[std::size_t(r)].TicketNo = std::int16_t(r + 1);
    }
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("4.hy3")), serializeFareFile(rows).value()));
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("names.csv")),
                                "ja,en,ko\n停留所1,Stop One,정류장1\n停留所2,Stop Two,\n"));
    h.sim.options().FareDir = dir.path();
    h.sim.start(false);
    RemoteHostOf host(h.sim);
    CommandArgs on;
    on.languages = {Language::Ja, Language::En, Language::Ko};
    on.seconds = 4;
    ASSERT_EQ(said(host.give(command(CommandId::Languages, on))), kTaken) << "before a route set too";
    ASSERT_EQ(said(host.give(routeCommand(4, 1))), kTaken);
    h.time.advance(3s);

    RemoteState s = host.state();
    EXPECT_EQ(s.stopNames, (std::array<QString, kLanguageCount>{QStringLiteral("停留所1"), QStringLiteral("Stop One"),
                                                                QString(), QString(), QStringLiteral("정류장1")}));
    EXPECT_EQ(s.language, Language::Ja);
    EXPECT_EQ(s.languages, (std::vector<Language>{Language::Ja, Language::En, Language::Ko}));
    EXPECT_EQ(s.languageSeconds, 4);
    EXPECT_EQ(s.languageEnabled, (std::array<bool, kLanguageCount>{false, true, true, true, true}));
    EXPECT_TRUE(s.commands[static_cast<std::size_t>(CommandId::Languages)].checked);
    h.time.advance(4s);
    EXPECT_EQ(host.state().language, Language::En);
    EXPECT_EQ(host.state().stopName, QStringLiteral("Stop One")) << "the strip's text";
    h.time.advance(4s);
    EXPECT_EQ(host.state().language, Language::Ko);

    CommandArgs japaneseOff;
    japaneseOff.languageToggle = Language::Ja;
    EXPECT_EQ(said(host.give(command(CommandId::Languages, japaneseOff))), refused("日本語はいつも表示します"));
    CommandArgs koreanOff;
    koreanOff.languageToggle = Language::Ko;
    ASSERT_EQ(said(host.give(command(CommandId::Languages, koreanOff))), kTaken);
    s = host.state();
    EXPECT_EQ(s.languages, (std::vector<Language>{Language::Ja, Language::En}));
    EXPECT_EQ(s.language, Language::Ja) << "the stop starts again from Japanese";
    EXPECT_EQ(s.stopName, QStringLiteral("停留所1"));
    ASSERT_EQ(said(host.give(command(CommandId::StepForward))), kTaken);
    h.time.advance(0s);
    EXPECT_EQ(host.state().stopNames[languageIndex(Language::Ko)], QString()) << "row 2 has no Korean";
    EXPECT_EQ(host.state().stopNames[languageIndex(Language::En)], QStringLiteral("Stop Two"));
    EXPECT_TRUE(h.messages.shown.empty());
}

} // namespace
} // namespace mirtos

#include "../TestFiles.h"
#include "core/CommandQueue.h"
#include "core/PanelCommands.h"
#include "core/RouteEntry.h"
#include "core/RouteSet.h"
#include "core/StopDisplay.h"

#include "../TestSupport.h"
#include "../farefile/FareFixtures.h"
#include "../sound/FakeSoundBackend.h"
#include "FakeSurfaces.h"
#include "sound/SoundPlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

// Logs sound requests into the shared log.
class LoggingSound final : public SoundBackend {
public:
    explicit LoggingSound(QStringList &log) : log_(log) {}
    bool open(int channel, const QString &path) override
    {
        log_ << QStringLiteral("sound S%1 %2").arg(channel + 1).arg(QFileInfo(path).fileName());
        return true;
    }
    void play(int channel, std::function<void()> ended) override { ends[channel] = std::move(ended); }
    void close(int channel) override { ends.erase(channel); }
    void end(int channel)
    {
        auto fn = std::move(ends[channel]);
        ends.erase(channel);
        if (fn)
            fn();
    }
    std::map<int, std::function<void()>> ends;

private:
    QStringList &log_;
};

class RouteRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"routeset.wav", "key.wav", "step.wav", "v1.wav", "v2.wav", "v3.wav"})
            ASSERT_TRUE(test::writeFile(dir.filePath(QString::fromLatin1(name)), {}));
        std::vector<FareRow> rows = test::numberedRows(12);
        for (FareRow &row : rows)
            for (int c = 1; c <= 40; ++c)
                row.col(c) = static_cast<std::int16_t>(100 + c);
        rows[0].col(41) = 0;
        rows[1].col(41) = 1;
        rows[2].col(41) = 2;
        rows[3].col(41) = 3;
        rows[4].col(41) = 4;
        rows[0].StopName = QStringLiteral("駅前");
        ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("123.hy3")), test::imageOf(rows)));
        options.FareDir = dir.path();
        options.TapeDir = dir.path();
        options.SndRouteSet = dir.filePath(QStringLiteral("routeset.wav"));
        options.SndReset = dir.filePath(QStringLiteral("key.wav"));
        options.TsugiwaMode = 1;
        routeSet.readEntry = [this](int) { return entered; };
        routeSet.LoadTapeData = [this](const QString &folder, const QString &key) {
            log << QStringLiteral("tape %1 %2").arg(folder == dir.path() + u'/').arg(key);
        };
        routeSet.today = [] { return QDate(2026, 12, 20); };
        display.now = [] { return QDateTime(QDate(2026, 12, 21), QTime(8, 30, 0)); };
    }

    // A route set that has finished, with the log cleared afterwards.
    void setRoute(const char *routeNo, const char *section)
    {
        entered = {QString::fromLatin1(routeNo), QString::fromLatin1(section)};
        bool ok = false;
        routeSet.SetRoute(1, [&](bool r) { ok = r; });
        time.advance(3s);
        ASSERT_TRUE(ok);
        log.clear();
    }

    QTemporaryDir dir;
    QStringList log;
    test::RecordingMessages messages;
    ManualClock time;
    ScopedClock useTime{time};
    LoggingSound sound{log};
    SoundPlayer player{sound};
    Options options = Options::atCreation(QDate(2026, 12, 20));
    RouteState route;
    PanelState panelState;
    test::FakeBoard board{log};
    test::FakePanel panel{log};
    StopDisplay display{route, panelState, options, board, panel, player};
    RouteSet routeSet{route, options, board, display, player};
    EnteredRoute entered;
};

TEST_F(RouteRun, RouteSetRunsItsStepsInOrderAroundAThreeSecondLampTest)
{
    board.mode = 1;
    entered = {QStringLiteral("00123"), QStringLiteral("2")};
    bool finished = false;
    routeSet.SetRoute(1, [&](bool ok) { finished = ok; });

    QStringList before{QStringLiteral("sound S1 routeset.wav"), QStringLiteral("tape 1 123"), QStringLiteral("mode 0"),
                       QStringLiteral("chimei 系統設定 (mode 0)"), QStringLiteral("mode 1")};
    for (int n = 1; n <= 40; ++n)
        before << QStringLiteral("reset %1 lit").arg(n);
    EXPECT_EQ(log, before);
    EXPECT_EQ(route.RouteNo, QStringLiteral("00123"));
    EXPECT_EQ(route.StartSection, 2);

    time.advance(2999ms);
    EXPECT_EQ(log, before) << "nothing during the lamp test";
    EXPECT_FALSE(finished);
    EXPECT_TRUE(routeSet.lampTestRunning());
    EXPECT_FALSE(routeSet.routeReady()) << "no steps nor blank before the first stop";
    time.advance(1ms);
    EXPECT_FALSE(routeSet.lampTestRunning());
    EXPECT_TRUE(routeSet.routeReady());
    QStringList after = before;
    for (int n = 1; n <= 40; ++n)
        after << QStringLiteral("cell %1=0").arg(n);
    after << QStringLiteral("mode 1");
    for (int n = 2; n <= 40; ++n)
        after << QStringLiteral("cell %1=%2").arg(n).arg(100 + n);
    after << QStringLiteral("preview") << QStringLiteral("mode 1") << QStringLiteral("chimei 停留所2 (mode 1)");
    EXPECT_EQ(log, after);
    EXPECT_TRUE(finished);
    EXPECT_EQ(route.RouteSetDate, QStringLiteral("12-20-2026"));
    EXPECT_EQ(route.CurRow, 1);
}

TEST_F(RouteRun, RefusedRouteStopsAfterTheLoadAndKeepsTheBoard)
{
    setRoute("123", "1");
    entered = {QStringLiteral("9"), QStringLiteral("4")};
    bool result = true;
    routeSet.SetRoute(0, [&](bool ok) { result = ok; });
    EXPECT_FALSE(result);
    EXPECT_EQ(log, (QStringList{QStringLiteral("sound S1 routeset.wav"), QStringLiteral("tape 1 9")}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("指定した系統のデータがありません..."));
    EXPECT_EQ(route.RouteNo, QStringLiteral("9")) << "the entry was read";
    EXPECT_EQ(route.StartSection, 4);
    EXPECT_EQ(route.RowCount, 12) << "the previous route stays";
    EXPECT_EQ(time.pendingCount(), 0u) << "no lamp test";
    EXPECT_TRUE(routeSet.routeReady()) << "the previous route still takes steps";
}

// names.csv beside the fare file, read afresh at each route set: present,
// absent, and one that cannot be used (reported once; the route still loads).
TEST_F(RouteRun, EachRouteSetReadsTheStopNamesBesideTheFareFile)
{
    const QString namesFile = dir.filePath(QStringLiteral("NAMES.csv"));
    ASSERT_TRUE(test::writeFile(namesFile, "ja,ko,en\n停留所2,정류장2,Stop 2\n駅前,,Ekimae\n他の系統,,Other\n"));
    setRoute("123", "1");
    const RouteNames &names = route.stopNames();
    EXPECT_EQ(names.rowCount(), 12);
    EXPECT_EQ(names.name(1, Language::Ja), QStringLiteral("駅前"));
    EXPECT_EQ(names.name(1, Language::En), QStringLiteral("Ekimae"));
    EXPECT_EQ(names.name(2, Language::En), QStringLiteral("Stop 2"));
    EXPECT_EQ(names.name(2, Language::Ko), QStringLiteral("정류장2"));
    EXPECT_EQ(names.name(3, Language::Ja), QStringLiteral("停留所3"));
    EXPECT_TRUE(names.name(3, Language::En).isEmpty());
    EXPECT_TRUE(names.name(13, Language::Ja).isEmpty());
    EXPECT_TRUE(names.has(Language::Ko));
    EXPECT_FALSE(names.has(Language::ZhHans));
    EXPECT_TRUE(messages.shown.empty());

    ASSERT_TRUE(test::writeFile(namesFile, "ja,en\n駅前,Ekimae\n駅前,Again\n"));
    setRoute("123", "1");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("停留所名の翻訳 %1 は使えないため、停留所名は日本語だけで出します。\n"
                             "3行目: 「駅前」は 2 行目にもあります")
                  .arg(QDir::toNativeSeparators(namesFile)));
    EXPECT_EQ(route.stopNames().name(1, Language::Ja), QStringLiteral("駅前"));
    EXPECT_FALSE(route.stopNames().has(Language::En));

    ASSERT_TRUE(QFile::remove(namesFile));
    messages.shown.clear();
    setRoute("123", "1");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(route.stopNames().rowCount(), 12);
    EXPECT_FALSE(route.stopNames().has(Language::En));
    EXPECT_TRUE(route.stopNames().has(Language::Ja));
}

TEST_F(RouteRun, FixedTicketDateModeKeepsTheOptionsDate)
{
    options.SeiriDateMode = 2;
    options.SeiriFixedDate = QStringLiteral("2027/01/02");
    setRoute("123", "1");
    EXPECT_EQ(route.RouteSetDate, QStringLiteral("2027/01/02"));
}

TEST(SectionClampTest, EmptyZeroAndTooLarge)
{
    const struct {
        const char *text;
        int section;
    } cases[] = {{"", 1}, {"0", 1}, {"000", 1}, {"007", 7}, {"12", 12}, {"300", 300}, {"301", 300}, {"999", 300}};
    for (const auto &c : cases)
        EXPECT_EQ(clampSection(QString::fromLatin1(c.text)), c.section) << c.text;
}

TEST_F(RouteRun, KeypadFieldsTargetsAndSounds)
{
    RouteEntry entry(options, player);
    const auto press = [&](std::initializer_list<int> keys) {
        for (int k : keys)
            entry.pressKey(k);
    };
    press({1, 2});
    EXPECT_EQ(entry.SectionField, QStringLiteral("12")) << "digits before any 系統 go to the section";
    EXPECT_TRUE(entry.RouteField.isEmpty());
    press({10, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(entry.RouteField, QStringLiteral("12345")) << "the sixth digit is ignored";
    press({11, 0, 0, 7, 9});
    EXPECT_EQ(entry.SectionField, QStringLiteral("007"));
    press({10});
    EXPECT_TRUE(entry.RouteField.isEmpty());
    EXPECT_EQ(entry.SectionField, QStringLiteral("007")) << "the other field keeps its digits";
    EXPECT_EQ(log.count(QStringLiteral("sound S1 key.wav")), 2 + 7 + 5 + 1) << "every key sounds, ignored ones too";
    log.clear();
    entry.routeListClicked();
    entry.sectionListClicked();
    EXPECT_EQ(log, (QStringList{QStringLiteral("sound S1 key.wav"), QStringLiteral("sound S1 routeset.wav")}));
}

TEST_F(RouteRun, DispDataWritesFaresFromTheStartSectionAndDoublesAtNight)
{
    setRoute("123", "5");
    FareRow &row = route.Table.row(7);
    row.col(5) = 210;
    row.col(6) = -1;
    row.col(7) = 20000;
    row.col(8) = 0;
    panelState.LateNight = 1;
    display.DispData(7);
    EXPECT_FALSE(log.contains(QStringLiteral("cell 4=104")));
    EXPECT_EQ(log.filter(QStringLiteral("cell ")).size(), 36);
    EXPECT_EQ(board.cells[5], DegitValue(420));
    EXPECT_EQ(board.cells[6], DegitValue(-1));
    EXPECT_EQ(board.cells[7], DegitValue(std::int64_t{40000})) << "the true doubled fare, past 16 bits";
    EXPECT_EQ(board.cells[8], DegitValue(0));
    EXPECT_EQ(board.cells[40], DegitValue(280));
}

TEST_F(RouteRun, InformationNumbersInOrderAfterTheFares)
{
    setRoute("00123", "1");
    options.InfoEnable = {1, 1, 1, 1};
    options.InfoCell = {3, 3, 10, 11};
    options.InfoDataCol = 150;
    options.InfoCountFromZero = 1;
    display.DispData(4);
    EXPECT_EQ(board.cells[3], DegitValue(4)) << "k = 1 (ticket number 4) replaces k = 0 in the same cell";
    EXPECT_EQ(board.cells[10], DegitValue(QStringLiteral("00123"))) << "the route as entered";
    EXPECT_EQ(board.cells[11], DegitValue(route.Table.row(4).col(150)));
    const qsizetype fare3 = log.indexOf(QStringLiteral("cell 3=103"));
    const qsizetype info0 = log.indexOf(QStringLiteral("cell 3=3"));
    EXPECT_GE(fare3, 0);
    EXPECT_GT(info0, fare3);
    options.InfoEnable = {1, 0, 0, 0};
    display.DispData(1);
    EXPECT_EQ(board.cells[3], DegitValue(0)) << "row 1 counted from 0";
    options.InfoCountFromZero = 0;
    display.DispData(1);
    EXPECT_EQ(board.cells[3], DegitValue(1));
}

TEST_F(RouteRun, FirstRowShowsItsNameWithoutThePrefix)
{
    setRoute("123", "1");
    EXPECT_EQ(board.mode, 1);
    display.DispData(1);
    EXPECT_TRUE(log.contains(QStringLiteral("chimei 駅前 (mode 0)")));
    EXPECT_EQ(board.mode, 1) << "the prefix mode is back for later rows";
    log.clear();
    display.DispData(2);
    EXPECT_EQ(log.filter(QStringLiteral("chimei")), QStringList{QStringLiteral("chimei 停留所2 (mode 1)")});
    // The preview is cleared at every update.
    EXPECT_EQ(panel.preview.pixel(0, 0), qRgb(255, 255, 255));
}

TEST_F(RouteRun, StepDataStopsAtBothEndsSilently)
{
    setRoute("123", "1");
    options.StepSnd = dir.filePath(QStringLiteral("step.wav"));
    display.StepData(0);
    EXPECT_TRUE(log.isEmpty()) << "back on row 1: nothing at all";
    route.CurRow = 11;
    display.StepData(1);
    EXPECT_TRUE(log.isEmpty()) << "forward on the last row: nothing at all";
    display.StepData(0);
    EXPECT_EQ(route.CurRow, 10);
    EXPECT_EQ(log.front(), QStringLiteral("sound S2 step.wav"));
    EXPECT_TRUE(log.contains(QStringLiteral("chimei 停留所11 (mode 1)")));
}

TEST_F(RouteRun, StepSoundChosenByColumnValue)
{
    setRoute("123", "1");
    options.StepSndByColumn = 1;
    options.StepSndColumn = 41;
    for (int v = 1; v <= 3; ++v)
        options.StepSndByValue[static_cast<std::size_t>(v)] = dir.filePath(QStringLiteral("v%1.wav").arg(v));
    // Rows 2 to 5 hold 1, 2, 3 and 4 in column 41; row 1 holds 0.
    const char *expected[] = {"sound S2 v1.wav", "sound S2 v2.wav", "sound S2 v3.wav", nullptr};
    for (const char *played : expected) {
        log.clear();
        display.StepData(1);
        EXPECT_EQ(log.filter(QStringLiteral("sound")),
                  played ? QStringList{QString::fromLatin1(played)} : QStringList{});
        EXPECT_FALSE(log.filter(QStringLiteral("chimei")).isEmpty()) << "the row changes either way";
    }
    log.clear();
    route.CurRow = 1;
    display.StepData(0); // back to row 1, value 0
    EXPECT_TRUE(log.filter(QStringLiteral("sound")).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("chimei 駅前 (mode 0)")));
}

TEST_F(RouteRun, SynchronousStepSoundShowsTheRowAfterItEnds)
{
    setRoute("123", "1");
    options.StepSnd = dir.filePath(QStringLiteral("step.wav"));
    options.StepSndSync = 0;
    bool done = false;
    display.StepData(1, [&] { done = true; });
    EXPECT_EQ(log, QStringList{QStringLiteral("sound S2 step.wav")});
    EXPECT_FALSE(done);
    sound.end(1);
    time.advance(0ms);
    EXPECT_TRUE(done);
    EXPECT_TRUE(log.contains(QStringLiteral("chimei 停留所2 (mode 1)")));
}

// The step sound goes to the player the display was given and to no other;
// a synchronous step waits for that player's sound.
TEST_F(RouteRun, StepPlaysOnS2OfItsOwnPlayerAndWaitsForIt)
{
    setRoute("123", "1");
    options.StepSnd = dir.filePath(QStringLiteral("step.wav"));
    options.StepSndSync = 0;
    test::FakeSoundBackend own;
    SoundPlayer ownPlayer{own};
    StopDisplay ownDisplay{route, panelState, options, board, panel, ownPlayer};
    bool done = false;
    ownDisplay.StepData(1, [&] { done = true; });
    EXPECT_EQ(own.log,
              (QStringList{QStringLiteral("close 1"), QStringLiteral("open 1 step.wav"), QStringLiteral("play 1")}));
    EXPECT_TRUE(log.isEmpty()) << "nothing through the other player, no row yet";
    EXPECT_TRUE(ownPlayer.waiting(1));
    own.end(1);
    time.advance(0ms);
    EXPECT_TRUE(done);
    EXPECT_TRUE(log.contains(QStringLiteral("chimei 停留所2 (mode 1)")));
}

TEST_F(RouteRun, CommandsDuringTheLampTestRunAfterIt)
{
    CommandQueue queue;
    entered = {QStringLiteral("123"), QStringLiteral("1")};
    queue.post([this](CommandQueue::Done done) { routeSet.SetRoute(1, [done](bool) { done(); }); });
    queue.postNow([this] { log << QStringLiteral("user pressed 送り"); });
    EXPECT_TRUE(queue.busy());
    EXPECT_FALSE(log.contains(QStringLiteral("user pressed 送り")));
    time.advance(3s);
    ASSERT_TRUE(log.contains(QStringLiteral("user pressed 送り")));
    EXPECT_GT(log.indexOf(QStringLiteral("user pressed 送り")), log.indexOf(QStringLiteral("chimei 駅前 (mode 0)")));
    EXPECT_FALSE(queue.busy());
}

TEST(CommandQueueTest, AQueuedCommandNoLongerAllowedWhenItsTurnComesIsDropped)
{
    CommandQueue queue;
    QStringList ran;
    bool stepAllowed = true;
    CommandQueue::Done release;
    queue.post([&](CommandQueue::Done done) {
        ran << QStringLiteral("wait");
        release = done;
    });
    const auto step = [&] { ran << QStringLiteral("step"); };
    queue.postNow(step, [&] { return stepAllowed; });
    queue.postNow([&] { stepAllowed = false; }); // e.g. the board blanked
    queue.postNow(step, [&] { return stepAllowed; });
    queue.postNow([&] { ran << QStringLiteral("backlight"); }, [] { return true; });
    queue.post([&](CommandQueue::Done done) {
        ran << QStringLiteral("sound");
        done();
    });
    EXPECT_EQ(ran, QStringList{QStringLiteral("wait")});
    release();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("wait"), QStringLiteral("step"), QStringLiteral("backlight"),
                                QStringLiteral("sound")}))
        << "the second step was asked when its turn came, and dropped";
    EXPECT_FALSE(queue.busy());

    // Asked at once when nothing waits; a refused waiting command holds
    // nothing behind it.
    queue.post([&](CommandQueue::Done) { ran << QStringLiteral("never"); }, [] { return false; });
    EXPECT_FALSE(queue.busy());
    queue.postNow(step);
    EXPECT_EQ(ran.last(), QStringLiteral("step"));
    EXPECT_FALSE(ran.contains(QStringLiteral("never")));
}

TEST(CommandQueueTest, StepsWaitUpToTenAndUrgentCommandsGoAheadDroppingThem)
{
    using Kind = CommandQueue::Kind;
    CommandQueue queue;
    QStringList ran;
    CommandQueue::Done release;
    const auto hold = [&](CommandQueue::Done done) {
        ran << QStringLiteral("hold");
        release = done;
    };
    const auto give = [&](const QString &name, Kind kind) { queue.postNow([&ran, name] { ran << name; }, {}, kind); };

    queue.post(hold);
    for (int i = 0; i < 200; ++i)
        give(QStringLiteral("step"), Kind::Step);
    EXPECT_EQ(queue.queued(), CommandQueue::maxWaitingSteps);
    give(QStringLiteral("key"), Kind::Normal);
    give(QStringLiteral("step"), Kind::Step); // the eleventh waiting step
    release();
    EXPECT_EQ(ran.count(QStringLiteral("step")), 10);
    EXPECT_EQ(ran.last(), QStringLiteral("key"));
    EXPECT_FALSE(queue.busy());

    ran.clear();
    queue.post(hold);
    give(QStringLiteral("step"), Kind::Step);
    give(QStringLiteral("options"), Kind::Normal);
    give(QStringLiteral("digit"), Kind::Entry);
    give(QStringLiteral("step"), Kind::Step);
    give(QStringLiteral("blank"), Kind::Urgent);
    give(QStringLiteral("version"), Kind::Normal);
    give(QStringLiteral("light"), Kind::Urgent);
    give(QStringLiteral("step after"), Kind::Step);
    give(QStringLiteral("route set"), Kind::Urgent);
    release();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("hold"), QStringLiteral("digit"), QStringLiteral("blank"),
                                QStringLiteral("light"), QStringLiteral("route set"), QStringLiteral("options"),
                                QStringLiteral("version")}))
        << "urgent in the order given, behind the entry edit before them; every waiting step dropped";
    EXPECT_FALSE(queue.busy());

    // Nothing dropped holds the queue: an urgent command given now runs at once.
    give(QStringLiteral("now"), Kind::Urgent);
    EXPECT_EQ(ran.last(), QStringLiteral("now"));
    EXPECT_FALSE(queue.busy());
}

// No kind of command builds a backlog without bound: what would wait beyond
// its bound is refused at once (and is never run later), and a keyed
// command replaces the waiting one of its key, which then never runs.
TEST(CommandQueueTest, EveryKindWaitsInABoundedNumberAndKeyedOnesReplaceTheirWaitingOne)
{
    using Kind = CommandQueue::Kind;
    const struct {
        const char *what;
        Kind kind;
        int key;
        std::size_t taken; // of 1000 given while one command runs
    } cases[] = {
        {"steps", Kind::Step, CommandQueue::kAlone, CommandQueue::maxWaitingSteps},
        {"entry edits", Kind::Entry, CommandQueue::kAlone, CommandQueue::maxWaitingEntries},
        {"unkeyed urgent commands", Kind::Urgent, CommandQueue::kAlone, CommandQueue::maxWaiting},
        {"other commands", Kind::Normal, CommandQueue::kAlone, CommandQueue::maxWaiting},
        {"route sets under one key", Kind::Urgent, 7, 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CommandQueue queue;
        CommandQueue::Done release;
        queue.post([&](CommandQueue::Done done) { release = done; });
        std::vector<int> ran;
        std::size_t taken = 0;
        for (int i = 0; i < 1000; ++i)
            taken += queue.postNow([&ran, i] { ran.push_back(i); }, {}, c.kind, c.key);
        EXPECT_EQ(taken, c.taken);
        EXPECT_LE(queue.queued(), CommandQueue::maxWaiting);
        release();
        if (c.key != CommandQueue::kAlone) {
            EXPECT_EQ(ran, std::vector<int>{999}) << "the last one wins";
        } else {
            ASSERT_EQ(ran.size(), c.taken);
            EXPECT_EQ(ran.back(), static_cast<int>(c.taken) - 1) << "the first ones given, in order";
        }
        EXPECT_FALSE(queue.busy());
    }

    // The bound counts every kind together; a step is still refused when
    // only its own bound is full, while an entry edit is taken.
    CommandQueue queue;
    CommandQueue::Done release;
    queue.post([&](CommandQueue::Done done) { release = done; });
    for (std::size_t i = 0; i < CommandQueue::maxWaitingSteps; ++i)
        ASSERT_TRUE(queue.postNow([] {}, {}, Kind::Step));
    EXPECT_FALSE(queue.postNow([] {}, {}, Kind::Step));
    EXPECT_TRUE(queue.postNow([] {}, {}, Kind::Entry));
    while (queue.queued() < CommandQueue::maxWaiting)
        ASSERT_TRUE(queue.postNow([] {}, {}, Kind::Normal));
    EXPECT_FALSE(queue.postNow([] {}, {}, Kind::Normal));
    // An urgent command drops the waiting steps, so it still fits.
    EXPECT_TRUE(queue.postNow([] {}, {}, Kind::Urgent));
    release();
    EXPECT_FALSE(queue.busy());
    // With nothing running, a command runs at once whatever came before.
    EXPECT_TRUE(queue.postNow([] {}, {}, Kind::Step));
}

// Blanking empties the board and stops its clock; showing it again starts
// the clock, gives the announcements back their group and redraws the row
// from the start section. Which controls take input meanwhile is the command
// model's (CommandRulesTest).
TEST_F(RouteRun, BlankEmptiesTheBoardAndShowingItAgainRedrawsTheRow)
{
    setRoute("123", "3");
    PanelCommands commands(route, panelState, board, display);
    int shownAgain = 0;
    commands.shownAgain = [&] {
        ++shownAgain;
        log << QStringLiteral("shown again");
    };
    for (const bool blank : {true, false, true, false}) {
        SCOPED_TRACE(blank ? "blanked" : "shown");
        log.clear();
        commands.setBlank(blank);
        EXPECT_EQ(panelState.Blank, blank ? 1 : 0);
        if (blank) {
            EXPECT_EQ(log.first(), QStringLiteral("chimei  (mode %1)").arg(board.mode)) << "the strip empties first";
            EXPECT_EQ(log.last(), QStringLiteral("clock stop"));
            EXPECT_EQ(board.chimei, QString());
            for (int n = 1; n <= 40; ++n)
                EXPECT_EQ(board.cells[static_cast<std::size_t>(n)].textForm(), QString()) << n;
        } else {
            ASSERT_GE(log.size(), 2);
            EXPECT_EQ(log[0], QStringLiteral("clock start"));
            EXPECT_EQ(log[1], QStringLiteral("shown again")) << "before the row is drawn";
            EXPECT_EQ(board.cells[1].textForm(), QString()) << "below the start section";
            EXPECT_EQ(board.cells[3].textForm(), QStringLiteral("103"));
        }
    }
    EXPECT_EQ(shownAgain, 2);
}

TEST(VersionTextTest, LinesEndInCrLf)
{
    const QString text = versionText(QStringLiteral("mirtos"), 0, 1, 0, 2026);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const QStringList keys = keyboardHelp();
    ASSERT_EQ(lines.size(), 7 + keys.size());
    EXPECT_EQ(lines[0], QStringLiteral("機種：mirtos"));
    EXPECT_EQ(lines[1], QStringLiteral("バージョン：0.1.0  ServiceRelease 1"));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("2026")));
    EXPECT_TRUE(lines[5].isEmpty());
    EXPECT_EQ(lines.mid(6, keys.size()), keys) << "the keyboard follows the credits";
    EXPECT_TRUE(lines.last().isEmpty());
    // Every shortcut is named with what it does.
    const QString help = keys.join(u'\n');
    for (const char16_t *entry :
         {u"→ / PageDown / ↓：データ送り", u"← / PageUp / ↑：データ戻し", u"Enter：リセット", u"0〜9：数字", u"R：系統",
          u"S：区間", u"Space：放送 送り", u"Backspace：放送 戻し", u"Esc：■", u"B：表示消去", u"N：深夜料金",
          u"Ctrl+1 / 2 / 3：バックライト OFF / ON1 / ON2", u"F5：運行", u"F11（表示器）：全画面表示の切り替え",
          u"Esc（全画面表示中）：全画面表示を戻す"})
        EXPECT_TRUE(help.contains(QString::fromUtf16(entry))) << QString::fromUtf16(entry).toStdString();
}

} // namespace
} // namespace mirtos

#include "core/FareKindCycle.h"

#include "../TestSupport.h"
#include "../farefile/FareFixtures.h"
#include "../sound/FakeSoundBackend.h"
#include "FakeSurfaces.h"
#include "core/PanelCommands.h"
#include "core/RouteSet.h"
#include "sound/SoundPlayer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

// Four rows; the fare of every cell is the kind's base plus the row.
std::vector<FareRow> kindRows(int base)
{
    std::vector<FareRow> rows = test::numberedRows(4);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 1; c <= 40; ++c)
            rows[r].col(c) = static_cast<std::int16_t>(base + int(r) + 1);
    return rows;
}

// The board through a route set, wired as the program wires the cycle.
class KindCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        put(QStringLiteral("7.hy3"), 200);
        put(QStringLiteral("7.child.hy3"), 100);
        put(QStringLiteral("7.ic.hy3"), 190);
        put(QStringLiteral("9.hy3"), 300); // adult alone
        options.FareDir = dir.path();
        routeSet.readEntry = [this](int) { return entered; };
        routeSet.routeLoaded = [this] { cycle.routeLoaded(); };
        routeSet.firstStopDue = [this] { cycle.start(); };
        cycle.faresShown = [this] {
            return routeSet.routeReady() && !routeSet.lampTestRunning() && panelState.Blank == 0;
        };
        cycle.changed = [this] { ++changes; };
    }
    void put(const QString &name, int base)
    {
        ASSERT_TRUE(test::writeFile(dir.filePath(name), test::imageOf(kindRows(base))));
    }
    void setRoute(const char *key)
    {
        entered = {QString::fromLatin1(key), QStringLiteral("1")};
        bool ok = false;
        routeSet.SetRoute(1, [&](bool r) { ok = r; });
        time.advance(RouteSet::kLampTest);
        ASSERT_TRUE(ok);
    }
    // What cell 5 shows, and the kind the cycle names.
    std::pair<std::int64_t, FareKind> shown() const
    {
        return {board.cells[5].isNumber() ? std::int64_t(board.cells[5].number()) : -99, cycle.current()};
    }

    QTemporaryDir dir;
    QStringList log;
    test::RecordingMessages messages;
    ManualClock time;
    ScopedClock useTime{time};
    test::FakeSoundBackend sound;
    SoundPlayer player{sound};
    Options options = Options::atCreation(QDate(2026, 12, 20));
    RouteState route;
    PanelState panelState;
    test::FakeBoard board{log};
    test::FakePanel panel{log};
    StopDisplay display{route, panelState, options, board, panel, player};
    RouteSet routeSet{route, options, board, display, player};
    FareKindCycle cycle{route, display};
    EnteredRoute entered;
    int changes = 0;
};

using Shown = std::pair<std::int64_t, FareKind>;

TEST_F(KindCycle, AlternatesTheKindsTurnedOnSkippingTheAbsentOnes)
{
    cycle.choose({FareKind::Child, FareKind::ChildIc, FareKind::Adult, FareKind::Ic}, 4s);
    setRoute("7");
    EXPECT_EQ(cycle.shownKinds(), (std::vector<FareKind>{FareKind::Child, FareKind::Adult, FareKind::Ic}));
    const struct {
        Clock::Duration at; // since the first stop
        Shown shown;
    } cases[] = {
        {0s, {101, FareKind::Child}}, {3999ms, {101, FareKind::Child}}, {4s, {201, FareKind::Adult}},
        {8s, {191, FareKind::Ic}},    {12s, {101, FareKind::Child}},    {16s, {201, FareKind::Adult}},
    };
    const Clock::TimePoint from = time.now();
    for (const auto &c : cases) {
        time.advance(from + c.at - time.now());
        EXPECT_EQ(shown(), c.shown) << std::chrono::duration_cast<std::chrono::milliseconds>(c.at).count() << " ms";
    }
}

TEST_F(KindCycle, AStepMidCycleShowsTheKindShownAndLateNightDoublesEveryKind)
{
    cycle.choose({FareKind::Adult, FareKind::Child}, 5s);
    setRoute("7");
    time.advance(5s);
    ASSERT_EQ(shown(), Shown(101, FareKind::Child));
    display.StepData(1);
    EXPECT_EQ(shown(), Shown(102, FareKind::Child)) << "row 2 in the child fares";
    time.advance(2s);
    EXPECT_EQ(shown(), Shown(102, FareKind::Child)) << "the step keeps the cycle's time";
    panelState.LateNight = 1;
    display.redrawFares();
    EXPECT_EQ(shown(), Shown(204, FareKind::Child));
    time.advance(3s);
    EXPECT_EQ(shown(), Shown(404, FareKind::Adult));
}

TEST_F(KindCycle, ARouteWithAdultAloneShowsItWithoutATimer)
{
    setRoute("9");
    EXPECT_EQ(shown(), Shown(301, FareKind::Adult));
    EXPECT_FALSE(cycle.alternates());
    EXPECT_EQ(time.pendingCount(), 0u);
    // Kinds turned on but none on the route: adult all the same.
    cycle.choose({FareKind::Child}, 5s);
    EXPECT_EQ(shown(), Shown(301, FareKind::Adult));
    EXPECT_EQ(time.pendingCount(), 0u);
}

TEST_F(KindCycle, ARouteSetStartsTheCycleAgainFromItsFirstKind)
{
    cycle.choose({FareKind::Adult, FareKind::Child}, 5s);
    setRoute("7");
    time.advance(5s);
    ASSERT_EQ(cycle.current(), FareKind::Child);
    entered = {QStringLiteral("7"), QStringLiteral("1")};
    routeSet.SetRoute(1);
    EXPECT_EQ(cycle.current(), FareKind::Adult);
    time.advance(RouteSet::kLampTest - 1ms);
    EXPECT_EQ(board.cells[5].textForm(), QStringLiteral("8888")) << "the lamp test keeps its eights";
    time.advance(1ms);
    EXPECT_EQ(shown(), Shown(201, FareKind::Adult));
    time.advance(4999ms);
    EXPECT_EQ(shown(), Shown(201, FareKind::Adult)) << "a whole turn from the first stop";
    time.advance(1ms);
    EXPECT_EQ(shown(), Shown(101, FareKind::Child));
}

TEST_F(KindCycle, FixedOnOneKindAndBlankedBoardsStayDark)
{
    setRoute("7");
    cycle.choose({FareKind::Ic}, 5s);
    EXPECT_EQ(shown(), Shown(191, FareKind::Ic)) << "fixed at once";
    EXPECT_EQ(time.pendingCount(), 0u);
    cycle.choose({FareKind::Ic, FareKind::Adult}, 5s);
    EXPECT_EQ(cycle.current(), FareKind::Ic) << "the kind shown stays";
    PanelCommands commands(route, panelState, board, display);
    commands.setBlank(true);
    time.advance(5s);
    EXPECT_EQ(cycle.current(), FareKind::Adult);
    EXPECT_EQ(board.cells[5].textForm(), QString()) << "nothing drawn on a blanked board";
    commands.setBlank(false);
    EXPECT_EQ(shown(), Shown(201, FareKind::Adult));
}

// The lamps name what tells the route's kinds apart.
TEST_F(KindCycle, TheLampsNameWhatSetsTheRoutesKindsApart)
{
    put(QStringLiteral("5.hy3"), 200);
    put(QStringLiteral("5.childIc.hy3"), 90);
    put(QStringLiteral("6.hy3"), 200);
    put(QStringLiteral("6.child.hy3"), 100);
    using Lamps = std::array<QString, 2>;
    const QString none;
    const struct {
        const char *route;
        FareKind kind;
        Lamps lamps;
    } cases[] = {
        {"9", FareKind::Adult, {none, none}},
        {"6", FareKind::Adult, {QStringLiteral("大人"), none}},
        {"6", FareKind::Child, {QStringLiteral("小児"), none}},
        {"7", FareKind::Ic, {QStringLiteral("大人"), QStringLiteral("IC")}},
        {"7", FareKind::Child, {QStringLiteral("小児"), QStringLiteral("現金")}},
        {"5", FareKind::ChildIc, {QStringLiteral("小児"), QStringLiteral("IC")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "route " << c.route << " " << fareKindName(c.kind).toStdString());
        cycle.choose({FareKind::Adult}, 5s);
        setRoute(c.route);
        const int before = changes;
        cycle.choose({c.kind}, 5s);
        EXPECT_GT(changes, before) << "told";
        EXPECT_EQ(cycle.lampTexts(), c.lamps);
    }
}

} // namespace
} // namespace mirtos

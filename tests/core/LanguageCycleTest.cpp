#include "core/LanguageCycle.h"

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
using L = Language;

// Row 1 has every name, row 2 no Chinese, row 3 Japanese alone.
constexpr char kNames[] = "ja,en,zh-Hans,ko\n"
                          "停留所1,Stop 1,站一,정류장1\n"
                          "停留所2,Stop 2,,정류장2\n";

// The board through a route set, wired as the program wires the cycle.
class StripLanguages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("7.hy3")), test::imageOf(test::numberedRows(4))));
        ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("names.csv")), kNames));
        options.FareDir = dir.path();
        options.TsugiwaMode = 1;
        options.StepSnd.clear();
        routeSet.readEntry = [](int) { return EnteredRoute{QStringLiteral("7"), QStringLiteral("1")}; };
        routeSet.routeLoaded = [this] { cycle.routeLoaded(); };
        display.rowShown = [this] { cycle.rowShown(); };
        cycle.stripShown = [this] {
            return routeSet.routeReady() && !routeSet.lampTestRunning() && panelState.Blank == 0;
        };
    }
    void setRoute()
    {
        bool ok = false;
        routeSet.SetRoute(1, [&](bool r) { ok = r; });
        time.advance(RouteSet::kLampTest);
        ASSERT_TRUE(ok);
    }
    // The strip's language and text, as the board was last told.
    std::pair<std::string, std::string> strip() const
    {
        return {languageCode(board.language).toStdString(), board.chimei.toStdString()};
    }
    // The log's lines from `from` on that set the strip.
    std::vector<std::string> stripLines(qsizetype from) const
    {
        std::vector<std::string> out;
        for (qsizetype i = from; i < log.size(); ++i)
            if (log[i].startsWith(u"language") || log[i].startsWith(u"chimei") || log[i].startsWith(u"mode"))
                out.push_back(log[i].toStdString());
        return out;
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
    LanguageCycle cycle{route, display, board};
};

using Strip = std::pair<std::string, std::string>;
using Lines = std::vector<std::string>;

// Through a stop's turns: the languages chosen that the stop has, each for
// its seconds; a step starts the next stop from Japanese and leaves out
// what it lacks.
TEST_F(StripLanguages, TurnsThroughTheStopsLanguagesAndAStepStartsFromJapanese)
{
    cycle.choose({L::En, L::ZhHans, L::Ko}, 4s);
    EXPECT_EQ(cycle.chosen(), (std::vector<L>{L::Ja, L::En, L::ZhHans, L::Ko})) << "Japanese first";
    setRoute();
    const struct {
        Clock::Duration at; // since the first stop
        int step;           // a step forward just before
        Strip strip;
    } cases[] = {
        {0s, 0, {"ja", "停留所1"}},   {3999ms, 0, {"ja", "停留所1"}}, {4s, 0, {"en", "Stop 1"}},
        {8s, 0, {"zh-Hans", "站一"}}, {12s, 0, {"ko", "정류장1"}},    {16s, 0, {"ja", "停留所1"}},
        {18s, 0, {"ja", "停留所1"}},  {20s, 0, {"en", "Stop 1"}},     {22s, 1, {"ja", "停留所2"}},
        {26s, 0, {"en", "Stop 2"}},   {30s, 0, {"ko", "정류장2"}},    {34s, 0, {"ja", "停留所2"}},
        {35s, 1, {"ja", "停留所3"}},  {60s, 0, {"ja", "停留所3"}},
    };
    const Clock::TimePoint from = time.now();
    for (const auto &c : cases) {
        time.advance(from + c.at - time.now());
        if (c.step)
            display.StepData(1);
        EXPECT_EQ(strip(), c.strip) << std::chrono::duration_cast<std::chrono::milliseconds>(c.at).count() << " ms";
        EXPECT_EQ(cycle.current(), *languageFromCode(QString::fromStdString(c.strip.first)));
    }
    EXPECT_EQ(time.pendingCount(), 0u) << "a stop in Japanese alone has no timer";
}

// The strip is told the language before the text, and row 1 keeps its
// name without 「次は」 in every language.
TEST_F(StripLanguages, TheStripHearsTheLanguageFirstAndRowOneKeepsItsMode)
{
    cycle.choose({L::En}, 5s);
    setRoute();
    qsizetype from = log.size();
    time.advance(5s);
    EXPECT_EQ(stripLines(from), (Lines{"language en", "mode 0", "chimei Stop 1 (mode 0)", "mode 1"}));
    from = log.size();
    display.StepData(1);
    EXPECT_EQ(stripLines(from), (Lines{"language ja", "mode 1", "chimei 停留所2 (mode 1)"}));
    from = log.size();
    time.advance(5s);
    EXPECT_EQ(stripLines(from), (Lines{"language en", "mode 1", "chimei Stop 2 (mode 1)"}));
    // A route set mid-turn: the program's own 「系統設定」 is Japanese.
    from = log.size();
    routeSet.SetRoute(1);
    const Lines setting = stripLines(from);
    ASSERT_GE(setting.size(), 3u);
    EXPECT_EQ(Lines(setting.begin(), setting.begin() + 3),
              (Lines{"language ja", "mode 0", "chimei 系統設定 (mode 0)"}));
    EXPECT_EQ(cycle.current(), L::Ja);
    time.advance(RouteSet::kLampTest + 4999ms);
    EXPECT_EQ(strip(), Strip("ja", "停留所1")) << "a whole turn from the first stop";
    time.advance(1ms);
    EXPECT_EQ(strip(), Strip("en", "Stop 1"));
}

// Japanese alone, or languages no stop has: the board hears exactly what it
// did without the cycle, and no timer runs.
TEST_F(StripLanguages, JapaneseAloneChangesNothing)
{
    const std::vector<std::vector<L>> choices = {{}, {L::Ja}, {L::ZhHant}};
    for (const auto &choice : choices) {
        SCOPED_TRACE(choice.size());
        log.clear();
        cycle.choose(choice, 5s);
        setRoute();
        display.StepData(1);
        display.StepData(1);
        time.advance(60s);
        EXPECT_FALSE(log.join(u'\n').contains(u"language")) << log.join(u'\n').toStdString();
        EXPECT_EQ(time.pendingCount(), 0u);
        EXPECT_EQ(strip(), Strip("ja", "停留所3"));
        display.StepData(0);
        display.StepData(0);
    }
}

// A scrolling name keeps its turn until it has run once; a blanked strip
// stays blank, and showing the stop again starts from Japanese.
TEST_F(StripLanguages, AScrollLengthensATurnAndABlankedStripStaysBlank)
{
    cycle.choose({L::En, L::Ko}, 3s);
    setRoute();
    board.scrollTime = 7s;
    time.advance(3s);
    EXPECT_EQ(strip(), Strip("en", "Stop 1")) << "the first turn was armed before the scroll";
    time.advance(6999ms);
    EXPECT_EQ(strip(), Strip("en", "Stop 1")) << "until the scroll has run";
    time.advance(1ms);
    EXPECT_EQ(strip(), Strip("ko", "정류장1"));
    board.scrollTime = {};
    PanelCommands commands(route, panelState, board, display);
    commands.setBlank(true);
    time.advance(30s);
    EXPECT_EQ(board.chimei, QString()) << "nothing written on a blanked board";
    commands.setBlank(false);
    EXPECT_EQ(strip(), Strip("ja", "停留所1"));
    time.advance(3s);
    EXPECT_EQ(strip(), Strip("en", "Stop 1"));
}

// One language fixed: every stop that has a name in it shows it, the others
// Japanese, without a timer.
TEST_F(StripLanguages, AFixedLanguageShowsAtOnceOnEveryStopThatHasIt)
{
    cycle.choose({L::En, L::Ko}, 3s);
    setRoute();
    cycle.fix(L::Ko);
    EXPECT_EQ(strip(), Strip("ko", "정류장1"));
    EXPECT_EQ(time.pendingCount(), 0u);
    display.StepData(1);
    EXPECT_EQ(strip(), Strip("ko", "정류장2"));
    display.StepData(1);
    EXPECT_EQ(strip(), Strip("ja", "停留所3"));
    cycle.fix(std::nullopt);
    display.StepData(0);
    time.advance(3s);
    EXPECT_EQ(strip(), Strip("en", "Stop 2")) << "the cycle again";
}

} // namespace
} // namespace mirtos

#include "app/Simulator.h"

#include "../TestFiles.h"
#include "SimulatorHarness.h"
#include "board/ui/ChimeiCtl_C2.h"
#include "board/ui/Form1.h"
#include "farefile/FareFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

// A language's turn on the real board: at least the set seconds, and as
// long as the strip takes to scroll its name through once when that is
// longer, so a long name is never cut off mid-pass.
TEST(LanguageTurnRun, ALongNameKeepsItsTurnUntilItHasScrolledThroughOnce)
{
    test::SimulatorHarness h;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString longName = QStringLiteral("一二三四五六七八九十");
    std::vector<FareRow> rows(2);
    rows[0].StopName = longName;
    rows[0].TicketNo = 1;
    rows[1].StopName = QStringLiteral("駅前");
    rows[1].TicketNo = 2;
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("4.hy3")), serializeFareFile(rows).value()));
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("names.csv")),
                                QStringLiteral("ja,en\n%1,One\n駅前,Station\n").arg(longName).toUtf8()));
    h.sim.options().FareDir = dir.path();
    h.sim.start(false);
    CommandArgs on;
    on.languages = {Language::Ja, Language::En};
    on.seconds = 2;
    ASSERT_TRUE(h.give(CommandId::Languages, on));

    const ChimeiStrip &strip = h.sim.board().ChimeiCtl()->strip();
    const auto shows = [&strip](Language language, const QString &name) {
        return strip.language() == language && strip.name() == name;
    };
    // Stepped by the millisecond to the moment the stop is shown.
    const auto untilShown = [&](Language language, const QString &name) {
        for (int i = 0; i < 10000 && !shows(language, name); ++i)
            h.time.advance(1ms);
        return shows(language, name);
    };
    const struct {
        const char *name;
        CommandId step; // how the stop comes onto the board
        QString japanese;
        QString english;
        bool scrolls;
    } cases[] = {
        {"a name that scrolls", CommandId::RouteSet, longName, QStringLiteral("One"), true},
        {"a name that stands still", CommandId::StepForward, QStringLiteral("駅前"), QStringLiteral("Station"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CommandArgs args;
        if (c.step == CommandId::RouteSet) {
            args.route = QStringLiteral("4");
            args.section = QStringLiteral("1");
        }
        ASSERT_TRUE(h.give(c.step, args));
        ASSERT_TRUE(untilShown(Language::Ja, c.japanese));
        const Clock::Duration pass = strip.passTime();
        EXPECT_EQ(pass > 2s, c.scrolls);
        const Clock::Duration turn = c.scrolls ? pass : Clock::Duration(2s);
        // Shown up to a millisecond before the step that found it.
        h.time.advance(turn - 2ms);
        EXPECT_TRUE(shows(Language::Ja, c.japanese)) << "the turn goes on";
        h.time.advance(2ms);
        EXPECT_TRUE(shows(Language::En, c.english)) << "the turn is over";
    }
    EXPECT_TRUE(h.messages.shown.empty());
}

} // namespace
} // namespace mirtos

#include "app/SpokenFares.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "SimulatorHarness.h"
#include "TalkingSpeaker.h"
#include "base/Cp932.h"
#include "farefile/FareKind.h"

#include <QDir>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

TEST(SpokenFares, TheFareOfTheRowTheBoardShows)
{
    RouteState route;
    route.RowCount = 3;
    route.CurRow = 1;
    route.StartSection = 2;
    for (int row = 1; row <= 3; ++row) {
        route.Table.row(row).col(2) = static_cast<std::int16_t>(100 * row);
        route.Table.row(row).col(kFareCells) = static_cast<std::int16_t>(10 * row);
        route.Table.row(row).col(kFareCells + 1) = 99; // a data column, no fare
    }
    route.Table.row(2).col(3) = -1; // shown as "0" or dark, never a fare
    const struct {
        const char *what;
        int ticket, rowsAhead;
        bool lateNight;
        std::optional<int> fare;
    } cases[] = {
        {"the current row", 2, 0, false, 200},
        {"late night doubles", 2, 0, true, 400},
        {"the row after a step to come", 2, 1, false, 300},
        {"the row before", 2, -1, false, 100},
        {"the last cell", kFareCells, 0, false, 20},
        {"a ticket before the start section is not shown", 1, 0, false, std::nullopt},
        {"past the fare cells", kFareCells + 1, 0, false, std::nullopt},
        {"a dark cell", 4, 0, false, std::nullopt},
        {"the 0 mark", 3, 0, true, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fareShownOnBoard(&route.Table, route, c.lateNight, c.ticket, c.rowsAhead), c.fare) << c.what;

    route.CurRow = 2;
    EXPECT_EQ(fareShownOnBoard(&route.Table, route, false, 2, 1), 300) << "a step at the last row stays there";
    route.CurRow = 0;
    EXPECT_EQ(fareShownOnBoard(&route.Table, route, false, 2, -1), 100) << "and at the first";
    EXPECT_EQ(fareShownOnBoard(nullptr, route, false, 2, 0), std::nullopt) << "a kind the route lacks";
    route.RowCount = 0;
    EXPECT_EQ(fareShownOnBoard(&route.Table, route, false, 2, 0), std::nullopt) << "no route loaded";
}

// The sample route 1 with announcements that ask for ticket 1's fares at
// its fifth stop, 県立図書館入口 (190円; 170円 the stop before, 210円 after).
class SpokenFaresRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("1tp.csv")),
                                    toCp932(QStringLiteral("ご乗車ありがとうございます。,0,0\r\n"
                                                           "次は、中央一丁目です。,1,0\r\n"
                                                           "次は、市役所前です。,1,0\r\n"
                                                           "次は、本町三丁目です。,1,0\r\n"
                                                           "次は、県立図書館入口です。,1,0,fare=adult+child@1\r\n"))));
        h.sim.setSpeaker(&speaker);
        h.sim.options().FareDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
        h.sim.options().TapeDir = dir.path();
        h.sim.start(false);
        CommandArgs route;
        route.route = QStringLiteral("1");
        route.section = QStringLiteral("1");
        ASSERT_TRUE(h.give(CommandId::RouteSet, route));
        h.time.advance(3s);
        ASSERT_EQ(h.sim.route().RowCount, 30);
        ASSERT_EQ(h.sim.announcements().GetTapeCount(), 5);
    }

    QTemporaryDir dir;
    test::SimulatorHarness h;
    test::TalkingSpeaker speaker;
};

// 送り speaks the line, then steps the board: the fares are those the board
// shows once it has stepped, doubled at late night, and the captions get
// the same text. The route has no child fares, so they are left out.
TEST_F(SpokenFaresRun, TheLineSpeaksTheAdultFareOfTheStopItAnnounces)
{
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(h.give(CommandId::TapeNext));
        h.time.advance(0s);
    }
    const QString day = QStringLiteral("次は、県立図書館入口です。大人 190円");
    EXPECT_EQ(speaker.spoken.last(), day);
    EXPECT_EQ(h.sim.route().CurRow, 4);
    EXPECT_EQ(h.sim.announcements().lineSpoken(), day);

    CommandArgs on;
    on.on = true;
    ASSERT_TRUE(h.give(CommandId::LateNight, on));
    ASSERT_TRUE(h.give(CommandId::TapeBack));
    h.time.advance(0s);
    ASSERT_TRUE(h.give(CommandId::TapeNext));
    h.time.advance(0s);
    const QString night = QStringLiteral("次は、県立図書館入口です。大人 380円");
    EXPECT_EQ(speaker.spoken.last(), night);
    EXPECT_EQ(h.sim.announcements().lineSpoken(), night);
}

// A drive steps the board at the departure and speaks after: the same
// stop's fare, not the next one's.
TEST_F(SpokenFaresRun, ADriveSpeaksTheFareOfTheStopItHasSteppedTo)
{
    speaker.lineLength = 2s;
    h.sim.drive().setInterval(10s);
    h.sim.drive().play();
    h.time.advance(40s + 5s);
    ASSERT_EQ(h.sim.route().CurRow, 4);
    EXPECT_EQ(speaker.spoken.last(), QStringLiteral("次は、県立図書館入口です。大人 190円"));
}

// With a child fare file beside the route's, the line speaks both kinds,
// each from its own file.
TEST(SpokenFaresKinds, TheChildFareComesFromItsOwnFile)
{
    QTemporaryDir fares, tapes;
    const QByteArray adult = test::readFile(QDir(QStringLiteral(MIRTOS_SAMPLE_DIR)).filePath(QStringLiteral("1.hy3")));
    ParsedFareFile parsed = parseFareFile(adult);
    ASSERT_EQ(parsed.error, FareFileError::None);
    for (FareRow &row : parsed.rows)
        for (int c = 1; c <= kFareCells; ++c)
            if (row.col(c) > 0)
                row.col(c) = static_cast<std::int16_t>((row.col(c) / 2 + 9) / 10 * 10);
    ASSERT_TRUE(test::writeFile(fares.filePath(QStringLiteral("1.hy3")), adult));
    ASSERT_TRUE(test::writeFile(fares.filePath(fareKindFileName(QStringLiteral("1"), FareKind::Child)),
                                serializeFareFile(parsed.rows).value()));
    ASSERT_TRUE(test::writeFile(tapes.filePath(QStringLiteral("1tp.csv")),
                                toCp932(QStringLiteral("次は、中央一丁目です。,1,0,fare=adult+child+ic@1\r\n"))));
    test::SimulatorHarness h;
    test::TalkingSpeaker speaker;
    h.sim.setSpeaker(&speaker);
    h.sim.options().FareDir = fares.path();
    h.sim.options().TapeDir = tapes.path();
    h.sim.start(false);
    CommandArgs route;
    route.route = QStringLiteral("1");
    route.section = QStringLiteral("1");
    ASSERT_TRUE(h.give(CommandId::RouteSet, route));
    h.time.advance(3s);
    ASSERT_TRUE(h.sim.route().hasKind(FareKind::Child));
    ASSERT_TRUE(h.give(CommandId::TapeNext));
    h.time.advance(0s);
    const FareRow &second = h.sim.route().Table.row(2);
    EXPECT_EQ(speaker.spoken.last(), QStringLiteral("次は、中央一丁目です。大人 %1円、小児 %2円")
                                         .arg(second.col(1))
                                         .arg((second.col(1) / 2 + 9) / 10 * 10))
        << "IC is asked for but the route has no IC file";
}

} // namespace
} // namespace mirtos

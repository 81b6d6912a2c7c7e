#include "core/FareTable.h"

#include "../TestSupport.h"
#include "../farefile/FareFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace mirtos {
namespace {

using test::imageOf;
using test::imageWithCount;
using test::numberedRows;
using test::writeFile;

class FareLoader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString folder() const { return dir.path() + u'/'; }
    void put(const QString &name, const QByteArray &data) { ASSERT_TRUE(writeFile(dir.filePath(name), data)); }

    // A loaded route 9 of 12 rows at section 3, to check that failures keep it.
    void loadPrevious()
    {
        put(QStringLiteral("9.hy3"), imageOf(numberedRows(12)));
        ASSERT_TRUE(route.LoadFareFile(folder(), QStringLiteral("9"), 3));
        messages.shown.clear();
    }
    void expectPreviousKept() const
    {
        EXPECT_EQ(route.RowCount, 12);
        EXPECT_EQ(route.CurRow, 2);
        EXPECT_EQ(route.Table.row(12).StopName, QStringLiteral("停留所12"));
        EXPECT_EQ(route.Table.row(1).col(150), 1150);
    }

    QTemporaryDir dir;
    RouteState route;
    test::RecordingMessages messages;
};

TEST(RouteKeyTest, DropsLeadingZerosAndEmptyIsZero)
{
    const struct {
        const char16_t *entered;
        const char16_t *key;
    } cases[] = {{u"00123", u"123"}, {u"123", u"123"}, {u"00012", u"12"},
                 {u"", u"0"},        {u"00000", u"0"}, {u"99999", u"99999"}};
    for (const auto &c : cases)
        EXPECT_EQ(RouteKey(QString::fromUtf16(c.entered)), QString::fromUtf16(c.key))
            << QString::fromUtf16(c.entered).toStdString();
}

TEST_F(FareLoader, LoadsEveryFieldAndSetsThePosition)
{
    std::vector<FareRow> rows = numberedRows(10);
    rows[4].StopName.clear();
    rows[2].col(7) = -1;
    put(QStringLiteral("123.hy3"), imageOf(rows));

    ASSERT_TRUE(route.LoadFareFile(folder(), RouteKey(QStringLiteral("00123")), 5));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(route.RowCount, 10);
    EXPECT_EQ(route.CurRow, 4);
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(route.Table.row(r), rows[static_cast<std::size_t>(r - 1)]) << "row " << r;
    EXPECT_EQ(route.Table.row(11), FareRow{});
    ASSERT_NE(route.currentRow(), nullptr);
    EXPECT_TRUE(route.currentRow()->StopName.isEmpty());
}

TEST_F(FareLoader, EmptyRouteReadsZeroAndNamesMatchWithoutCase)
{
    put(QStringLiteral("0.HY3"), imageOf(numberedRows(3)));
    EXPECT_TRUE(route.LoadFareFile(folder(), RouteKey(QString()), 1));
    EXPECT_EQ(route.RowCount, 3);
}

TEST_F(FareLoader, AcceptsSectionsOneToCountMinusOne)
{
    put(QStringLiteral("10.hy3"), imageOf(numberedRows(10)));
    for (int section = 1; section <= 9; ++section) {
        EXPECT_TRUE(route.LoadFareFile(folder(), QStringLiteral("10"), section)) << section;
        EXPECT_EQ(route.CurRow, section - 1);
    }
    EXPECT_FALSE(route.LoadFareFile(folder(), QStringLiteral("10"), 10));
    EXPECT_EQ(route.CurRow, 8);
}

TEST_F(FareLoader, LoadsTheFullTableOf301Rows)
{
    put(QStringLiteral("301.hy3"), imageOf(numberedRows(301)));
    ASSERT_TRUE(route.LoadFareFile(folder(), QStringLiteral("301"), 300));
    EXPECT_EQ(route.RowCount, 301);
    EXPECT_EQ(route.CurRow, 299);
    EXPECT_EQ(route.Table.row(301).StopName, QStringLiteral("停留所301"));
}

TEST_F(FareLoader, ALoadClearsRowsBeyondTheNewCount)
{
    loadPrevious();
    put(QStringLiteral("4.hy3"), imageOf(numberedRows(4)));
    ASSERT_TRUE(route.LoadFareFile(folder(), QStringLiteral("4"), 1));
    EXPECT_EQ(route.Table.row(5), FareRow{});
    EXPECT_EQ(route.Table.row(12), FareRow{});
}

// Every refusal and failure shows one message and keeps the previous route.
struct Refusal {
    const char *what;
    std::function<QByteArray()> image; // null: no file at all
    int section;
    const char16_t *expected; // the whole message, or its first line
    bool exact;
};

class FareLoaderRefusal : public FareLoader, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FareLoaderRefusal, ShowsItsMessageAndKeepsThePreviousRoute)
{
    const Refusal &c = GetParam();
    loadPrevious();
    if (c.image)
        put(QStringLiteral("55.hy3"), c.image());

    EXPECT_FALSE(route.LoadFareFile(folder(), QStringLiteral("55"), c.section));
    ASSERT_EQ(messages.shown.size(), 1u);
    const Message &m = messages.shown.front();
    EXPECT_EQ(m.kind, MessageKind::Plain);
    EXPECT_TRUE(m.title.isEmpty()); // the program's title
    if (c.exact) {
        EXPECT_EQ(m.text, QString::fromUtf16(c.expected));
    } else {
        EXPECT_TRUE(m.text.startsWith(QString::fromUtf16(c.expected))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QStringLiteral("55.hy3"))) << "names the file: " << m.text.toStdString();
    }
    expectPreviousKept();
}

const QString kSectionMessage =
    QStringLiteral("指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.");

INSTANTIATE_TEST_SUITE_P(
    Cases, FareLoaderRefusal,
    ::testing::Values(
        Refusal{"missing file", nullptr, 1, u"指定した系統のデータがありません...", true},
        Refusal{"count 0", [] { return imageOf({}); }, 1, u"指定した系統はデータの数が0(未登録)の可能性があります...",
                true},
        Refusal{"count 1", [] { return imageOf(numberedRows(1)); }, 1,
                u"指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.", true},
        Refusal{"negative count", [] { return imageWithCount(-5, numberedRows(2)); }, 1,
                u"指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.", true},
        Refusal{"section 300 on 299 rows", [] { return imageOf(numberedRows(299)); }, 300,
                u"指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.", true},
        Refusal{"truncated in a row", [] { return imageOf(numberedRows(6)).chopped(10); }, 2,
                u"運賃データを読み込めませんでした。", false},
        Refusal{"fewer rows than the count", [] { return imageWithCount(20, numberedRows(6)); }, 2,
                u"運賃データを読み込めませんでした。", false},
        Refusal{"only one byte", [] { return QByteArray("\x05"); }, 1, u"運賃データを読み込めませんでした。", false},
        Refusal{"count above 301", [] { return imageWithCount(302, numberedRows(3)); }, 1,
                u"運賃データを読み込めませんでした。", false},
        Refusal{"huge name length",
                [] {
                    QByteArray b("\x02\x00\xFF\xFF", 4);
                    return b + QByteArray(40, 'x');
                },
                1, u"運賃データを読み込めませんでした。", false}));

TEST_F(FareLoader, TruncationMessageSaysWhichRow)
{
    put(QStringLiteral("6.hy3"), imageWithCount(20, numberedRows(6)));
    EXPECT_FALSE(route.LoadFareFile(folder(), QStringLiteral("6"), 2));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("全 20 行のうち 7 行目")))
        << messages.shown[0].text.toStdString();
}

TEST_F(FareLoader, MissingFolderIsReportedAndKeepsTheRoute)
{
    loadPrevious();
    EXPECT_FALSE(route.LoadFareFile(dir.filePath(QStringLiteral("nowhere/")), QStringLiteral("9"), 1));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("フォルダ"))) << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("nowhere")));
    expectPreviousKept();
}

// A file that is there but cannot be opened.
TEST_F(FareLoader, UnreadableFileIsReportedAndKeepsTheRoute)
{
    loadPrevious();
    put(QStringLiteral("77.hy3"), imageOf(numberedRows(5)));
    bool loaded = true;
    test::withUnreadableFile(dir.path(), dir.filePath(QStringLiteral("77.hy3")),
                             [&] { loaded = route.LoadFareFile(folder(), QStringLiteral("77"), 1); });

    EXPECT_FALSE(loaded);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Plain);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("運賃データを読み込めませんでした。\r\nファイル: ") +
                                          QDir::toNativeSeparators(dir.filePath(QStringLiteral("77.hy3"))) +
                                          QStringLiteral("\r\n内容: ファイルを開けません (Permission denied)。"));
    expectPreviousKept();
}

TEST_F(FareLoader, ADirectoryInPlaceOfTheFileFailsCleanly)
{
    loadPrevious();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("31.hy3")));
    EXPECT_FALSE(route.LoadFareFile(folder(), QStringLiteral("31"), 1));
    ASSERT_EQ(messages.shown.size(), 1u);
    expectPreviousKept();
}

// The child fares of numberedRows: each fare halved.
std::vector<FareRow> halvedRows(int n)
{
    std::vector<FareRow> rows = numberedRows(n);
    for (FareRow &row : rows)
        for (int c = 1; c <= kFareColumns; ++c)
            row.col(c) = static_cast<std::int16_t>(row.col(c) / 2);
    return rows;
}

TEST_F(FareLoader, CompanionsLoadBesideTheAdultFileWithoutRegardToCase)
{
    put(QStringLiteral("57.hy3"), imageOf(numberedRows(4)));
    put(QStringLiteral("57.CHILD.hy3"), imageOf(halvedRows(4)));
    put(QStringLiteral("57.childic.HY3"), imageOf(halvedRows(4)));
    put(QStringLiteral("58.ic.hy3"), imageOf(halvedRows(4))); // another route's

    ASSERT_TRUE(route.LoadFareFile(folder(), QStringLiteral("57"), 1));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(route.kinds(), (std::vector<FareKind>{FareKind::Adult, FareKind::Child, FareKind::ChildIc}));
    EXPECT_FALSE(route.hasKind(FareKind::Ic));
    EXPECT_EQ(route.table(FareKind::Ic), nullptr);
    ASSERT_NE(route.table(FareKind::Child), nullptr);
    EXPECT_EQ(route.table(FareKind::Adult)->row(3).col(5), 3005);
    EXPECT_EQ(route.table(FareKind::Child)->row(3).col(5), 1502);
    EXPECT_EQ(route.table(FareKind::Child)->row(5), FareRow{});

    // The next route without companions has adult alone.
    put(QStringLiteral("8.hy3"), imageOf(numberedRows(3)));
    ASSERT_TRUE(route.LoadFareFile(folder(), QStringLiteral("8"), 1));
    EXPECT_EQ(route.kinds(), std::vector<FareKind>{FareKind::Adult});
}

struct CompanionRefusal {
    const char *name;
    QByteArray (*image)();
    const char16_t *reason; // after "内容: "
};

class CompanionLeftOut : public FareLoader, public ::testing::WithParamInterface<CompanionRefusal> {};

TEST_P(CompanionLeftOut, WarnsOnceAndTheAdultRouteLoads)
{
    const CompanionRefusal &c = GetParam();
    put(QStringLiteral("57.hy3"), imageOf(numberedRows(4)));
    put(QStringLiteral("57.ic.hy3"), c.image());

    ASSERT_TRUE(route.LoadFareFile(folder(), QStringLiteral("57"), 2));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("大人・ICの運賃データは使いません。\r\nファイル: ") +
                                          QDir::toNativeSeparators(dir.filePath(QStringLiteral("57.ic.hy3"))) +
                                          QStringLiteral("\r\n内容: ") + QString::fromUtf16(c.reason));
    EXPECT_EQ(route.kinds(), std::vector<FareKind>{FareKind::Adult});
    EXPECT_EQ(route.RowCount, 4);
    EXPECT_EQ(route.CurRow, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionLeftOut,
    ::testing::Values(CompanionRefusal{"fewer rows", [] { return imageOf(halvedRows(3)); },
                                       u"行数が 3 で、大人・現金の 4 と違います。"},
                      CompanionRefusal{"another stop name",
                                       [] {
                                           std::vector<FareRow> rows = halvedRows(4);
                                           rows[2].StopName = QStringLiteral("駅前");
                                           rows[3].TicketNo = 9; // the first reason only
                                           return imageOf(rows);
                                       },
                                       u"3 行目の停留所名「駅前」が大人・現金の「停留所3」と違います。"},
                      CompanionRefusal{"another ticket number",
                                       [] {
                                           std::vector<FareRow> rows = halvedRows(4);
                                           rows[1].TicketNo = 7;
                                           return imageOf(rows);
                                       },
                                       u"2 行目の整理券番号 7 が大人・現金の 2 と違います。"},
                      CompanionRefusal{"truncated", [] { return imageWithCount(4, halvedRows(2)); },
                                       u"ファイルが途中で切れています。全 4 行のうち 3 行目が読めません。"},
                      CompanionRefusal{"negative count", [] { return imageWithCount(-4, halvedRows(4)); },
                                       u"行数 -4 が読めません。"},
                      CompanionRefusal{"only one byte", [] { return QByteArray("\x04"); },
                                       u"ファイルが短すぎて、行数が読めません (1 バイト)。"}));

TEST_F(FareLoader, AnUnreadableCompanionIsLeftOut)
{
    put(QStringLiteral("57.hy3"), imageOf(numberedRows(4)));
    put(QStringLiteral("57.child.hy3"), imageOf(halvedRows(4)));
    bool loaded = false;
    test::withUnreadableFile(dir.path(), dir.filePath(QStringLiteral("57.child.hy3")),
                             [&] { loaded = route.LoadFareFile(folder(), QStringLiteral("57"), 1); });
    EXPECT_TRUE(loaded);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("小児・現金の運賃データは使いません。\r\nファイル: ") +
                                          QDir::toNativeSeparators(dir.filePath(QStringLiteral("57.child.hy3"))) +
                                          QStringLiteral("\r\n内容: ファイルを開けません (Permission denied)。"));
    EXPECT_FALSE(route.hasKind(FareKind::Child));
}

// A refused adult file keeps the previous route's kinds; no companion is read.
TEST_F(FareLoader, ARefusedRouteKeepsThePreviousKinds)
{
    put(QStringLiteral("9.hy3"), imageOf(numberedRows(12)));
    put(QStringLiteral("9.child.hy3"), imageOf(halvedRows(12)));
    ASSERT_TRUE(route.LoadFareFile(folder(), QStringLiteral("9"), 3));
    put(QStringLiteral("55.hy3"), imageOf(numberedRows(1)));
    put(QStringLiteral("55.ic.hy3"), imageOf(halvedRows(3)));

    EXPECT_FALSE(route.LoadFareFile(folder(), QStringLiteral("55"), 1));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, fare_messages::sectionBeyondData());
    EXPECT_EQ(route.kinds(), (std::vector<FareKind>{FareKind::Adult, FareKind::Child}));
}

TEST(SetFareCellTest, StoresByColumnAndRefusesWhatDoesNotFit)
{
    RouteState route;
    EXPECT_EQ(route.SetFareCell(1, 1, QStringLiteral("駅前")), FareCellStatus::Ok);
    EXPECT_EQ(route.SetFareCell(1, 2, 7), FareCellStatus::Ok);
    EXPECT_EQ(route.SetFareCell(1, 3, QStringLiteral(" 210 ")), FareCellStatus::Ok);
    EXPECT_EQ(route.SetFareCell(301, 152, -1), FareCellStatus::Ok);
    EXPECT_EQ(route.Table.row(1).StopName, QStringLiteral("駅前"));
    EXPECT_EQ(route.Table.row(1).TicketNo, 7);
    EXPECT_EQ(route.Table.row(1).col(1), 210);
    EXPECT_EQ(route.Table.row(301).col(150), -1);

    const struct {
        int row, column;
        QVariant value;
        FareCellStatus status;
    } refused[] = {
        {0, 3, 1, FareCellStatus::IndexError},
        {302, 3, 1, FareCellStatus::IndexError},
        {1, 0, 1, FareCellStatus::IndexError},
        {1, 153, 1, FareCellStatus::IndexError},
        {1, 3, 32768, FareCellStatus::Overflow},
        {1, 3, -32769, FareCellStatus::Overflow},
        {1, 2, QStringLiteral("abc"), FareCellStatus::TypeMismatch},
    };
    for (const auto &c : refused)
        EXPECT_EQ(route.SetFareCell(c.row, c.column, c.value), c.status) << c.row << "," << c.column;
    EXPECT_EQ(route.Table.row(1).col(1), 210);

    route.ClearFareTable();
    EXPECT_EQ(route.Table.row(1), FareRow{});
    EXPECT_EQ(route.Table.row(301), FareRow{});
}

} // namespace
} // namespace mirtos

#include "Hy3.h"
#include "Hy3Run.h"

#include "../TestFiles.h"
#include "../TestSupport.h"

#include "../farefile/FareFixtures.h"
#include "base/Cp932.h"
#include "core/FareTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using test::hy3;
using test::readFile;
using test::ToolRun;

QString sampleCsv()
{
    return QStringLiteral(MIRTOS_SOURCE_DIR "/samples/route1.csv");
}

// A CSV row: name, ticket number, then columns (the rest 0).
QByteArray csvRow(const QByteArray &name, const QByteArray &ticket, int columns = 150, const QByteArray &first = "210")
{
    QByteArray line = name + ',' + ticket;
    for (int c = 1; c <= columns; ++c)
        line += ',' + (c == 1 ? first : QByteArray("0"));
    return line + '\n';
}

class Hy3Tool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(Hy3Tool, BuildThenDumpRoundTripsTheSample)
{
    // Through the real executable, as authors use it.
    QProcess build;
    build.start(QStringLiteral(MIRTOS_HY3_EXE),
                {QStringLiteral("build"), sampleCsv(), QStringLiteral("-o"), path("1.hy3")});
    ASSERT_TRUE(build.waitForFinished());
    ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();

    QProcess dump;
    dump.start(QStringLiteral(MIRTOS_HY3_EXE), {QStringLiteral("dump"), path("1.hy3")});
    ASSERT_TRUE(dump.waitForFinished());
    ASSERT_EQ(dump.exitCode(), 0);
    EXPECT_EQ(dump.readAllStandardOutput(), readFile(sampleCsv()));

    // The file the build made is the one the program loads.
    RouteState route;
    ASSERT_TRUE(route.LoadFareFile(dir.path(), QStringLiteral("1"), 1));
    EXPECT_GE(route.RowCount, 25);
    EXPECT_LE(route.RowCount, 35);
    EXPECT_EQ(hy3({QStringLiteral("check"), path("1.hy3")}).code, hy3::kOk);
}

// The sample route shipped with the build holds the stops of samples/route1.csv.
TEST_F(Hy3Tool, TheBuiltSampleHoldsTheSampleRoute)
{
    const ParsedFareFile parsed = parseFareFile(readFile(QStringLiteral(MIRTOS_SAMPLE_DIR "/1.hy3")));
    ASSERT_EQ(parsed.error, FareFileError::None);
    EXPECT_EQ(parsed.count, std::optional<std::int16_t>(30));
    ASSERT_EQ(parsed.rows.size(), 30u);
    EXPECT_EQ(parsed.trailingBytes, 0);
    const struct {
        std::size_t row;
        const char16_t *name;
        std::int16_t ticket;
        std::int16_t c1, c2, c3, c4, c41;
    } stops[] = {
        {0, u"ミルトス駅前", 1, 0, 0, 0, 0, 2},
        {5, u"中央病院前", 5, 210, 190, 170, 170, 2},
        {10, u"市立総合医療センター前", 9, 290, 270, 250, 230, 2},
        {23, u"県立ミルトス記念公園・美術館前", 20, 510, 490, 470, 450, 1},
        {29, u"丘の上ターミナル", 25, 610, 590, 570, 550, 3},
    };
    for (const auto &s : stops) {
        const FareRow &r = parsed.rows[s.row];
        EXPECT_EQ(r.StopName, QString::fromUtf16(s.name)) << s.row;
        EXPECT_EQ(r.TicketNo, s.ticket) << s.row;
        EXPECT_EQ(r.col(1), s.c1) << s.row;
        EXPECT_EQ(r.col(2), s.c2) << s.row;
        EXPECT_EQ(r.col(3), s.c3) << s.row;
        EXPECT_EQ(r.col(4), s.c4) << s.row;
        EXPECT_EQ(r.col(41), s.c41) << s.row;
    }
}

TEST_F(Hy3Tool, TheBuildOfBytesIsTheBuildOfTheFile)
{
    QByteArray image, err;
    EXPECT_EQ(hy3::buildFareImage(readFile(sampleCsv()), QStringLiteral("route1.csv"), image, err), hy3::kOk)
        << err.toStdString();
    EXPECT_EQ(image, readFile(QStringLiteral(MIRTOS_SAMPLE_DIR "/1.hy3")));

    image.clear();
    EXPECT_EQ(hy3::buildFareImage("a,1,2\n", QStringLiteral("x.csv"), image, err), hy3::kProblems);
    EXPECT_EQ(err, "x.csv:1: expected 152 fields (stop name, ticket number, 150 columns), found 3\n");
    EXPECT_TRUE(image.isEmpty());
}

TEST_F(Hy3Tool, BuildReadsShiftJisAndQuotedNames)
{
    QByteArray csv = "StopName,TicketNo\n";
    csv += csvRow(toCp932(QStringLiteral("駅前")), "1");
    csv += csvRow("\"A, \"\"B\"\"\"", "2");
    ASSERT_TRUE(test::writeFile(path("sjis.csv"), csv));
    const ToolRun r = hy3({QStringLiteral("build"), path("sjis.csv"), QStringLiteral("-o"), path("x.hy3")});
    ASSERT_EQ(r.code, hy3::kOk) << r.err.toStdString();
    const ParsedFareFile parsed = parseFareFile(readFile(path("x.hy3")));
    ASSERT_EQ(parsed.rows.size(), 2u);
    EXPECT_EQ(parsed.rows[0].StopName, QStringLiteral("駅前"));
    EXPECT_EQ(parsed.rows[1].StopName, QStringLiteral("A, \"B\""));
    EXPECT_EQ(parsed.rows[1].col(1), 210);
}

TEST_F(Hy3Tool, BuildErrorsNameTheLineAndWriteNothing)
{
    const struct {
        const char *what;
        QByteArray csv;
        const char *expected;
    } cases[] = {
        {"name", "StopName,TicketNo\n" + csvRow("ok", "1") + csvRow("서울", "2"), ":3: the stop name"},
        {"16 bits", csvRow("ok", "1") + csvRow("b", "2", 150, "40000"), ":2: field 3 (column 1)"},
        {"ticket", csvRow("ok", "1") + csvRow("t", "x1"), ":2: field 2 (ticket number)"},
        {"columns", csvRow("ok", "1") + csvRow("short", "2", 149), ":2: expected 152 fields"},
        {"quotes", csvRow("ok", "1") + "\"open,1\n", ":2: CSV error"},
        {"no rows", "StopName,TicketNo\n", "no rows"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(test::writeFile(path("bad.csv"), c.csv));
        const ToolRun r = hy3({QStringLiteral("build"), path("bad.csv"), QStringLiteral("-o"), path("bad.hy3")});
        EXPECT_EQ(r.code, hy3::kProblems) << c.what;
        EXPECT_TRUE(r.err.contains(c.expected)) << c.what << ": " << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("bad.hy3"))) << c.what;
    }
}

TEST_F(Hy3Tool, BuildRefusesMoreThan301Rows)
{
    QByteArray csv;
    for (int r = 1; r <= 302; ++r)
        csv += csvRow("s" + QByteArray::number(r), "1");
    ASSERT_TRUE(test::writeFile(path("long.csv"), csv));
    const ToolRun r = hy3({QStringLiteral("build"), path("long.csv"), QStringLiteral("-o"), path("long.hy3")});
    EXPECT_EQ(r.code, hy3::kProblems);
    EXPECT_TRUE(r.err.contains(":302: more than 301 rows")) << r.err.toStdString();
}

TEST_F(Hy3Tool, CheckReportsEveryProblemWithItsRow)
{
    std::vector<FareRow> rows = test::numberedRows(5);
    for (FareRow &row : rows)
        for (int c = 1; c <= 40; ++c)
            row.col(c) = 200;
    rows[1].TicketNo = 41;
    rows[3].TicketNo = 2; // lower than row 3's 3
    rows[4].col(12) = -7;
    QByteArray image = test::imageOf(rows);
    image.append("zz");
    ASSERT_TRUE(test::writeFile(path("p.hy3"), image));

    const ToolRun r = hy3({QStringLiteral("check"), path("p.hy3")});
    EXPECT_EQ(r.code, hy3::kProblems);
    for (const char *expected : {"row 2: ticket number 41", "row 4: ticket number 2 is lower",
                                 "row 5: column 12: fare -7", "2 bytes follow the last row"})
        EXPECT_TRUE(r.err.contains(expected)) << expected << "\n" << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 4);
}

TEST_F(Hy3Tool, CheckReportsStructuralDamage)
{
    const struct {
        QByteArray image;
        const char *expected;
    } cases[] = {
        {QByteArray("\x01"), "too short for the 2-byte row count"},
        {test::imageWithCount(-3, {}), "row count -3 is negative"},
        {test::imageOf({}), "row count is 0"},
        {test::imageWithCount(9, test::numberedRows(4)), "row 5: the data ends inside this row"},
        {test::imageWithCount(400, test::numberedRows(2)), "above the board's limit of 301"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(test::writeFile(path("d.hy3"), c.image));
        const ToolRun r = hy3({QStringLiteral("check"), path("d.hy3")});
        EXPECT_EQ(r.code, hy3::kProblems) << c.expected;
        EXPECT_TRUE(r.err.contains(c.expected)) << c.expected << "\n" << r.err.toStdString();
    }
}

TEST_F(Hy3Tool, CheckReadsTheTimesFileBesideTheFareFile)
{
    ASSERT_TRUE(test::writeFile(path("57.hy3"), test::imageOf(test::numberedRows(3))));
    const QString times = path("57times.csv");
    const QByteArray header = "# trip T, first departure 7:00:00\nrow,arrival,departure,stop\n";
    const struct {
        const char *what;
        QByteArray file;
        QString problem; // empty: none
    } cases[] = {
        {"fine", header + "1,0,0,a\n2,60,90,b\n3,90,90,c\n", QString()},
        {"decreasing", header + "1,0,0,a\n2,60,90,b\n3,80,90,c\n",
         QStringLiteral("5行目: 到着 0:01:20 が前の行の発車 0:01:30 より前です")},
        {"arrives after it leaves", header + "1,0,0,a\n2,60,50,b\n3,80,90,c\n",
         QStringLiteral("4行目: 到着 0:01:00 が発車 0:00:50 より後です")},
        {"a row short", header + "1,0,0,a\n2,60,90,b\n",
         QStringLiteral("時刻の行が 2 行あります（運賃ファイルは 3 行）")},
        {"a row too many", header + "1,0,0,a\n2,60,90,b\n3,90,90,c\n4,99,99,d\n",
         QStringLiteral("時刻の行が 4 行あります（運賃ファイルは 3 行）")},
        {"rows out of order", header + "1,0,0,a\n3,60,90,b\n2,90,90,c\n",
         QStringLiteral("4行目: 行番号が 3 です（2 のはずです）")},
        {"not a times file", "row,arrival\n1,0\n",
         QStringLiteral("1行目: 見出し行は row,arrival,departure,stop のはずです")},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(test::writeFile(times, c.file));
        const ToolRun r = hy3({QStringLiteral("check"), path("57.hy3")});
        EXPECT_EQ(r.code, c.problem.isEmpty() ? hy3::kOk : hy3::kProblems) << c.what;
        EXPECT_EQ(QString::fromUtf8(r.err),
                  c.problem.isEmpty() ? QString() : times + QStringLiteral(": ") + c.problem + u'\n')
            << c.what;
        EXPECT_EQ(r.out.contains((times + QStringLiteral(": 3 rows, no problems\n")).toUtf8()), c.problem.isEmpty())
            << c.what << r.out.toStdString();
    }

    // --times names another file; one that is missing is a problem.
    ASSERT_TRUE(test::writeFile(path("other.csv"), header + "1,0,0,a\n2,60,90,b\n"));
    ASSERT_TRUE(test::writeFile(times, header + "1,0,0,a\n2,60,90,b\n3,90,90,c\n"));
    ToolRun r = hy3({QStringLiteral("check"), path("57.hy3"), QStringLiteral("--times"), path("other.csv")});
    EXPECT_EQ(r.code, hy3::kProblems);
    EXPECT_EQ(QString::fromUtf8(r.err),
              path("other.csv") + QStringLiteral(": 時刻の行が 2 行あります（運賃ファイルは 3 行）\n"));
    r = hy3({QStringLiteral("check"), QStringLiteral("--times"), path("none.csv"), path("57.hy3")});
    EXPECT_EQ(r.code, hy3::kProblems);
    EXPECT_EQ(QString::fromUtf8(r.err),
              path("none.csv") + QStringLiteral(": ファイルがありません: ") + path("none.csv") + u'\n');
    // A fare file that cannot be read in full leaves only the times file's own form to check.
    ASSERT_TRUE(test::writeFile(path("57.hy3"), test::imageWithCount(9, test::numberedRows(3))));
    r = hy3({QStringLiteral("check"), path("57.hy3")});
    EXPECT_EQ(r.code, hy3::kProblems);
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains((times + QStringLiteral(": 3 rows, no problems\n")).toUtf8())) << r.out.toStdString();

    for (const QStringList &args : {QStringList{QStringLiteral("check"), path("57.hy3"), QStringLiteral("--times")},
                                    QStringList{QStringLiteral("check"), path("57.hy3"), path("58.hy3")},
                                    QStringList{QStringLiteral("check"), QStringLiteral("--times"), times}})
        EXPECT_EQ(hy3(args).code, hy3::kUsage) << args.join(u' ').toStdString();
}

// A target that cannot be written keeps its old file, leaves no temporary
// and fails the build.
TEST_F(Hy3Tool, AFailedBuildKeepsTheOldFile)
{
    const QString out = path("1.hy3");
    ASSERT_EQ(hy3({QStringLiteral("build"), sampleCsv(), QStringLiteral("-o"), out}).code, hy3::kOk);
    const QByteArray old = readFile(out);
    const QByteArray csv = csvRow("A", "1") + csvRow("B", "2");
    ASSERT_TRUE(test::writeFile(path("two.csv"), csv));
    for (const auto step : {test::FailingFileWrites::Write, test::FailingFileWrites::Flush,
                            test::FailingFileWrites::Sync, test::FailingFileWrites::Commit}) {
        SCOPED_TRACE(step);
        test::FailingFileWrites full(step, QStringLiteral("No space left on device"), 100);
        const ToolRun r = hy3({QStringLiteral("build"), path("two.csv"), QStringLiteral("-o"), out});
        EXPECT_EQ(r.code, hy3::kIoError);
        EXPECT_EQ(r.err, "hy3: cannot write " + out.toUtf8() + ": No space left on device\n");
        EXPECT_EQ(readFile(out), old);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("1.hy3*")}), QStringList{QStringLiteral("1.hy3")});
    }
    // A folder in the way, without any help from the test.
    ASSERT_TRUE(QDir().mkdir(path("d.hy3")));
    const ToolRun r = hy3({QStringLiteral("build"), path("two.csv"), QStringLiteral("-o"), path("d.hy3")});
    EXPECT_EQ(r.code, hy3::kIoError);
    EXPECT_TRUE(QFileInfo(path("d.hy3")).isDir());
}

TEST_F(Hy3Tool, UsageAndFileErrorsHaveTheirExitCodes)
{
    EXPECT_EQ(hy3({}).code, hy3::kUsage);
    EXPECT_EQ(hy3({QStringLiteral("frobnicate")}).code, hy3::kUsage);
    EXPECT_EQ(hy3({QStringLiteral("build"), path("a.csv")}).code, hy3::kUsage);
    EXPECT_EQ(hy3({QStringLiteral("dump"), path("missing.hy3")}).code, hy3::kIoError);
    const ToolRun help = hy3({QStringLiteral("--help")});
    EXPECT_EQ(help.code, hy3::kOk);
    EXPECT_TRUE(help.out.contains("exit codes"));
    EXPECT_TRUE(help.err.isEmpty());
}

} // namespace
} // namespace mirtos

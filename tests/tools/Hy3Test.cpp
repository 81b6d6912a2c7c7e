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
    EXPECT_EQ(QString::fromUtf8(err),
              QStringLiteral("hy3: x.csv:1: 欄が 3 個あります（停留所名・整理券番号・150 列の 152 個のはずです）\n"));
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
        const char16_t *expected; // after "hy3: <the CSV>"
    } cases[] = {
        {"name", "StopName,TicketNo\n" + csvRow("ok", "1") + csvRow("서울", "2"),
         u":3: 停留所名「서울」に Shift-JIS で表せない文字「서」があります"},
        {"16 bits", csvRow("ok", "1") + csvRow("b", "2", 150, "40000"),
         u":2: 3 番目の欄（列 1）の「40000」が -32768〜32767 の整数ではありません"},
        {"ticket", csvRow("ok", "1") + csvRow("t", "x1"),
         u":2: 2 番目の欄（整理券番号）の「x1」が -32768〜32767 の整数ではありません"},
        {"columns", csvRow("ok", "1") + csvRow("short", "2", 149),
         u":2: 欄が 151 個あります（停留所名・整理券番号・150 列の 152 個のはずです）"},
        {"quotes", csvRow("ok", "1") + "\"open,1\n",
         u":2: CSV として読めません（引用符で始まるフィールドが閉じていません）"},
        {"no rows", "StopName,TicketNo\n", u": 行がありません（運賃ファイルには停留所が 1 つ以上要ります）"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(test::writeFile(path("bad.csv"), c.csv));
        const ToolRun r = hy3({QStringLiteral("build"), path("bad.csv"), QStringLiteral("-o"), path("bad.hy3")});
        EXPECT_EQ(r.code, hy3::kProblems) << c.what;
        EXPECT_EQ(QString::fromUtf8(r.err),
                  QStringLiteral("hy3: ") + path("bad.csv") + QString::fromUtf16(c.expected) + u'\n')
            << c.what;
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
    EXPECT_TRUE(r.err.contains(":302: 301 行を超えています（表示器が持てる停留所は 301 まで）")) << r.err.toStdString();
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
    const QString p = QStringLiteral("hy3: ") + path("p.hy3") + QStringLiteral(": ");
    EXPECT_EQ(QString::fromUtf8(r.err),
              p + QStringLiteral("最後の行の後に 2 バイト余っています\n") + p +
                  QStringLiteral("2 行目: 整理券番号 41 が 0〜40 の外です\n") + p +
                  QStringLiteral("4 行目: 整理券番号 2 が前の行の 3 より小さくなっています\n") + p +
                  QStringLiteral("5 行目: 列 12: 運賃 -7 が負です（負の値は、まだ発行していない番号を表す -1 "
                                 "だけです）\n"));
}

TEST_F(Hy3Tool, CheckReportsStructuralDamage)
{
    const struct {
        QByteArray image;
        const char *expected;
    } cases[] = {
        {QByteArray("\x01"), "ファイルが 1 バイトしかなく、2 バイトの行数に足りません"},
        {test::imageWithCount(-3, {}), "行数 -3 が負です"},
        {test::imageOf({}), "行数が 0 です（表示器は停留所のない路線を受け付けません）"},
        {test::imageWithCount(9, test::numberedRows(4)), "5 行目: データがこの行の途中で終わっています（行数は 9 行）"},
        {test::imageWithCount(400, test::numberedRows(2)), "行数 400 が表示器の上限の 301 を超えています"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(test::writeFile(path("d.hy3"), c.image));
        const ToolRun r = hy3({QStringLiteral("check"), path("d.hy3")});
        EXPECT_EQ(r.code, hy3::kProblems) << c.expected;
        EXPECT_TRUE(r.err.startsWith("hy3: " + path("d.hy3").toUtf8() + ": ")) << r.err.toStdString();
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
         QStringLiteral(
             "1行目: 見出し行は row,arrival,departure,stop（続けて trip,first_departure も書けます）のはずです")},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(test::writeFile(times, c.file));
        const ToolRun r = hy3({QStringLiteral("check"), path("57.hy3")});
        EXPECT_EQ(r.code, c.problem.isEmpty() ? hy3::kOk : hy3::kProblems) << c.what;
        EXPECT_EQ(QString::fromUtf8(r.err),
                  c.problem.isEmpty() ? QString()
                                      : QStringLiteral("hy3: ") + times + QStringLiteral(": ") + c.problem + u'\n')
            << c.what;
        EXPECT_EQ(r.out.contains((times + QStringLiteral(": 3 行、問題なし\n")).toUtf8()), c.problem.isEmpty())
            << c.what << r.out.toStdString();
    }

    // --times names another file; one that is missing is a problem.
    ASSERT_TRUE(test::writeFile(path("other.csv"), header + "1,0,0,a\n2,60,90,b\n"));
    ASSERT_TRUE(test::writeFile(times, header + "1,0,0,a\n2,60,90,b\n3,90,90,c\n"));
    ToolRun r = hy3({QStringLiteral("check"), path("57.hy3"), QStringLiteral("--times"), path("other.csv")});
    EXPECT_EQ(r.code, hy3::kProblems);
    EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("hy3: ") + path("other.csv") +
                                            QStringLiteral(": 時刻の行が 2 行あります（運賃ファイルは 3 行）\n"));
    r = hy3({QStringLiteral("check"), QStringLiteral("--times"), path("none.csv"), path("57.hy3")});
    EXPECT_EQ(r.code, hy3::kProblems);
    EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("hy3: ") + path("none.csv") +
                                            QStringLiteral(": ファイルがありません: ") + path("none.csv") + u'\n');
    // A fare file that cannot be read in full leaves only the times file's own form to check.
    ASSERT_TRUE(test::writeFile(path("57.hy3"), test::imageWithCount(9, test::numberedRows(3))));
    r = hy3({QStringLiteral("check"), path("57.hy3")});
    EXPECT_EQ(r.code, hy3::kProblems);
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains((times + QStringLiteral(": 3 行、問題なし\n")).toUtf8())) << r.out.toStdString();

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
        EXPECT_EQ(QString::fromUtf8(r.err),
                  QStringLiteral("hy3: %1 に書き込めません（No space left on device）\n").arg(out));
        EXPECT_EQ(readFile(out), old);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("1.hy3*")}), QStringList{QStringLiteral("1.hy3")});
    }
    // A folder in the way, without any help from the test.
    ASSERT_TRUE(QDir().mkdir(path("d.hy3")));
    const ToolRun r = hy3({QStringLiteral("build"), path("two.csv"), QStringLiteral("-o"), path("d.hy3")});
    EXPECT_EQ(r.code, hy3::kIoError);
    EXPECT_TRUE(QFileInfo(path("d.hy3")).isDir());
}

// Every wrong command line: one line on standard error, "hy3: ", the reason
// in Japanese and the way to the help; nothing on standard output.
TEST_F(Hy3Tool, BadArgumentsSayWhatIsWrongWithTheirExitCode)
{
    const QString feed = QStringLiteral(MIRTOS_SOURCE_DIR "/tests/data/gtfs-jp/rinko");
    const auto import = [&](QStringList more) {
        return QStringList{QStringLiteral("gtfs-import"), feed,
                           QStringLiteral("--route"),     QStringLiteral("21000-0"),
                           QStringLiteral("-o"),          path("out")} +
               more;
    };
    const struct {
        QStringList args;
        int code;
        const char16_t *message; // after "hy3: "; "使い方" follows a usage error
    } cases[] = {
        {{}, hy3::kUsage, u"コマンドを指定してください"},
        {{QStringLiteral("frobnicate")},
         hy3::kUsage,
         u"frobnicate というコマンドはありません（dump、build、check、gtfs-list、gtfs-import）"},
        {{QStringLiteral("--help"), QStringLiteral("dump")}, hy3::kUsage, u"余分な引数があります: dump"},
        {{QStringLiteral("dump")}, hy3::kUsage, u"dump には運賃ファイルを 1 つ指定してください"},
        {{QStringLiteral("dump"), QStringLiteral("a.hy3"), QStringLiteral("b.hy3")},
         hy3::kUsage,
         u"余分な引数があります: b.hy3"},
        {{QStringLiteral("dump"), QStringLiteral("--all")}, hy3::kUsage, u"--all というオプションはありません"},
        {{QStringLiteral("build"), QStringLiteral("a.csv")},
         hy3::kUsage,
         u"build には CSV ファイルと -o FILE を指定してください"},
        {{QStringLiteral("build"), QStringLiteral("a.csv"), QStringLiteral("-o")},
         hy3::kUsage,
         u"-o の後に書き出す運賃ファイルを指定してください"},
        {{QStringLiteral("build"), QStringLiteral("a.csv"), QStringLiteral("-o"), QStringLiteral("1.hy3"),
          QStringLiteral("-o"), QStringLiteral("2.hy3")},
         hy3::kUsage,
         u"-o は一度だけ指定してください"},
        {{QStringLiteral("build"), QStringLiteral("a.csv"), QStringLiteral("b.csv"), QStringLiteral("-o"),
          QStringLiteral("1.hy3")},
         hy3::kUsage,
         u"余分な引数があります: b.csv"},
        {{QStringLiteral("check")}, hy3::kUsage, u"check には運賃ファイルを 1 つ指定してください"},
        {{QStringLiteral("check"), QStringLiteral("57.hy3"), QStringLiteral("--times")},
         hy3::kUsage,
         u"--times の後に時刻ファイルを指定してください"},
        {{QStringLiteral("check"), QStringLiteral("57.hy3"), QStringLiteral("--times"), QStringLiteral("a.csv"),
          QStringLiteral("--times"), QStringLiteral("b.csv")},
         hy3::kUsage,
         u"--times は一度だけ指定してください"},
        {{QStringLiteral("check"), QStringLiteral("57.hy3"), QStringLiteral("58.hy3")},
         hy3::kUsage,
         u"余分な引数があります: 58.hy3"},
        {{QStringLiteral("check"), QStringLiteral("--times"), QStringLiteral("57times.csv")},
         hy3::kUsage,
         u"check には運賃ファイルを 1 つ指定してください"},
        {{QStringLiteral("gtfs-list")},
         hy3::kUsage,
         u"gtfs-list にはフィード（フォルダか .zip）を 1 つ指定してください"},
        {{QStringLiteral("gtfs-list"), feed, QStringLiteral("more")}, hy3::kUsage, u"余分な引数があります: more"},
        {{QStringLiteral("gtfs-import")},
         hy3::kUsage,
         u"gtfs-import にはフィード（フォルダか .zip）を指定してください"},
        {{QStringLiteral("gtfs-import"), feed, QStringLiteral("-o"), path("out")},
         hy3::kUsage,
         u"gtfs-import には --route ROUTE_ID か --all を指定してください（路線は hy3 gtfs-list で一覧できます）"},
        {{QStringLiteral("gtfs-import"), feed, QStringLiteral("--route"), QStringLiteral("21000-0")},
         hy3::kUsage,
         u"gtfs-import には書き出すフォルダを -o DIR で指定してください"},
        {{QStringLiteral("gtfs-import"), feed, QStringLiteral("-o"), path("out"), QStringLiteral("--route")},
         hy3::kUsage,
         u"--route の後に値を指定してください"},
        {import({QStringLiteral("--key"), QStringLiteral("100000")}), hy3::kUsage,
         u"--key には 0〜99999 の系統番号を指定してください（「100000」は使えません）"},
        {import({QStringLiteral("--key"), QStringLiteral("+5")}), hy3::kUsage,
         u"--key には 0〜99999 の系統番号を指定してください（「+5」は使えません）"},
        {import({QStringLiteral("--key"), QStringLiteral("五七")}), hy3::kUsage,
         u"--key には 0〜99999 の系統番号を指定してください（「五七」は使えません）"},
        {import({QStringLiteral("--max-tickets"), QStringLiteral("41")}), hy3::kUsage,
         u"--max-tickets には 1〜40 の数を指定してください（「41」は使えません）"},
        {import({QStringLiteral("--max-tickets"), QStringLiteral("0")}), hy3::kUsage,
         u"--max-tickets には 1〜40 の数を指定してください（「0」は使えません）"},
        {import({QStringLiteral("--pattern"), QStringLiteral("1"), QStringLiteral("--trip"), QStringLiteral("T")}),
         hy3::kUsage, u"--pattern と --trip はどちらか一つだけ指定してください"},
        {import({QStringLiteral("--keep-platforms")}), hy3::kUsage, u"--keep-platforms というオプションはありません"},
        {import({QStringLiteral("--max-tickets")}), hy3::kUsage, u"--max-tickets の後に値を指定してください"},
        {import({feed}), hy3::kUsage, u"余分な引数があります: " MIRTOS_SOURCE_DIR "/tests/data/gtfs-jp/rinko"},
    };
    for (const auto &c : cases) {
        const ToolRun r = hy3(c.args);
        const std::string shown = c.args.join(u' ').toStdString();
        EXPECT_EQ(r.code, c.code) << shown;
        EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("hy3: ") + QString::fromUtf16(c.message) +
                                                QStringLiteral("。使い方は hy3 --help で表示できます\n"))
            << shown;
        EXPECT_TRUE(r.out.isEmpty()) << shown;
    }
    EXPECT_FALSE(QFileInfo::exists(path("out")));

    // A file that cannot be read: the system's words in brackets.
    const ToolRun missing = hy3({QStringLiteral("dump"), path("missing.hy3")});
    EXPECT_EQ(missing.code, hy3::kIoError);
    EXPECT_EQ(QString::fromUtf8(missing.err),
              QStringLiteral("hy3: %1 を開けません（No such file or directory）\n").arg(path("missing.hy3")));
    ASSERT_TRUE(test::writeFile(path("short.hy3"), "\x01"));
    const ToolRun unreadable = hy3({QStringLiteral("dump"), path("short.hy3")});
    EXPECT_EQ(unreadable.code, hy3::kProblems);
    EXPECT_EQ(
        QString::fromUtf8(unreadable.err),
        QStringLiteral("hy3: %1 は運賃ファイルとして読めません（詳しくは hy3 check で）\n").arg(path("short.hy3")));

    const ToolRun help = hy3({QStringLiteral("--help")});
    EXPECT_EQ(help.code, hy3::kOk);
    EXPECT_TRUE(help.out.startsWith("使い方: hy3 コマンド ..."));
    for (const char *expected :
         {"dump・build・check の終了コード:", "gtfs-list・gtfs-import の終了コード:",
          "\n  3  ファイルを読めない、または書けない\n", "メッセージは標準エラー出力に「hy3: 」"})
        EXPECT_TRUE(help.out.contains(expected)) << expected;
    EXPECT_TRUE(help.err.isEmpty());
}

} // namespace
} // namespace mirtos

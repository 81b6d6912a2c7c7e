// hy3 dump, build and check with the kinds of fare: a route's adult cash
// file and the companions beside it (57.child.hy3, 57.ic.hy3,
// 57.childIc.hy3).
#include "Hy3.h"
#include "Hy3Run.h"

#include "../TestFiles.h"

#include "../farefile/FareFixtures.h"
#include "farefile/FareKind.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace mirtos {
namespace {

using test::hy3;
using test::readFile;
using test::ToolRun;

// Three stops; fare cell c costs 200 + 10 * c, and the first row has not
// issued ticket 40 yet (-1).
std::vector<FareRow> adultFares()
{
    std::vector<FareRow> rows = test::numberedRows(3);
    for (FareRow &row : rows)
        for (int c = 1; c <= kFareCells; ++c)
            row.col(c) = static_cast<std::int16_t>(200 + 10 * c);
    rows[0].col(40) = -1;
    return rows;
}

// `rows` with every fare (not -1) changed by `f`.
std::vector<FareRow> faresBy(std::vector<FareRow> rows, const std::function<int(int)> &f)
{
    for (FareRow &row : rows)
        for (int c = 1; c <= kFareCells; ++c)
            if (row.col(c) >= 0)
                row.col(c) = static_cast<std::int16_t>(f(row.col(c)));
    return rows;
}

// Half, rounded up to 10 yen; and 4 yen less by card.
int childFare(int adult)
{
    return (adult / 2 + 9) / 10 * 10;
}
int icFare(int cash)
{
    return cash - 4;
}

std::vector<FareRow> childFares()
{
    return faresBy(adultFares(), childFare);
}
std::vector<FareRow> icFares()
{
    return faresBy(adultFares(), icFare);
}
std::vector<FareRow> childIcFares()
{
    return faresBy(icFares(), [](int ic) { return ic / 2; });
}

// `rows` with one change made by `edit`.
std::vector<FareRow> edited(std::vector<FareRow> rows, const std::function<void(std::vector<FareRow> &)> &edit)
{
    edit(rows);
    return rows;
}

class Hy3Kinds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return dir.filePath(name); }
    // `text` with "<d>" made the test folder.
    QString inDir(const char16_t *text) const
    {
        return QString::fromUtf16(text).replace(QStringLiteral("<d>"), dir.path());
    }
    void put(const QString &name, const std::vector<FareRow> &rows) const
    {
        ASSERT_TRUE(test::writeFile(path(name), test::imageOf(rows))) << name.toStdString();
    }
    QTemporaryDir dir;
};

// The check of a route's fare file, in one folder each: what it prints on
// standard output and standard error, and its exit code.
TEST_F(Hy3Kinds, CheckLooksAtEveryKindOfTheRoute)
{
    const QString noteTail =
        QStringLiteral("。現金の運賃を 10 円単位に四捨五入する事業者ではありうるので、問題とはしません");
    const struct {
        const char *what;
        std::vector<std::pair<QString, QByteArray>> files;
        QString checked;
        int code;
        const char16_t *out;
        const char16_t *err; // before the IC note's tail, when it ends in "<note>"
    } cases[] = {
        {"no companions: as before",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())}},
         QStringLiteral("57.hy3"),
         hy3::kOk,
         u"<d>/57.hy3: 3 行、問題なし\n",
         u""},
        {"every kind, good",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())},
          {QStringLiteral("57.child.hy3"), test::imageOf(childFares())},
          {QStringLiteral("57.ic.hy3"), test::imageOf(icFares())},
          {QStringLiteral("57.childIc.hy3"), test::imageOf(childIcFares())}},
         QStringLiteral("57.hy3"),
         hy3::kOk,
         u"<d>/57.hy3: 3 行、問題なし\n<d>/57.child.hy3: 3 行、問題なし\n<d>/57.ic.hy3: 3 行、問題なし\n"
         u"<d>/57.childIc.hy3: 3 行、問題なし\n",
         u""},
        {"names in any case; a name of no kind is no companion",
         {{QStringLiteral("57.HY3"), test::imageOf(adultFares())},
          {QStringLiteral("57.CHILD.HY3"), test::imageOf(childFares())},
          {QStringLiteral("57.old.hy3"), test::imageOf(test::numberedRows(2))}},
         QStringLiteral("57.HY3"),
         hy3::kOk,
         u"<d>/57.HY3: 3 行、問題なし\n<d>/57.CHILD.HY3: 3 行、問題なし\n",
         u""},
        {"a row short",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())},
          {QStringLiteral("57.child.hy3"),
           test::imageOf(edited(childFares(), [](std::vector<FareRow> &r) { r.pop_back(); }))}},
         QStringLiteral("57.hy3"),
         hy3::kProblems,
         u"<d>/57.hy3: 3 行、問題なし\n",
         u"hy3: <d>/57.child.hy3: 行数が 2 で、大人・現金の 3 と違います\n"},
        {"another stop name",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())},
          {QStringLiteral("57.child.hy3"),
           test::imageOf(
               edited(childFares(), [](std::vector<FareRow> &r) { r[1].StopName = QStringLiteral("別の停留所"); }))}},
         QStringLiteral("57.hy3"),
         hy3::kProblems,
         u"<d>/57.hy3: 3 行、問題なし\n",
         u"hy3: <d>/57.child.hy3: 2 行目: 停留所名「別の停留所」が大人・現金の「停留所2」と違います\n"},
        {"another ticket number",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())},
          {QStringLiteral("57.ic.hy3"),
           test::imageOf(edited(icFares(), [](std::vector<FareRow> &r) { r[2].TicketNo = 2; }))}},
         QStringLiteral("57.hy3"),
         hy3::kProblems,
         u"<d>/57.hy3: 3 行、問題なし\n",
         u"hy3: <d>/57.ic.hy3: 3 行目: 整理券番号 2 が大人・現金の 3 と違います\n"},
        {"a companion is checked as any fare file",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())},
          {QStringLiteral("57.child.hy3"), test::imageWithCount(3, {childFares()[0]})}},
         QStringLiteral("57.hy3"),
         hy3::kProblems,
         u"<d>/57.hy3: 3 行、問題なし\n",
         u"hy3: <d>/57.child.hy3: 2 行目: データがこの行の途中で終わっています（行数は 3 行）\n"},
        {"a child fare above the adult fare",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())},
          {QStringLiteral("57.child.hy3"), test::imageOf(edited(childFares(),
                                                                [](std::vector<FareRow> &r) {
                                                                    r[1].col(5) = 999;
                                                                    r[1].col(7) = 300;
                                                                    r[0].col(40) = 500; // no adult fare yet
                                                                }))}},
         QStringLiteral("57.hy3"),
         hy3::kProblems,
         u"<d>/57.hy3: 3 行、問題なし\n",
         u"hy3: <d>/57.child.hy3: 2 行目: 警告: 小児・現金の運賃が大人・現金より高くなっています: 列 5 が 999"
         u"（大人・現金は 250）、列 7 が 300（大人・現金は 270）\n"},
        {"a child IC fare above the adult IC fare",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())},
          {QStringLiteral("57.ic.hy3"), test::imageOf(icFares())},
          {QStringLiteral("57.childIc.hy3"),
           test::imageOf(edited(childIcFares(), [](std::vector<FareRow> &r) { r[2].col(1) = 210; }))}},
         QStringLiteral("57.hy3"),
         hy3::kProblems,
         u"<d>/57.hy3: 3 行、問題なし\n<d>/57.ic.hy3: 3 行、問題なし\n",
         u"hy3: <d>/57.childIc.hy3: 3 行目: 警告: 小児・IC の運賃が大人・IC より高くなっています: 列 1 が 210"
         u"（大人・IC は 206）\n"},
        {"without an adult IC file, child IC fares are compared with the cash fares",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())},
          {QStringLiteral("57.childIc.hy3"),
           test::imageOf(edited(childIcFares(), [](std::vector<FareRow> &r) { r[0].col(2) = 230; }))}},
         QStringLiteral("57.hy3"),
         hy3::kProblems,
         u"<d>/57.hy3: 3 行、問題なし\n",
         u"hy3: <d>/57.childIc.hy3: 1 行目: 警告: 小児・IC の運賃が大人・現金より高くなっています: 列 2 が 230"
         u"（大人・現金は 220）\n"},
        {"an IC fare above the cash fare is a note",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())},
          {QStringLiteral("57.ic.hy3"), test::imageOf(edited(icFares(),
                                                             [](std::vector<FareRow> &r) {
                                                                 r[1].col(3) = 234;
                                                                 r[2].col(1) = 999;
                                                             }))}},
         QStringLiteral("57.hy3"),
         hy3::kOk,
         u"<d>/57.hy3: 3 行、問題なし\n<d>/57.ic.hy3: 3 行、問題なし\n",
         u"hy3: <d>/57.ic.hy3: 注: 大人・IC の運賃が大人・現金の運賃より高いところが 2 か所あります（最初は 2 行目の"
         u"列 3 で 234、大人・現金は 230）<note>"},
        {"a companion by its own name, against the adult file only",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())},
          {QStringLiteral("57.child.hy3"),
           test::imageOf(edited(childFares(), [](std::vector<FareRow> &r) { r[2].col(40) = 999; }))},
          {QStringLiteral("57.ic.hy3"), test::imageOf(test::numberedRows(2))}},
         QStringLiteral("57.child.hy3"),
         hy3::kProblems,
         u"",
         u"hy3: <d>/57.child.hy3: 3 行目: 警告: 小児・現金の運賃が大人・現金より高くなっています: 列 40 が 999"
         u"（大人・現金は 600）\n"},
        {"a good companion by its own name",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())},
          {QStringLiteral("57.childIc.hy3"), test::imageOf(childIcFares())}},
         QStringLiteral("57.childIc.hy3"),
         hy3::kOk,
         u"<d>/57.childIc.hy3: 3 行、問題なし\n",
         u""},
        {"a companion by its own name, another row count",
         {{QStringLiteral("57.hy3"), test::imageOf(adultFares())},
          {QStringLiteral("57.ic.hy3"), test::imageOf(test::numberedRows(4))}},
         QStringLiteral("57.ic.hy3"),
         hy3::kProblems,
         u"",
         u"hy3: <d>/57.ic.hy3: 行数が 4 で、大人・現金の 3 と違います\n"},
        {"a companion without its adult file",
         {{QStringLiteral("57.child.hy3"), test::imageOf(childFares())}},
         QStringLiteral("57.child.hy3"),
         hy3::kProblems,
         u"",
         u"hy3: <d>/57.child.hy3: 大人・現金の運賃ファイル 57.hy3 が隣にありません（ほかの種類の運賃は、そのファイルの"
         u"行に合わせて使います）\n"},
    };
    for (const auto &c : cases) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        for (const auto &[name, image] : c.files)
            ASSERT_TRUE(test::writeFile(folder.filePath(name), image)) << c.what;
        const ToolRun r = hy3({QStringLiteral("check"), folder.filePath(c.checked)});
        const auto expand = [&](const char16_t *text) {
            return QString::fromUtf16(text)
                .replace(QStringLiteral("<d>"), folder.path())
                .replace(QStringLiteral("<note>"), noteTail + u'\n');
        };
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(QString::fromUtf8(r.out), expand(c.out)) << c.what;
        EXPECT_EQ(QString::fromUtf8(r.err), expand(c.err)) << c.what;
    }
}

// The times file goes with the adult file: a companion's check reads one
// only when it is named.
TEST_F(Hy3Kinds, TheTimesFileIsTheAdultFilesToCheck)
{
    put(QStringLiteral("57.hy3"), adultFares());
    put(QStringLiteral("57.child.hy3"), childFares());
    ASSERT_TRUE(test::writeFile(path(QStringLiteral("57times.csv")), "row,arrival,departure,stop\n1,0,0,a\n"));
    const QString short_ = QStringLiteral(": 時刻の行が 1 行あります（運賃ファイルは 3 行）\n");

    ToolRun r = hy3({QStringLiteral("check"), path(QStringLiteral("57.child.hy3"))});
    EXPECT_EQ(r.code, hy3::kOk) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), inDir(u"<d>/57.child.hy3: 3 行、問題なし\n"));

    r = hy3({QStringLiteral("check"), path(QStringLiteral("57.child.hy3")), QStringLiteral("--times"),
             path(QStringLiteral("57times.csv"))});
    EXPECT_EQ(r.code, hy3::kProblems);
    EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("hy3: ") + path(QStringLiteral("57times.csv")) + short_);

    r = hy3({QStringLiteral("check"), path(QStringLiteral("57.hy3"))});
    EXPECT_EQ(r.code, hy3::kProblems);
    EXPECT_EQ(QString::fromUtf8(r.out), inDir(u"<d>/57.hy3: 3 行、問題なし\n<d>/57.child.hy3: 3 行、問題なし\n"));
    EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("hy3: ") + path(QStringLiteral("57times.csv")) + short_);
}

// A fare row as dump prints it, after its kind.
QByteArray kindLine(const char *kind, const FareRow &row)
{
    QByteArray line = QByteArray(kind) + ',' + row.StopName.toUtf8() + ',' + QByteArray::number(row.TicketNo);
    for (int c = 1; c <= kFareColumns; ++c)
        line += ',' + QByteArray::number(row.col(c));
    return line + '\n';
}

QByteArray kindsHeader()
{
    QByteArray h = "Kind,StopName,TicketNo";
    for (int c = 1; c <= kFareColumns; ++c)
        h += ",C" + QByteArray::number(c);
    return h + '\n';
}

TEST_F(Hy3Kinds, DumpKindsPutsEachStopsKindsTogether)
{
    put(QStringLiteral("57.hy3"), adultFares());
    put(QStringLiteral("57.CHILD.hy3"), childFares());
    put(QStringLiteral("57.childIc.hy3"), childIcFares());
    QByteArray expected = kindsHeader();
    for (std::size_t r = 0; r < 3; ++r)
        expected += kindLine("adult", adultFares()[r]) + kindLine("child", childFares()[r]) +
                    kindLine("childIc", childIcFares()[r]);

    // From the adult file or any companion, the option before or after it.
    for (const QStringList &args :
         {QStringList{QStringLiteral("dump"), path(QStringLiteral("57.hy3")), QStringLiteral("--kinds")},
          QStringList{QStringLiteral("dump"), QStringLiteral("--kinds"), path(QStringLiteral("57.childIc.hy3"))}}) {
        const ToolRun r = hy3(args);
        EXPECT_EQ(r.code, hy3::kOk) << r.err.toStdString();
        EXPECT_EQ(r.out, expected) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.isEmpty());
    }
    // Without the option, a companion dumps as any fare file.
    ToolRun r = hy3({QStringLiteral("dump"), path(QStringLiteral("57.childIc.hy3"))});
    EXPECT_EQ(r.code, hy3::kOk);
    EXPECT_TRUE(r.out.startsWith("StopName,TicketNo,C1,"));
    EXPECT_TRUE(r.out.contains("\n停留所3,3,103,108,")) << r.out.left(400).toStdString();

    // Rows that are not the adult file's are not put side by side.
    put(QStringLiteral("57.ic.hy3"), test::numberedRows(2));
    r = hy3({QStringLiteral("dump"), path(QStringLiteral("57.hy3")), QStringLiteral("--kinds")});
    EXPECT_EQ(r.code, hy3::kProblems);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(QString::fromUtf8(r.err),
              inDir(u"hy3: <d>/57.ic.hy3 の行が大人・現金の <d>/57.hy3 と違います（詳しくは hy3 check で）\n"));

    // A companion without its adult file.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("57.hy3"))));
    r = hy3({QStringLiteral("dump"), path(QStringLiteral("57.childIc.hy3")), QStringLiteral("--kinds")});
    EXPECT_EQ(r.code, hy3::kIoError);
    EXPECT_EQ(QString::fromUtf8(r.err), inDir(u"hy3: 大人・現金の運賃ファイル <d>/57.hy3 がありません\n"));
}

// The files of a route by kind name, as the test folder `folder` holds them.
QByteArray routeImage(const QString &folder, const char *name)
{
    return readFile(QDir(folder).filePath(QString::fromLatin1(name)));
}

TEST_F(Hy3Kinds, BuildKindsReadsBackWhatDumpKindsPrints)
{
    put(QStringLiteral("57.hy3"), adultFares());
    put(QStringLiteral("57.child.hy3"), childFares());
    put(QStringLiteral("57.ic.hy3"), icFares());
    put(QStringLiteral("57.childIc.hy3"), childIcFares());
    const ToolRun dumped = hy3({QStringLiteral("dump"), path(QStringLiteral("57.hy3")), QStringLiteral("--kinds")});
    ASSERT_EQ(dumped.code, hy3::kOk);
    ASSERT_TRUE(test::writeFile(path(QStringLiteral("kinds.csv")), dumped.out));
    // The same rows a kind at a time, without the header line.
    QByteArray grouped;
    for (const char *kind : {"childIc,", "adult,", "ic,", "child,"})
        for (const QByteArray &line : dumped.out.split('\n'))
            if (line.startsWith(kind))
                grouped += line + '\n';
    ASSERT_TRUE(test::writeFile(path(QStringLiteral("grouped.csv")), grouped));

    for (const char *csv : {"kinds.csv", "grouped.csv"}) {
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        const ToolRun r = hy3({QStringLiteral("build"), path(QString::fromLatin1(csv)), QStringLiteral("--kinds"),
                               QStringLiteral("-o"), out.filePath(QStringLiteral("57.hy3"))});
        ASSERT_EQ(r.code, hy3::kOk) << csv << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty());
        for (const char *name : {"57.hy3", "57.child.hy3", "57.ic.hy3", "57.childIc.hy3"})
            EXPECT_EQ(routeImage(out.path(), name), routeImage(dir.path(), name)) << csv << " " << name;
        EXPECT_EQ(hy3({QStringLiteral("dump"), out.filePath(QStringLiteral("57.hy3")), QStringLiteral("--kinds")}).out,
                  dumped.out)
            << csv;
        EXPECT_EQ(hy3({QStringLiteral("check"), out.filePath(QStringLiteral("57.hy3"))}).code, hy3::kOk) << csv;
    }
}

// A companion already beside the target is replaced under its own name;
// one of a kind the CSV has no rows of stays, with a note.
TEST_F(Hy3Kinds, BuildKindsReplacesCompanionsInPlaceAndKeepsOthers)
{
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("out"))));
    put(QStringLiteral("out/57.CHILD.hy3"), test::numberedRows(5));
    put(QStringLiteral("out/57.ic.hy3"), test::numberedRows(5));
    const QByteArray oldIc = readFile(path(QStringLiteral("out/57.ic.hy3")));
    QByteArray csv = kindsHeader();
    for (std::size_t r = 0; r < 3; ++r)
        csv += kindLine("adult", adultFares()[r]) + kindLine("Child", childFares()[r]);
    ASSERT_TRUE(test::writeFile(path(QStringLiteral("two.csv")), csv));

    const ToolRun r = hy3({QStringLiteral("build"), QStringLiteral("--kinds"), path(QStringLiteral("two.csv")),
                           QStringLiteral("-o"), path(QStringLiteral("out/57.hy3"))});
    EXPECT_EQ(r.code, hy3::kOk);
    EXPECT_EQ(QString::fromUtf8(r.err), inDir(u"hy3: 注: <d>/out/57.ic.hy3（大人・IC）は CSV に行のない種類のファイル"
                                              u"なので、そのまま残しています\n"));
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("57.CHILD.hy3"), QStringLiteral("57.hy3"), QStringLiteral("57.ic.hy3")}));
    EXPECT_EQ(readFile(path(QStringLiteral("out/57.CHILD.hy3"))), test::imageOf(childFares()));
    EXPECT_EQ(readFile(path(QStringLiteral("out/57.hy3"))), test::imageOf(adultFares()));
    EXPECT_EQ(readFile(path(QStringLiteral("out/57.ic.hy3"))), oldIc);
}

// A CSV whose kinds do not share the adult rows is refused at the line of
// the first row that differs, and nothing is written.
TEST_F(Hy3Kinds, BuildKindsRefusesKindsWithOtherRows)
{
    // Lines: 1 the header, then each stop's adult, child and ic rows (2-4,
    // 5-7, 8-10).
    const auto csvOf = [](const std::function<void(std::vector<FareRow> &, std::vector<FareRow> &)> &edit,
                          const char *extra = "") {
        std::vector<FareRow> child = childFares();
        std::vector<FareRow> ic = icFares();
        edit(child, ic);
        QByteArray csv = kindsHeader();
        for (std::size_t r = 0; r < 3; ++r) {
            csv += kindLine("adult", adultFares()[r]);
            if (r < child.size())
                csv += kindLine("child", child[r]);
            if (r < ic.size())
                csv += kindLine("ic", ic[r]);
        }
        for (std::size_t r = 3; r < child.size(); ++r)
            csv += kindLine("child", child[r]);
        return csv + extra;
    };
    const auto none = [](std::vector<FareRow> &, std::vector<FareRow> &) {};
    const struct {
        const char *what;
        QByteArray csv;
        const char16_t *expected; // after "hy3: <the CSV>"
    } cases[] = {
        {"stop name", csvOf([](auto &child, auto &) { child[1].StopName = QStringLiteral("別の停留所"); }),
         u":6: 小児・現金（child）の行: 停留所名「別の停留所」が大人・現金の「停留所2」と違います"},
        {"ticket numbers, in the order of the lines", csvOf([](auto &child, auto &ic) {
             ic[0].TicketNo = 5;
             child[2].TicketNo = 2;
         }),
         u":4: 大人・IC（ic）の行: 整理券番号 5 が大人・現金の 1 と違います\n"
         u"hy3: <csv>:9: 小児・現金（child）の行: 整理券番号 2 が大人・現金の 3 と違います"},
        {"a row short", csvOf([](auto &, auto &ic) { ic.pop_back(); }),
         u":8: 大人・IC（ic）の行: 行数が 2 で、大人・現金の 3 と違います"},
        {"a row too many", csvOf([](auto &child, auto &) { child.push_back(childFares()[2]); }),
         u":11: 小児・現金（child）の行: 行数が 4 で、大人・現金の 3 と違います"},
        {"no adult rows", kindsHeader() + kindLine("child", childFares()[0]) + kindLine("child", childFares()[1]),
         u": 大人・現金（adult）の行がありません（ほかの種類の行は、その行と同じ停留所名と整理券番号で書きます）"},
        {"fields", csvOf(none, "senior,停留所1,1\n"),
         u":11: 欄が 3 個あります（種類・停留所名・整理券番号・150 列の 153 個のはずです）"},
        {"no such kind", csvOf(none) + kindLine("senior", adultFares()[0]),
         u":11: 1 番目の欄（種類）の「senior」は adult・child・ic・childIc のどれでもありません"},
        {"a number", csvOf(none) + kindLine("ic", adultFares()[0]).replace(",210,", ",4万,"),
         u":11: 4 番目の欄（列 1）の「4万」が -32768〜32767 の整数ではありません"},
    };
    for (const auto &c : cases) {
        const QString csvPath = path(QStringLiteral("bad.csv"));
        ASSERT_TRUE(test::writeFile(csvPath, c.csv));
        const ToolRun r = hy3({QStringLiteral("build"), csvPath, QStringLiteral("--kinds"), QStringLiteral("-o"),
                               path(QStringLiteral("57.hy3"))});
        EXPECT_EQ(r.code, hy3::kProblems) << c.what;
        EXPECT_EQ(QString::fromUtf8(r.err),
                  QStringLiteral("hy3: ") + csvPath +
                      QString::fromUtf16(c.expected).replace(QStringLiteral("<csv>"), csvPath) + u'\n')
            << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.hy3")}), QStringList()) << c.what;
    }

    // The same CSV without --kinds is no plain fare CSV: it says so once.
    ASSERT_TRUE(test::writeFile(path(QStringLiteral("kinds.csv")), csvOf(none)));
    const ToolRun r = hy3({QStringLiteral("build"), path(QStringLiteral("kinds.csv")), QStringLiteral("-o"),
                           path(QStringLiteral("57.hy3"))});
    EXPECT_EQ(r.code, hy3::kProblems);
    EXPECT_EQ(QString::fromUtf8(r.err),
              QStringLiteral("hy3: ") + path(QStringLiteral("kinds.csv")) +
                  QStringLiteral(
                      ":1: 見出しが Kind で始まっています（種類の欄のある CSV は hy3 build --kinds で読みます）\n"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("57.hy3"))));
}

// The entry the fuzzer drives gives the images the command writes.
TEST_F(Hy3Kinds, TheKindsBuildOfBytesIsTheBuildOfTheFile)
{
    QByteArray csv = kindsHeader();
    for (std::size_t r = 0; r < 3; ++r)
        csv += kindLine("ic", icFares()[r]) + kindLine("adult", adultFares()[r]);
    std::array<QByteArray, 4> images;
    QByteArray err;
    ASSERT_EQ(hy3::buildFareKindImages(csv, QStringLiteral("k.csv"), images, err), hy3::kOk) << err.toStdString();
    EXPECT_EQ(images[0], test::imageOf(adultFares()));
    EXPECT_TRUE(images[1].isEmpty());
    EXPECT_EQ(images[2], test::imageOf(icFares()));
    EXPECT_TRUE(images[3].isEmpty());

    EXPECT_EQ(hy3::buildFareKindImages(kindsHeader(), QStringLiteral("k.csv"), images, err), hy3::kProblems);
    for (const QByteArray &image : images)
        EXPECT_TRUE(image.isEmpty());
}

TEST_F(Hy3Kinds, BadKindsArgumentsAreUsageErrors)
{
    const struct {
        QStringList args;
        const char16_t *message;
    } cases[] = {
        {{QStringLiteral("dump"), QStringLiteral("--kinds"), QStringLiteral("57.hy3"), QStringLiteral("--kinds")},
         u"--kinds は一度だけ指定してください"},
        {{QStringLiteral("dump"), QStringLiteral("--kinds")}, u"dump には運賃ファイルを 1 つ指定してください"},
        {{QStringLiteral("dump"), QStringLiteral("route.bin"), QStringLiteral("--kinds")},
         u"--kinds には <系統>.hy3 か <系統>.<種類>.hy3 の名前の運賃ファイルを指定してください（route.bin は運賃"
         u"ファイルの名前ではありません）"},
        {{QStringLiteral("build"), QStringLiteral("a.csv"), QStringLiteral("--kinds"), QStringLiteral("-o"),
          QStringLiteral("out/57.child.hy3")},
         u"--kinds では -o に大人・現金の運賃ファイル（<系統>.hy3）を指定してください（57.child.hy3 は使えません）"},
        {{QStringLiteral("build"), QStringLiteral("--kinds"), QStringLiteral("a.csv"), QStringLiteral("--kinds"),
          QStringLiteral("-o"), QStringLiteral("57.hy3")},
         u"--kinds は一度だけ指定してください"},
        {{QStringLiteral("check"), QStringLiteral("57.hy3"), QStringLiteral("--kinds")},
         u"--kinds というオプションはありません"},
    };
    for (const auto &c : cases) {
        const ToolRun r = hy3(c.args);
        const std::string shown = c.args.join(u' ').toStdString();
        EXPECT_EQ(r.code, hy3::kUsage) << shown;
        EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("hy3: ") + QString::fromUtf16(c.message) +
                                                QStringLiteral("。使い方は hy3 --help で表示できます\n"))
            << shown;
        EXPECT_TRUE(r.out.isEmpty()) << shown;
    }

    const ToolRun help = hy3({QStringLiteral("--help")});
    for (const char *expected : {"hy3 dump FILE [--kinds]", "hy3 build CSV [--kinds] -o FILE",
                                 "運賃の種類:", "<系統>.<種類>.hy3", "57.child.hy3、57.ic.hy3、\n  57.childIc.hy3"})
        EXPECT_TRUE(help.out.contains(expected)) << expected;
}

} // namespace
} // namespace mirtos

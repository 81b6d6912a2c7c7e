#include "Gtfs.h"
#include "Hy3.h"
#include "Hy3Run.h"

#include "../TestFiles.h"
#include "../TestSupport.h"

#include "base/Cp932.h"
#include "base/Csv.h"
#include "core/FareTable.h"
#include "farefile/TripTimes.h"
#include "sound/Announcements.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

#include <array>
#include <functional>

namespace mirtos {
namespace {

constexpr int kNoRule = -1;

using test::hy3;
using test::readFile;
using test::ToolRun;
using test::writeFile;

QString rinko()
{
    return QStringLiteral(MIRTOS_SOURCE_DIR "/tests/data/gtfs-jp/rinko");
}

QStringList reportLines(const QByteArray &out, const char *prefix)
{
    QStringList found;
    for (const QString &line : QString::fromUtf8(out).split(u'\n'))
        if (line.startsWith(QString::fromUtf8(prefix)))
            found << line;
    return found;
}

// A one-route feed whose fare rules name the stops. Stops are visited in the
// order given (a repeated id makes a loop); `fare(i, j)` prices a trip
// between positions, kNoRule leaves the pair without a rule.
struct SynthFeed {
    std::vector<QByteArray> visits;
    std::function<int(int, int)> fare;  // empty: no rules by stop
    QMap<QByteArray, QString> names;    // default: the stop id
    QMap<QByteArray, QByteArray> zones; // stops.txt zone_id
    QByteArray extraRules;              // more fare_rules.txt lines
    QByteArray extraAttributes;         // more fare_attributes.txt lines
    QByteArray translations;            // translations.txt, when given
    std::vector<QByteArray> otherTrip;  // a second trip with these stops
    QMap<QString, QByteArray> files;    // more files of the feed, by name

    bool write(const QString &dir) const
    {
        QByteArray stops = "stop_id,stop_name,stop_lat,stop_lon,zone_id\r\n";
        QSet<QByteArray> seen;
        for (const QByteArray &id : visits)
            if (!seen.contains(id)) {
                seen.insert(id);
                stops += id + ',' + csvField(names.value(id, QString::fromUtf8(id)).toUtf8()) + ",35.0,139.0," +
                         zones.value(id) + "\r\n";
            }
        // Sequences 1, 2, ... 10 written backwards: order is numeric, not
        // textual. A minute a stop, 7:00, 7:01, ...
        QByteArray times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\r\n";
        const auto addTrip = [&](const QByteArray &trip, const std::vector<QByteArray> &calls) {
            for (int i = static_cast<int>(calls.size()) - 1; i >= 0; --i) {
                const QByteArray time = "7:" + QByteArray::number(i).rightJustified(2, '0') + ":00";
                times += trip + ',' + time + ',' + time + ',' + calls[static_cast<std::size_t>(i)] + ',' +
                         QByteArray::number(i + 1) + "\r\n";
            }
        };
        addTrip("T1", visits);
        QByteArray trips = "route_id,service_id,trip_id\r\nR,S,T1\r\n";
        if (!otherTrip.empty()) {
            addTrip("T2", otherTrip);
            trips += "R,S,T2\r\n";
        }
        QSet<int> prices;
        QByteArray rules = "fare_id,route_id,origin_id,destination_id,contains_id\r\n";
        const int n = static_cast<int>(visits.size());
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n && fare; ++j) {
                const int p = fare(i, j);
                if (p == kNoRule)
                    continue;
                prices.insert(p);
                rules += "F" + QByteArray::number(p) + ",R," + visits[static_cast<std::size_t>(i)] + ',' +
                         visits[static_cast<std::size_t>(j)] + ",\r\n";
            }
        rules += extraRules;
        QByteArray attributes = "fare_id,price,currency_type,payment_method,transfers\r\n" + extraAttributes;
        for (const int p : prices)
            attributes += "F" + QByteArray::number(p) + ',' + QByteArray::number(p) + ",JPY,0,0\r\n";
        const QDir d(dir);
        bool ok = writeFile(d.filePath(QStringLiteral("routes.txt")),
                            "\xEF\xBB\xBFroute_id,agency_id,route_short_name,route_long_name,route_type\r\n"
                            "R,A,７,試験線,3\r\n") &&
                  writeFile(d.filePath(QStringLiteral("trips.txt")), trips) &&
                  writeFile(d.filePath(QStringLiteral("stop_times.txt")), times) &&
                  writeFile(d.filePath(QStringLiteral("stops.txt")), stops) &&
                  writeFile(d.filePath(QStringLiteral("fare_rules.txt")), rules) &&
                  writeFile(d.filePath(QStringLiteral("fare_attributes.txt")), attributes);
        if (ok && !translations.isEmpty())
            ok = writeFile(d.filePath(QStringLiteral("translations.txt")), translations);
        for (auto it = files.cbegin(); ok && it != files.cend(); ++it)
            ok = writeFile(d.filePath(it.key()), it.value());
        return ok;
    }
};

std::vector<QByteArray> lettered(int n)
{
    std::vector<QByteArray> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back("s" + QByteArray::number(i + 1));
    return ids;
}

class GtfsImport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString feedDir() const { return dir.filePath(QStringLiteral("feed")); }
    QString outDir() const { return dir.filePath(QStringLiteral("out")); }

    ToolRun import(const SynthFeed &feed, QStringList extra = {})
    {
        QDir(dir.path()).mkpath(QStringLiteral("feed"));
        EXPECT_TRUE(feed.write(feedDir()));
        return hy3(QStringList{QStringLiteral("gtfs-import"), feedDir(), QStringLiteral("--route"), QStringLiteral("R"),
                               QStringLiteral("-o"), outDir()} +
                   extra);
    }
    // The rows written for the synthetic route (key 7, its short name).
    std::vector<FareRow> rows(const char *file = "7.hy3") const
    {
        return parseFareFile(readFile(QDir(outDir()).filePath(QString::fromLatin1(file)))).rows;
    }
    QTemporaryDir dir;
};

std::vector<int> tickets(const std::vector<FareRow> &rows)
{
    std::vector<int> t;
    for (const FareRow &r : rows)
        t.push_back(r.TicketNo);
    return t;
}

TEST_F(GtfsImport, ListsRinkoRoutesAndPatternsFromAFolderAndAZip)
{
    const ToolRun folder = hy3({QStringLiteral("gtfs-list"), rinko()});
    ASSERT_EQ(folder.code, hy3::kGtfsClean) << folder.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(folder.out),
              QStringLiteral("運賃: 大人・現金（fare_attributes.txt）\n"
                             "路線 25000-1 川56 矢向末吉橋循環（系統 56）: 運行パターン 1 個\n"
                             "  パターン 1: 停留所 22、便 3、川崎駅西口57番のりば → 川崎駅西口１番のりば、始発 6:28、"
                             "便 25000-1-平日（月～金）-001\n"
                             "路線 21000-0 川57 末吉橋矢向循環（系統 57）: 運行パターン 1 個\n"
                             "  パターン 1: 停留所 21、便 3、川崎駅西口59番のりば → 川崎駅西口１番のりば、始発 6:27、"
                             "便 21000-0-平日（月～金）-001\n"));

    // Zipped as people do, inside a folder of its own.
    const QString zipPath = dir.filePath(QStringLiteral("rinko.zip"));
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    std::vector<QByteArray> keep; // libzip reads the buffers at zip_close
    for (const QString &name : QDir(rinko()).entryList({QStringLiteral("*.txt")})) {
        keep.push_back(readFile(QDir(rinko()).filePath(name)));
        zip_source_t *src =
            zip_source_buffer(zip, keep.back().constData(), static_cast<zip_uint64_t>(keep.back().size()), 0);
        ASSERT_GE(zip_file_add(zip, (QStringLiteral("rinko/") + name).toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
    const ToolRun zipped = hy3({QStringLiteral("gtfs-list"), zipPath});
    EXPECT_EQ(zipped.code, hy3::kGtfsClean) << zipped.err.toStdString();
    EXPECT_EQ(zipped.out, folder.out);
    QByteArray memoryOut, memoryErr;
    EXPECT_EQ(hy3::gtfsListZip(readFile(zipPath), memoryOut, memoryErr), hy3::kGtfsClean) << memoryErr.toStdString();
    EXPECT_EQ(memoryOut, folder.out);
    memoryErr.clear();
    EXPECT_EQ(hy3::gtfsListZip("routes.txt", memoryOut, memoryErr), hy3::kGtfsNotWritten);
    EXPECT_TRUE(memoryErr.startsWith("hy3: メモリー上の zip は読める .zip ではありません（"))
        << memoryErr.toStdString();

    const ToolRun fromZip = hy3({QStringLiteral("gtfs-import"), zipPath, QStringLiteral("--route"),
                                 QStringLiteral("21000-0"), QStringLiteral("-o"), outDir()});
    ASSERT_EQ(fromZip.code, hy3::kGtfsClean) << fromZip.err.toStdString();
    const QByteArray zipImage = readFile(QDir(outDir()).filePath(QStringLiteral("57.hy3")));
    ASSERT_EQ(hy3({QStringLiteral("gtfs-import"), rinko(), QStringLiteral("--route"), QStringLiteral("21000-0"),
                   QStringLiteral("-o"), outDir()})
                  .code,
              hy3::kGtfsClean);
    EXPECT_EQ(readFile(QDir(outDir()).filePath(QStringLiteral("57.hy3"))), zipImage);
}

TEST(GtfsTable, RecordsAreCountedUnderTheHeader)
{
    const struct {
        QByteArray data;
        qsizetype records;
        const char *error;
    } cases[] = {
        {"route_id,route_short_name\n1,a\n2,b\n", 2, ""},
        {"\xEF\xBB\xBFroute_id\r\n1\r\n", 1, ""},
        {"route_id\n", 0, ""},
        {"", 0, ""},
        {"route_id\n\"1,2\n", 1, ""}, // open data's stray quotes are kept as text
        {"route_id\n1\n" + QByteArray(64 * 1024 + 1, 'x') + "\n", -1,
         "hy3: routes.txt:3: 65536 バイトより長いレコードがあります\n"},
    };
    for (const auto &c : cases) {
        const std::string shown = c.data.left(40).toStdString();
        QByteArray err;
        EXPECT_EQ(hy3::gtfsTableRecords(QStringLiteral("routes.txt"), c.data, err), c.records) << shown;
        EXPECT_TRUE(err.startsWith(c.error) && err.isEmpty() == (c.records >= 0)) << shown << " " << err.toStdString();
    }
}

TEST_F(GtfsImport, TimesTooLargeForTheClockGiveNoFirstDeparture)
{
    // 1193047 hours are 2^32 seconds and a half hour: a count that wraps
    // would read as 0:31.
    QDir(dir.path()).mkpath(QStringLiteral("feed"));
    const auto put = [&](const char *name, const QByteArray &data) {
        ASSERT_TRUE(writeFile(QDir(feedDir()).filePath(QString::fromLatin1(name)), data));
    };
    put("routes.txt", "route_id,route_short_name\nR,1\n");
    put("trips.txt", "route_id,service_id,trip_id\nR,S,T\n");
    put("stops.txt", "stop_id,stop_name\nA,a\nB,b\n");
    for (const QByteArray time : {"1193047:00:00", "7:2147483647:00", "99999999999:00:00"}) {
        put("stop_times.txt", "trip_id,departure_time,stop_id,stop_sequence\nT," + time + ",A,1\nT,,B,2\n");
        const ToolRun listed = hy3({QStringLiteral("gtfs-list"), feedDir()});
        ASSERT_EQ(listed.code, hy3::kGtfsClean) << listed.err.toStdString();
        EXPECT_EQ(listed.out.toStdString(),
                  "運賃: なし\n路線 R 1（系統 1）: 運行パターン 1 個\n  パターン 1: 停留所 2、便 1、a → b、便 T\n")
            << time.constData();
    }
}

TEST_F(GtfsImport, RinkoFaresAreTheRulesFares)
{
    // With the platforms, so that every row is found by its name.
    const ToolRun r = hy3({QStringLiteral("gtfs-import"), rinko(), QStringLiteral("--route"), QStringLiteral("21000-0"),
                           QStringLiteral("--keep-platform"), QStringLiteral("-o"), outDir()});
    ASSERT_EQ(r.code, hy3::kGtfsClean) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(reportLines(r.out, "注: 停留所名").isEmpty()) << r.out.toStdString();
    const std::vector<FareRow> written = rows("57.hy3");
    ASSERT_EQ(written.size(), 21u);
    const auto rowOf = [&](const QString &name) -> const FareRow * {
        for (const FareRow &row : written)
            if (row.StopName == name)
                return &row;
        return nullptr;
    };
    // Read from fare_rules.txt and fare_attributes.txt by hand.
    const struct {
        const char *from, *to;
        int fare;
    } pairs[] = {
        {"川崎駅西口59番のりば", "南幸町二丁目１番のりば", 190},     // 1510-59 -> 1530-01 FA_190
        {"川崎駅西口59番のりば", "川崎駅西口１番のりば", 280},       // 1510-59 -> 1510-01 FA_280
        {"南幸町二丁目１番のりば", "小倉２番のりば", 250},           // 1530-01 -> 2100-02 FA_250
        {"尻手駅前１番のりば", "夢見ヶ崎動物公園前２番のりば", 230}, // 1540-01 -> 2110-02 FA_230
        {"ロクゴー前１番のりば", "幸警察署前２番のりば", 220},       // 1590-01 -> 2040-02 FA_220
        {"矢向駅前２番のりば", "川崎駅西口１番のりば", 200},         // 2080-02 -> 1510-01 FA_200
    };
    for (const auto &p : pairs) {
        const FareRow *from = rowOf(QString::fromUtf8(p.from)), *to = rowOf(QString::fromUtf8(p.to));
        ASSERT_TRUE(from && to) << p.from << " " << p.to;
        EXPECT_EQ(to->col(from->TicketNo), p.fare) << p.from << " -> " << p.to;
    }
    // Numbers first issued at or after the shown stop are blank.
    int issued = 0;
    for (const FareRow &row : written) {
        for (int t = issued + 1; t <= kFareCells; ++t)
            EXPECT_EQ(row.col(t), 0) << row.StopName.toStdString() << " ticket " << t;
        issued = row.TicketNo;
    }
}

TEST_F(GtfsImport, StopsWithEqualFaresToEveryLaterStopShareATicket)
{
    // Fares by fare section; a stop whose fares to later stops differ in
    // only one place opens a number of its own.
    const struct {
        const char *what;
        std::vector<int> section;
        std::function<int(int, int)> adjust;
        std::vector<int> expected;
    } cases[] = {
        {"sections", {0, 0, 1, 1, 1, 2, 2}, {}, {1, 1, 2, 2, 2, 3, 3}},
        {"one fare differs",
         {0, 0, 1, 1, 1, 2, 2},
         [](int i, int j) { return i == 3 && j == 6 ? 10 : 0; },
         {1, 1, 2, 3, 4, 5, 5}},
        {"every stop", {0, 1, 2, 3}, {}, {1, 2, 3, 3}},
    };
    for (const auto &c : cases) {
        SynthFeed feed;
        feed.visits = lettered(static_cast<int>(c.section.size()));
        feed.fare = [&](int i, int j) {
            return 150 + 30 * (c.section[static_cast<std::size_t>(j)] - c.section[static_cast<std::size_t>(i)]) +
                   (c.adjust ? c.adjust(i, j) : 0);
        };
        const ToolRun r = import(feed);
        ASSERT_EQ(r.code, hy3::kGtfsClean) << c.what << r.out.toStdString() << r.err.toStdString();
        const std::vector<FareRow> written = rows();
        EXPECT_EQ(tickets(written), c.expected) << c.what;
        // Every fare of every row is the fare from the number's first stop.
        for (std::size_t k = 0; k < written.size(); ++k)
            for (std::size_t i = 0; i < k; ++i)
                EXPECT_EQ(written[k].col(written[i].TicketNo), feed.fare(static_cast<int>(i), static_cast<int>(k)))
                    << c.what << " " << i << " -> " << k;
    }
}

TEST_F(GtfsImport, FaresComeFromZonesThenTheRouteThenContainedZones)
{
    // s1 and s2 lie in zone A, s3 and s4 in zone B.
    const QByteArray prices = "FAA,150,JPY,0,0\r\nFAB,200,JPY,0,0\r\nFBB,160,JPY,0,0\r\nFR,120,JPY,0,0\r\n";
    const struct {
        const char *what;
        QByteArray rules;
        int fares[4][4]; // [from][to]
    } cases[] = {
        {"zones",
         "FAA,R,A,A,\r\nFAB,R,A,B,\r\nFBB,R,B,B,\r\nFR,Q,A,B,\r\n",
         {{0, 150, 200, 200}, {0, 0, 200, 200}, {0, 0, 0, 160}}},
        {"any route",
         "FAA,,A,A,\r\nFAB,,A,B,\r\nFBB,R,B,B,\r\nFR,R,B,A,\r\n",
         {{0, 150, 200, 200}, {0, 0, 200, 200}, {0, 0, 0, 160}}},
        {"route only", "FR,R,,,\r\nFAB,R,A,B,\r\n", {{0, 120, 200, 200}, {0, 0, 200, 200}, {0, 0, 0, 120}}},
        {"route only, any route", "FR,,,,\r\nFAB,R,A,B,\r\n", {{0, 120, 200, 200}, {0, 0, 200, 200}, {0, 0, 0, 120}}},
        {"contains",
         "FAA,R,,,A\r\nFAB,R,,,A\r\nFAB,R,,,B\r\nFBB,R,,,B\r\n",
         {{0, 150, 200, 200}, {0, 0, 200, 200}, {0, 0, 0, 160}}},
    };
    for (const auto &c : cases) {
        SynthFeed feed;
        feed.visits = lettered(4);
        feed.zones = {{"s1", "A"}, {"s2", "A"}, {"s3", "B"}, {"s4", "B"}};
        feed.extraRules = c.rules;
        feed.extraAttributes = prices;
        const ToolRun r = import(feed);
        ASSERT_EQ(r.code, hy3::kGtfsClean) << c.what << "\n" << r.out.toStdString() << r.err.toStdString();
        const std::vector<FareRow> written = rows();
        ASSERT_EQ(written.size(), 4u);
        for (std::size_t k = 1; k < 4; ++k)
            for (std::size_t i = 0; i < k; ++i)
                EXPECT_EQ(written[k].col(written[i].TicketNo), c.fares[i][k]) << c.what << " " << i << " -> " << k;
    }
}

TEST_F(GtfsImport, TheReportNamesEveryDoubtWithItsStops)
{
    const auto flat = [](int i, int j) { return 100 + 10 * (j - i); };
    const struct {
        const char *what;
        std::function<void(SynthFeed &)> change;
        QStringList warnings;
        QStringList notes;
    } cases[] = {
        {"clean", [](SynthFeed &) {}, {}, {}},
        {"missing fare",
         [&](SynthFeed &f) { f.fare = [&](int i, int j) { return i == 1 && j == 3 ? kNoRule : flat(i, j); }; },
         {QStringLiteral("警告: 運賃がありません: 2 s2 [s2] → 4 s4 [s4]")},
         {}},
        {"decreasing fare",
         [&](SynthFeed &f) { f.fare = [&](int i, int j) { return i == 0 && j == 3 ? 110 : flat(i, j); }; },
         {QStringLiteral("警告: 先で安くなる運賃: 1 s1 [s1] から 3 s3 [s3] までは 120 なのに、4 s4 [s4] までは 110")},
         {}},
        {"conflicting rules",
         [](SynthFeed &f) { f.extraRules = "F130,R,s1,s2,\r\n"; },
         {QStringLiteral("警告: 食い違う運賃規則: 1 s1 [s1] → 2 s2 [s2] に F110 110、F130 130 があり、最初の 110 を"
                         "使います")},
         {}},
        {"unpriced fare",
         [](SynthFeed &f) { f.extraRules = "F999,R,s1,s2,\r\n"; },
         {QStringLiteral("警告: 運賃 F999 には fare_attributes.txt に使える価格がないので、その規則は使いません")},
         {}},
        {"names",
         [](SynthFeed &f) {
             f.names = {{"s2", QStringLiteral("港〜北")}, {"s3", QStringLiteral("서울")}};
             f.translations = "trans_id,lang,translation\r\ns4,ja,四番町\r\n";
         },
         {QStringLiteral("警告: Shift-JIS で表せない名前: 3 [s3]「서울」を「??」と書きます")},
         {QStringLiteral("注: Shift-JIS に合わせた名前: 2 [s2]「港〜北」を「港～北」と書きます")}},
    };
    for (const auto &c : cases) {
        SynthFeed feed;
        feed.visits = lettered(5);
        feed.fare = flat;
        c.change(feed);
        QDir(outDir()).removeRecursively();
        const ToolRun r = import(feed);
        EXPECT_EQ(r.code, c.warnings.isEmpty() ? hy3::kGtfsClean : hy3::kGtfsWarnings) << c.what;
        EXPECT_EQ(reportLines(r.out, "警告:"), c.warnings) << c.what << "\n" << r.out.toStdString();
        EXPECT_EQ(reportLines(r.out, "注:"), c.notes) << c.what;
        EXPECT_EQ(readFile(QDir(outDir()).filePath(QStringLiteral("report.txt"))), r.out) << c.what;
        ASSERT_EQ(rows().size(), 5u) << c.what; // written in every case
    }
    // The pair without a rule shows nothing; the names are as reported.
    SynthFeed feed;
    feed.visits = lettered(5);
    feed.fare = [&](int i, int j) { return i == 1 && j == 3 ? kNoRule : flat(i, j); };
    feed.names = {{"s2", QStringLiteral("港〜北")}};
    feed.translations = "trans_id,lang,translation\r\ns4,ja,四番町\r\n";
    import(feed);
    const std::vector<FareRow> written = rows();
    EXPECT_EQ(written[3].col(written[1].TicketNo), 0);
    EXPECT_EQ(written[3].col(written[0].TicketNo), 130);
    EXPECT_EQ(written[1].StopName, QStringLiteral("港～北"));
    EXPECT_EQ(written[3].StopName, QStringLiteral("四番町"));
}

TEST_F(GtfsImport, ALoopPricesEachVisitByItsPosition)
{
    // Stop x is passed twice; the rules give each repeated pair two prices.
    SynthFeed feed;
    feed.visits = {"a", "x", "b", "c", "x", "d"};
    feed.fare = [](int i, int j) { return 100 + 20 * (j - i); };
    const ToolRun r = import(feed);
    ASSERT_EQ(r.code, hy3::kGtfsClean) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(
        reportLines(r.out, "注:"),
        QStringList{QStringLiteral("注: 運行パターンは x [x] を 2・5 番目に通ります。2 度以上出会う停留所の組 2 個"
                                   "には通るたびの価格があり、長い乗車に高い方を当てます")});
    const std::vector<FareRow> written = rows();
    ASSERT_EQ(written.size(), 6u);
    for (std::size_t k = 0; k < written.size(); ++k)
        for (std::size_t i = 0; i < k; ++i)
            EXPECT_EQ(written[k].col(written[i].TicketNo), feed.fare(static_cast<int>(i), static_cast<int>(k)))
                << i << " -> " << k;
}

TEST_F(GtfsImport, TicketNumbersBeyondTheLimitEndTheFileOrMerge)
{
    // 42 stops a tenth of a fare unit apart, each its own number, but stop 12
    // lies right after stop 11: their fares differ by 1.
    std::vector<int> at(42);
    for (int m = 0; m < 42; ++m)
        at[static_cast<std::size_t>(m)] = 10 * m + (m >= 11 ? -9 : 0);
    SynthFeed feed;
    feed.visits = lettered(42);
    feed.fare = [&](int i, int j) { return 100 + at[static_cast<std::size_t>(j)] - at[static_cast<std::size_t>(i)]; };

    const ToolRun cut = import(feed);
    EXPECT_EQ(cut.code, hy3::kGtfsWarnings);
    EXPECT_EQ(reportLines(cut.out, "警告:"),
              QStringList{QStringLiteral("警告: 整理券番号: パターンには 41 個要りますが 40 個までしか入らないので、"
                                         "40 s40 [s40] で終わりにし、41 s41 [s41]〜42 s42 [s42] を省きます（--merge "
                                         "なら番号をまとめます）")});
    std::vector<FareRow> written = rows();
    ASSERT_EQ(written.size(), 40u);
    EXPECT_EQ(written.back().TicketNo, 40);
    EXPECT_EQ(hy3({QStringLiteral("check"), QDir(outDir()).filePath(QStringLiteral("7.hy3"))}).code, hy3::kOk);

    const ToolRun merged =
        import(feed, {QStringLiteral("--max-tickets"), QStringLiteral("40"), QStringLiteral("--merge")});
    EXPECT_EQ(merged.code, hy3::kGtfsClean) << merged.out.toStdString();
    EXPECT_EQ(reportLines(merged.out, "注:"),
              QStringList{QStringLiteral("注: 整理券番号をまとめました: 11 s11 [s11]〜11 s11 [s11] と 12 s12 [s12]〜"
                                         "12 s12 [s12]（運賃の差は最大 1、合計 30）")});
    written = rows();
    ASSERT_EQ(written.size(), 42u);
    EXPECT_EQ(written[10].TicketNo, written[11].TicketNo);
    EXPECT_EQ(written.back().TicketNo, 40);
    // The joined number charges the longer trip's fare.
    EXPECT_EQ(written[30].col(written[11].TicketNo), feed.fare(10, 30));
    EXPECT_EQ(written[11].col(written[10].TicketNo), feed.fare(10, 11));
}

// The fares of each row, one a ticket number issued before it.
std::vector<std::vector<int>> rowFares(const std::vector<FareRow> &rows)
{
    std::vector<std::vector<int>> fares;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        std::vector<int> &f = fares.emplace_back();
        for (int t = 1; k > 0 && t <= rows[k - 1].TicketNo; ++t)
            f.push_back(rows[k].col(t));
    }
    return fares;
}

// The GTFS fares files for four stops, each in an area of its own: a leg
// from stop i to j costs ic(i, j) on a transit card, and childIc(i, j) for a
// child when given.
QMap<QString, QByteArray> newerFares(const std::function<int(int, int)> &ic,
                                     const std::function<int(int, int)> &childIc = {})
{
    QByteArray areas = "area_id,stop_id\n", legs = "leg_group_id,from_area_id,to_area_id,fare_product_id\n",
               products = "fare_product_id,fare_product_name,fare_media_id,rider_category_id,amount,currency\n";
    for (int i = 0; i < 4; ++i) {
        areas += "a" + QByteArray::number(i + 1) + ",s" + QByteArray::number(i + 1) + "\n";
        for (int j = i + 1; j < 4; ++j) {
            const QByteArray pair = QByteArray::number(i + 1) + QByteArray::number(j + 1);
            legs +=
                "L" + pair + ",a" + QByteArray::number(i + 1) + ",a" + QByteArray::number(j + 1) + ",P" + pair + "\n";
            // A paper ticket and the cash fare are other media.
            products += "P" + pair + ",区間,paper,,999,JPY\n";
            products += "P" + pair + ",区間,ic,adult," + QByteArray::number(ic(i, j)) + ",JPY\n";
            if (childIc)
                products += "P" + pair + ",区間,ic,child," + QByteArray::number(childIc(i, j)) + ",JPY\n";
        }
    }
    return {{QStringLiteral("fare_media.txt"), "fare_media_id,fare_media_name,fare_media_type\n"
                                               "paper,回数券,1\nic,交通系ICカード,2\n"},
            {QStringLiteral("fare_products.txt"), products},
            {QStringLiteral("stop_areas.txt"), areas},
            {QStringLiteral("fare_leg_rules.txt"), legs},
            {QStringLiteral("rider_categories.txt"), "rider_category_id,rider_category_name,is_default_fare_category\n"
                                                     "adult,おとな,1\nchild,こども,0\n"}};
}

TEST_F(GtfsImport, ChildAndIcFaresGoToCompanionsFromTheFeedOrARuleAndAreListed)
{
    // Four stops, fares 150 / 170 / 190 by the stops between; every stop
    // issues its own number (tickets 1, 2, 3, 3).
    const auto adult = [](int i, int j) { return 150 + 20 * (j - i - 1); };
    const QByteArray categories = "rider_category_id,rider_category_description\n2,小学生\n";
    const auto childPrices = [](const char *prices) {
        return QByteArray("fare_id,rider_category_id,currency_type,price\n") + prices;
    };
    using Fares = std::vector<std::vector<int>>;
    const Fares none;
    const struct {
        const char *what;
        const char *listed; // gtfs-list's line of the kinds the feed carries
        QMap<QString, QByteArray> files;
        QStringList options;
        Fares child, ic, childIc; // none: the file is not written
        QStringList lines;        // the report's 運賃: and 警告: lines
    } cases[] = {
        {"child from rider categories",
         "運賃: 大人・現金（fare_attributes.txt）、小児・現金（fare_rider_categories.txt、小学生）",
         {{QStringLiteral("rider_categories.txt"), categories},
          {QStringLiteral("fare_rider_categories.txt"), childPrices("F150,2,JPY,80\nF170,2,JPY,90\nF150,9,JPY,1\n")}},
         {},
         {{}, {80}, {90, 80}, {0, 90, 80}},
         none,
         none,
         {QStringLiteral("運賃: 大人・現金（fare_attributes.txt）、小児・現金（fare_rider_categories.txt、小学生）"),
          QStringLiteral("警告: 小児・現金の運賃がありません: 1 s1 [s1] → 4 s4 [s4]（運賃 F190 に "
                         "fare_rider_categories.txt の小学生の価格がありません）")}},
        {"IC from the newer files",
         "運賃: 大人・現金（fare_attributes.txt）、大人・IC（fare_products.txt、交通系ICカード）",
         newerFares([&](int i, int j) { return adult(i, j) - 3; }),
         {},
         none,
         {{}, {147}, {167, 147}, {187, 167, 147}},
         none,
         {QStringLiteral("運賃: 大人・現金（fare_attributes.txt）、大人・IC（fare_products.txt、交通系ICカード）")}},
        {"both, child IC from the newer files",
         "運賃: "
         "大人・現金（fare_attributes.txt）、小児・現金（fare_rider_categories.txt、こども）、大人・IC（fare_products."
         "txt、交通系ICカード）、小児・IC（fare_products.txt、交通系ICカード、こども）",
         [&] {
             auto f = newerFares([&](int i, int j) { return adult(i, j) - 3; },
                                 [&](int i, int j) { return (adult(i, j) - 3) / 2; });
             f.insert(QStringLiteral("fare_rider_categories.txt"),
                      childPrices("F150,child,JPY,80\nF170,child,JPY,90\nF190,child,JPY,100\n"));
             return f;
         }(),
         {},
         {{}, {80}, {90, 80}, {100, 90, 80}},
         {{}, {147}, {167, 147}, {187, 167, 147}},
         {{}, {73}, {83, 73}, {93, 83, 73}},
         {QStringLiteral("運賃: 大人・現金（fare_attributes.txt）、小児・現金（fare_rider_categories.txt、こども）、"
                         "大人・IC（fare_products.txt、交通系ICカード）、小児・IC（fare_products.txt、"
                         "交通系ICカード、こども）")}},
        {"neither", "運賃: 大人・現金（fare_attributes.txt）", {}, {}, none, none, none, {}},
        {"neither with rules",
         "運賃: 大人・現金（fare_attributes.txt）",
         {},
         {QStringLiteral("--child-rule"), QStringLiteral("half-up-10"), QStringLiteral("--ic-rule"),
          QStringLiteral("minus-10")},
         {{}, {80}, {90, 80}, {100, 90, 80}},
         {{}, {140}, {160, 140}, {180, 160, 140}},
         {{}, {70}, {80, 70}, {90, 80, 70}},
         {QStringLiteral(
             "運賃: 大人・現金（fare_attributes.txt）、小児・現金（規則 --child-rule half-up-10（半額を "
             "10 円単位に切り上げ）: 大人・現金）、大人・IC（規則 --ic-rule minus-10（10 円引き、0 円まで）: "
             "大人・現金）、小児・IC（規則 --ic-rule minus-10（10 円引き、0 円まで）: 小児・現金）")}},
        {"the feed's child fares win over the rule",
         "運賃: 大人・現金（fare_attributes.txt）、小児・現金（fare_rider_categories.txt、小学生）",
         {{QStringLiteral("rider_categories.txt"), categories},
          {QStringLiteral("fare_rider_categories.txt"), childPrices("F150,2,JPY,70\nF170,2,JPY,80\nF190,2,JPY,90\n")}},
         {QStringLiteral("--child-rule"), QStringLiteral("half-up-10")},
         {{}, {70}, {80, 70}, {90, 80, 70}},
         none,
         none,
         {QStringLiteral("運賃: 大人・現金（fare_attributes.txt）、小児・現金（fare_rider_categories.txt、小学生）")}},
        {"a child fare above the adult fare",
         "運賃: 大人・現金（fare_attributes.txt）、小児・現金（fare_rider_categories.txt、小学生）",
         {{QStringLiteral("rider_categories.txt"), categories},
          {QStringLiteral("fare_rider_categories.txt"),
           childPrices("F150,2,JPY,80\nF170,2,JPY,200\nF190,2,JPY,100\n")}},
         {},
         {{}, {80}, {200, 80}, {100, 200, 80}},
         none,
         none,
         {QStringLiteral("運賃: 大人・現金（fare_attributes.txt）、小児・現金（fare_rider_categories.txt、小学生）"),
          QStringLiteral(
              "警告: 小児・現金の運賃が大人・現金より高い: 1 s1 [s1] → 3 s3 [s3]（小児・現金 200、大人・現金 "
              "170）"),
          QStringLiteral(
              "警告: 小児・現金の運賃が大人・現金より高い: 2 s2 [s2] → 4 s4 [s4]（小児・現金 200、大人・現金 "
              "170）")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(outDir()).removeRecursively();
        QDir(feedDir()).removeRecursively();
        SynthFeed feed;
        feed.visits = lettered(4);
        feed.fare = adult;
        feed.files = c.files;
        const ToolRun r = import(feed, c.options);
        ASSERT_LE(r.code, hy3::kGtfsWarnings) << r.err.toStdString();
        const ToolRun listed = hy3({QStringLiteral("gtfs-list"), feedDir()});
        EXPECT_EQ(listed.code, hy3::kGtfsClean) << listed.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(listed.out).section(u'\n', 0, 0), QString::fromUtf8(c.listed));
        EXPECT_EQ(r.code, c.lines.filter(QStringLiteral("警告:")).isEmpty() ? hy3::kGtfsClean : hy3::kGtfsWarnings);
        EXPECT_EQ(reportLines(r.out, "運賃:") + reportLines(r.out, "警告:"), c.lines) << r.out.toStdString();
        EXPECT_EQ(readFile(QDir(outDir()).filePath(QStringLiteral("report.txt"))), r.out);
        const std::vector<FareRow> adultRows = rows();
        EXPECT_EQ(rowFares(adultRows), (Fares{{}, {150}, {170, 150}, {190, 170, 150}}));
        QStringList written;
        for (const auto &[file, expected] :
             {std::pair("7.child.hy3", c.child), std::pair("7.ic.hy3", c.ic), std::pair("7.childIc.hy3", c.childIc)}) {
            const QString path = QDir(outDir()).filePath(QString::fromLatin1(file));
            EXPECT_EQ(QFile::exists(path), !expected.empty()) << file;
            if (expected.empty() || !QFile::exists(path))
                continue;
            written << QString::fromLatin1(file);
            const std::vector<FareRow> companion = rows(file);
            EXPECT_EQ(rowFares(companion), expected) << file;
            // Only the fares differ.
            ASSERT_EQ(companion.size(), adultRows.size());
            for (std::size_t k = 0; k < companion.size(); ++k) {
                EXPECT_EQ(companion[k].StopName, adultRows[k].StopName);
                EXPECT_EQ(companion[k].TicketNo, adultRows[k].TicketNo);
                for (int col = kFareCells + 1; col <= kFareColumns; ++col)
                    EXPECT_EQ(companion[k].col(col), adultRows[k].col(col)) << file << " row " << k << " col " << col;
            }
        }
        const QString summary = reportLines(r.out, "").filter(QStringLiteral("を書きました")).value(0);
        EXPECT_TRUE(summary.contains(
            written.isEmpty()
                ? QStringLiteral("7.hy3（4 行、整理券番号 3 個）、7tp.csv")
                : QStringLiteral("7.hy3（4 行、整理券番号 3 個）、%1（7.hy3 と同じ行と整理券番号）、7tp.csv")
                      .arg(written.join(u'・'))))
            << summary.toStdString();
    }
}

TEST_F(GtfsImport, TicketsAndTheirMergingHoldForEveryKind)
{
    // s1 and s2 pay the same adult fares onwards, but not the same IC fares:
    // they cannot share a number.
    SynthFeed feed;
    feed.visits = lettered(4);
    feed.fare = [](int i, int j) { return i == 0 && j >= 2 ? 150 + 20 * (j - 2) : 150 + 20 * (j - i - 1); };
    feed.files = newerFares([](int i, int j) { return 140 + 20 * (j - i - 1); });
    ToolRun r = import(feed);
    ASSERT_EQ(r.code, hy3::kGtfsClean) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(tickets(rows()), (std::vector<int>{1, 2, 3, 3}));
    EXPECT_EQ(rowFares(rows("7.ic.hy3")), (std::vector<std::vector<int>>{{}, {140}, {160, 140}, {180, 160, 140}}));
    // Without the IC fares they do.
    feed.files.clear();
    QDir(feedDir()).removeRecursively();
    r = import(feed);
    ASSERT_EQ(r.code, hy3::kGtfsClean) << r.out.toStdString();
    EXPECT_EQ(tickets(rows()), (std::vector<int>{1, 1, 2, 2}));
    EXPECT_FALSE(QFile::exists(QDir(outDir()).filePath(QStringLiteral("7.ic.hy3"))))
        << "a companion of an earlier import is removed";

    // Merged numbers charge, in each kind, the higher of their fares: the
    // child fares here do not rise with the adult ones.
    feed.fare = [](int i, int j) { return 150 + 20 * (j - i - 1); };
    QDir(feedDir()).removeRecursively();
    feed.files = {{QStringLiteral("rider_categories.txt"), "rider_category_id,rider_category_description\n2,小児\n"},
                  {QStringLiteral("fare_rider_categories.txt"),
                   "fare_id,rider_category_id,currency_type,price\nF150,2,JPY,80\nF170,2,JPY,70\nF190,2,JPY,100\n"}};
    r = import(feed, {QStringLiteral("--max-tickets"), QStringLiteral("2"), QStringLiteral("--merge")});
    ASSERT_EQ(r.code, hy3::kGtfsClean) << r.out.toStdString();
    EXPECT_EQ(tickets(rows()), (std::vector<int>{1, 2, 2, 2}));
    EXPECT_EQ(tickets(rows("7.child.hy3")), (std::vector<int>{1, 2, 2, 2}));
    EXPECT_EQ(rowFares(rows()), (std::vector<std::vector<int>>{{}, {150}, {170, 150}, {190, 170}}));
    EXPECT_EQ(rowFares(rows("7.child.hy3")), (std::vector<std::vector<int>>{{}, {80}, {70, 80}, {100, 80}}));
}

// The bundled real feed: each child fare written is fare_rider_categories.txt's
// price of the fare_id that fare_rules.txt gives the pair, for every pair.
TEST_F(GtfsImport, DonanbusChildFaresAreTheRiderCategoriesPrices)
{
    const QString feed = QStringLiteral(MIRTOS_SOURCE_DIR "/tests/data/gtfs-jp/donanbus");
    const auto table = [&](const char *name) {
        std::vector<QHash<QByteArray, QByteArray>> records;
        const CsvResult csv = parseCsv(readFile(feed + u'/' + QString::fromLatin1(name)));
        const QList<QByteArray> header = csv.records.front().fields;
        for (std::size_t r = 1; r < csv.records.size(); ++r) {
            QHash<QByteArray, QByteArray> &record = records.emplace_back();
            for (qsizetype c = 0; c < header.size() && c < csv.records[r].fields.size(); ++c)
                record.insert(header[c], csv.records[r].fields[c]);
        }
        return records;
    };
    const QByteArray route = "100310";
    std::vector<std::pair<int, QByteArray>> calls;
    for (const auto &r : table("stop_times.txt"))
        if (r.value("trip_id") == route + "_weekday_1")
            calls.emplace_back(r.value("stop_sequence").toInt(), r.value("stop_id"));
    std::sort(calls.begin(), calls.end());
    QHash<QByteArray, QByteArray> fareOf; // origin and destination -> fare_id
    for (const auto &r : table("fare_rules.txt"))
        if (r.value("route_id") == route)
            fareOf.insert(r.value("origin_id") + '>' + r.value("destination_id"), r.value("fare_id"));
    QHash<QByteArray, int> adultPrice, childPrice;
    for (const auto &r : table("fare_attributes.txt"))
        adultPrice.insert(r.value("fare_id"), r.value("price").toInt());
    for (const auto &r : table("fare_rider_categories.txt"))
        if (r.value("rider_category_id") == "2")
            childPrice.insert(r.value("fare_id"), r.value("price").toInt());

    const ToolRun r = hy3({QStringLiteral("gtfs-import"), feed, QStringLiteral("--route"), QString::fromLatin1(route),
                           QStringLiteral("-o"), outDir()});
    ASSERT_EQ(r.code, hy3::kGtfsClean) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(reportLines(r.out, "運賃:"),
              QStringList{QStringLiteral(
                  "運賃: 大人・現金（fare_attributes.txt）、小児・現金（fare_rider_categories.txt、小学生）")});
    const std::vector<FareRow> adult = rows("1.hy3"), child = rows("1.child.hy3");
    ASSERT_EQ(adult.size(), calls.size());
    ASSERT_EQ(child.size(), calls.size());
    int pairs = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        for (std::size_t j = i + 1; j < calls.size(); ++j) {
            const QByteArray fare = fareOf.value(calls[i].second + '>' + calls[j].second);
            ASSERT_FALSE(fare.isEmpty()) << i << " -> " << j;
            ASSERT_TRUE(childPrice.contains(fare)) << fare.toStdString();
            EXPECT_EQ(adult[j].col(adult[i].TicketNo), adultPrice.value(fare)) << i << " -> " << j;
            EXPECT_EQ(child[j].col(child[i].TicketNo), childPrice.value(fare)) << i << " -> " << j;
            ++pairs;
        }
    EXPECT_EQ(pairs, 741); // 39 stops
}

TEST_F(GtfsImport, NothingIsWrittenWhenTheImportCannotStart)
{
    SynthFeed feed;
    feed.visits = lettered(4);
    feed.fare = [](int, int) { return 200; };
    feed.otherTrip = {"s1", "s2", "s4"};
    QDir(dir.path()).mkpath(QStringLiteral("feed"));
    ASSERT_TRUE(feed.write(feedDir()));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("bad-sequence.txt")), "trip_id,stop_id,stop_sequence\n"));

    const auto withFeed = [&](QStringList args) {
        return QStringList{QStringLiteral("gtfs-import"), feedDir(), QStringLiteral("-o"), outDir()} + args;
    };
    const QString notZip = dir.filePath(QStringLiteral("bad-sequence.txt"));
    const struct {
        const char *what;
        QStringList args;
        QString expected; // the whole of standard error
    } cases[] = {
        {"two patterns", withFeed({QStringLiteral("--route"), QStringLiteral("R")}),
         QStringLiteral("hy3: 路線 R には運行パターンが 2 個あります。--pattern か --trip で一つ選んでください（hy3 "
                        "gtfs-list で一覧できます）。何も書いていません\n")},
        {"no such pattern",
         withFeed({QStringLiteral("--route"), QStringLiteral("R"), QStringLiteral("--pattern"), QStringLiteral("3")}),
         QStringLiteral("hy3: 路線 R に運行パターン 3 はありません（1〜2。hy3 gtfs-list で一覧できます）。何も書いて"
                        "いません\n")},
        {"no such trip",
         withFeed({QStringLiteral("--route"), QStringLiteral("R"), QStringLiteral("--trip"), QStringLiteral("T9")}),
         QStringLiteral("hy3: 路線 R には停車時刻のある便 T9 がありません。何も書いていません\n")},
        {"no such route", withFeed({QStringLiteral("--route"), QStringLiteral("Q")}),
         QStringLiteral("hy3: フィードに路線 Q はありません（hy3 gtfs-list で一覧できます）。何も書いていません\n")},
        {"no feed",
         {QStringLiteral("gtfs-import"), dir.filePath(QStringLiteral("none")), QStringLiteral("--route"),
          QStringLiteral("R"), QStringLiteral("-o"), outDir()},
         QStringLiteral("hy3: %1 というフォルダもファイルもありません。何も書いていません\n")
             .arg(dir.filePath(QStringLiteral("none")))},
        {"not a zip",
         {QStringLiteral("gtfs-import"), notZip, QStringLiteral("--route"), QStringLiteral("R"), QStringLiteral("-o"),
          outDir()},
         QStringLiteral("hy3: %1 はフォルダでも読める .zip でもありません（Not a zip archive）。何も書いていません\n")
             .arg(notZip)},
        {"key out of range",
         withFeed({QStringLiteral("--route"), QStringLiteral("R"), QStringLiteral("--key"), QStringLiteral("100000")}),
         QStringLiteral("hy3: --key には 0〜99999 の系統番号を指定してください（「100000」は使えません）。使い方は "
                        "hy3 --help で表示できます\n")},
        {"no route", withFeed({}),
         QStringLiteral(
             "hy3: gtfs-import には --route ROUTE_ID か --all を指定してください（路線は hy3 gtfs-list で一覧できま"
             "す）。使い方は hy3 --help で表示できます\n")},
    };
    for (const auto &c : cases) {
        const ToolRun r = hy3(c.args);
        EXPECT_EQ(r.code, hy3::kGtfsNotWritten) << c.what;
        EXPECT_EQ(QString::fromUtf8(r.err), c.expected) << c.what;
        EXPECT_TRUE(r.out.isEmpty()) << c.what;
        EXPECT_FALSE(QDir(outDir()).exists()) << c.what;
    }

    // A stop_sequence that is not a number stops the import too.
    QByteArray times = readFile(QDir(feedDir()).filePath(QStringLiteral("stop_times.txt")));
    times.replace(",3\r\n", ",3a\r\n");
    ASSERT_TRUE(writeFile(QDir(feedDir()).filePath(QStringLiteral("stop_times.txt")), times));
    const ToolRun r = hy3(
        withFeed({QStringLiteral("--route"), QStringLiteral("R"), QStringLiteral("--pattern"), QStringLiteral("1")}));
    EXPECT_EQ(r.code, hy3::kGtfsNotWritten);
    EXPECT_EQ(
        QString::fromUtf8(r.err),
        QStringLiteral("hy3: stop_times.txt:3: stop_sequence「3a」が 32 ビットに収まる整数ではありません。何も書いて"
                       "いません\n"));

    // The second pattern, by pattern id and by trip, is s1 s2 s4.
    times.replace(",3a\r\n", ",3\r\n");
    ASSERT_TRUE(writeFile(QDir(feedDir()).filePath(QStringLiteral("stop_times.txt")), times));
    for (const QStringList &choice : {QStringList{QStringLiteral("--pattern"), QStringLiteral("2")},
                                      QStringList{QStringLiteral("--trip"), QStringLiteral("T2")}}) {
        const ToolRun ok = hy3(withFeed(QStringList{QStringLiteral("--route"), QStringLiteral("R")} + choice));
        EXPECT_EQ(ok.code, hy3::kGtfsClean) << ok.err.toStdString();
        EXPECT_EQ(rows().size(), 3u);
    }
}

// A disk that fills up: the files of the last import stay as they were and
// nothing is reported as written that was not.
TEST_F(GtfsImport, AFullDiskKeepsTheLastImport)
{
    SynthFeed feed;
    feed.visits = lettered(3);
    feed.fare = [](int, int) { return 200; };
    ASSERT_EQ(import(feed).code, hy3::kGtfsClean);
    const QStringList names{QStringLiteral("7.hy3"),       QStringLiteral("7times.csv"), QStringLiteral("7tp.csv"),
                            QStringLiteral("imports.txt"), QStringLiteral("names.csv"),  QStringLiteral("readings.txt"),
                            QStringLiteral("report.txt")};
    const auto files = [&] {
        QList<QByteArray> all;
        for (const QString &name : names)
            all << readFile(QDir(outDir()).filePath(name));
        return all;
    };
    const QList<QByteArray> before = files();
    feed.visits = lettered(4);
    const QByteArray native = (QDir::toNativeSeparators(outDir()) + QDir::separator()).toUtf8();
    {
        test::FailingFileWrites full(test::FailingFileWrites::Flush);
        const ToolRun r = import(feed);
        EXPECT_EQ(r.code, hy3::kGtfsNotWritten);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(r.err, "hy3: " + native + "7.hy3 に書き込めません（No space left on device）。何も書いていません\n");
        EXPECT_EQ(files(), before);
        EXPECT_EQ(QDir(outDir()).entryList(QDir::Files | QDir::Hidden), names);
    }
    {
        // The second file cannot replace its old version after the first did.
        test::FailingFileWrites full(test::FailingFileWrites::Commit, QStringLiteral("Read-only file system"));
        full.failCommitNumber = 2;
        const ToolRun r = import(feed);
        EXPECT_EQ(r.code, hy3::kGtfsPartlyWritten);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(r.err, "hy3: " + native + "7tp.csv に書き込めません（Read-only file system）。書けたのは " + native +
                             "7.hy3 だけで、ほかのファイルは前のままです\n");
        const QList<QByteArray> after = files();
        EXPECT_NE(after[0], before[0]);
        EXPECT_EQ(after.mid(1), before.mid(1));
        EXPECT_EQ(QDir(outDir()).entryList(QDir::Files | QDir::Hidden).size(), names.size());
    }
}

TEST_F(GtfsImport, RinkoRoundTripsIntoTheProgram)
{
    // Through the real executable, as a new user would: without --key, the
    // route 川57 is written as 57.
    const auto run = [](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral(MIRTOS_HY3_EXE), args);
        EXPECT_TRUE(p.waitForFinished());
        return ToolRun{p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    };
    const QStringList import{QStringLiteral("gtfs-import"), rinko(),
                             QStringLiteral("--route"),     QStringLiteral("21000-0"),
                             QStringLiteral("-o"),          outDir()};
    const ToolRun imported = run(import);
    ASSERT_EQ(imported.code, hy3::kGtfsClean) << imported.err.toStdString();
    EXPECT_TRUE(imported.err.isEmpty()) << imported.err.toStdString();
    const auto dumped = [&] {
        const ToolRun dump = run({QStringLiteral("dump"), QDir(outDir()).filePath(QStringLiteral("57.hy3"))});
        EXPECT_EQ(dump.code, 0);
        const CsvResult csv = parseCsv(dump.out);
        QStringList names;
        for (std::size_t i = 1; i < csv.records.size(); ++i)
            names << QString::fromUtf8(csv.records[i].fields[0]);
        return names;
    };

    // The stops of stop_times.txt's first trip, in order, as stops.txt names
    // them: 1510-59 and 1510-01 are platforms of the station 1510, 川崎駅西口;
    // the others have no parent and lose their 「N番のりば」.
    const QString board =
        QStringLiteral("川崎駅西口 南幸町二丁目 南幸町 尻手駅前 矢向南町 汐田総合病院前 矢向西町 電気の史料館入口 "
                       "末吉橋 ロクゴー前 南加瀬交番前 中之原住宅前 南加瀬住宅前 夢見ヶ崎動物公園前 小倉 神田 矢向駅前 "
                       "静翁寺前 幸警察署前 南幸町二丁目 川崎駅西口");
    EXPECT_EQ(dumped(), board.split(u' '));

    const QStringList shortened = reportLines(imported.out, "注: 停留所名");
    ASSERT_EQ(shortened.size(), 22) << imported.out.toStdString();
    EXPECT_EQ(shortened[0], QStringLiteral("注: 停留所名 21 個を、親の駅の名前か、のりばを除いた名前にしました"
                                           "（--keep-platform を付けるとそのまま書きます）"));
    EXPECT_EQ(shortened[1],
              QStringLiteral("注: 停留所名: 1 [1510-59]「川崎駅西口59番のりば」→「川崎駅西口」（親の駅 1510 の名前）"));
    EXPECT_EQ(
        shortened[2],
        QStringLiteral("注: 停留所名: 2 [1530-01]「南幸町二丁目１番のりば」→「南幸町二丁目」（のりばを除きました）"));
    EXPECT_EQ(
        shortened[21],
        QStringLiteral("注: 停留所名: 21 [1510-01]「川崎駅西口１番のりば」→「川崎駅西口」（親の駅 1510 の名前）"));

    RouteState route;
    ASSERT_TRUE(route.LoadFareFile(outDir(), RouteKey(QStringLiteral("57")), 1));
    EXPECT_EQ(route.RowCount, 21);
    EXPECT_EQ(route.Table.row(21).StopName, QStringLiteral("川崎駅西口"));
    EXPECT_EQ(route.Table.row(21).col(route.Table.row(1).TicketNo), 280);

    // Announcements: one a stop, all but the first stepping the board.
    const QByteArray tapeBytes = readFile(QDir(outDir()).filePath(QStringLiteral("57tp.csv")));
    EXPECT_EQ(tapeBytes.count("\r\n"), tapeBytes.count('\n'));
    const auto tape = parseTapeFile(tapeBytes);
    ASSERT_TRUE(tape);
    ASSERT_EQ(tape->size(), 21u);
    EXPECT_EQ(tape->front().StepFlag, 0);
    for (std::size_t i = 1; i < tape->size(); ++i)
        EXPECT_EQ((*tape)[i].StepFlag, 1) << i;
    EXPECT_EQ(tape->front().Text, QStringLiteral("ご乗車ありがとうございます。このバスは、川崎駅西口行きです。"));
    EXPECT_EQ((*tape)[1].Text, QStringLiteral("次は、南幸町二丁目です。"));
    EXPECT_TRUE(tape->back().Text.startsWith(QStringLiteral("次は、終点、川崎駅西口です。")));

    const QString readings = QString::fromUtf8(readFile(QDir(outDir()).filePath(QStringLiteral("readings.txt"))));
    EXPECT_TRUE(readings.contains(QStringLiteral("\n川崎駅西口,カワサキエキニシグチ\n"))) << readings.toStdString();
    EXPECT_TRUE(readings.contains(QStringLiteral("\n番のりば,バンノリバ\n")));
    // The stops lie in Kanagawa (川崎): the program reads other names as said there.
    EXPECT_TRUE(readings.contains(QStringLiteral("\n# 地域 14 神奈川県"))) << readings.toStdString();

    // --keep-platform writes stops.txt's names as they are; the same route
    // may replace its own files.
    const ToolRun kept = run(import + QStringList{QStringLiteral("--keep-platform")});
    ASSERT_EQ(kept.code, hy3::kGtfsClean) << kept.err.toStdString();
    EXPECT_TRUE(reportLines(kept.out, "注: 停留所名").isEmpty()) << kept.out.toStdString();
    const CsvResult times = parseCsv(readFile(rinko() + QStringLiteral("/stop_times.txt")));
    const CsvResult stops = parseCsv(readFile(rinko() + QStringLiteral("/stops.txt")));
    QHash<QByteArray, QByteArray> nameOf;
    for (const CsvRecord &s : stops.records)
        nameOf.insert(s.fields[0], s.fields[1]);
    QStringList expected;
    for (const CsvRecord &t : times.records)
        if (t.fields[0] == "21000-0-平日（月～金）-001")
            expected << QString::fromUtf8(nameOf.value(t.fields[3]));
    EXPECT_EQ(dumped(), expected);
    EXPECT_EQ(parseTapeFile(readFile(QDir(outDir()).filePath(QStringLiteral("57tp.csv"))))->at(1).Text,
              QStringLiteral("次は、南幸町二丁目１番のりばです。"));
}

// One entry of a zip written by the tests.
struct ZipEntry {
    QByteArray name;
    QByteArray data;
    mode_t mode = S_IFREG | 0644;
};

bool writeZip(const QString &path, const std::vector<ZipEntry> &entries)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const ZipEntry &e : entries) { // libzip reads the buffers at zip_close
        zip_source_t *src = zip_source_buffer(zip, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0 || zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                          static_cast<zip_uint32_t>(e.mode) << 16) != 0) {
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

// The rinko feed as zip entries, under `folder`.
std::vector<ZipEntry> rinkoEntries(const QByteArray &folder = {})
{
    std::vector<ZipEntry> entries;
    for (const QString &name : QDir(rinko()).entryList({QStringLiteral("*.txt")}))
        entries.push_back({folder + name.toUtf8(), readFile(QDir(rinko()).filePath(name))});
    return entries;
}

void replaceEntry(std::vector<ZipEntry> &entries, const QByteArray &name, const QByteArray &data)
{
    for (ZipEntry &e : entries)
        if (e.name.endsWith(name))
            e.data = data;
}

TEST_F(GtfsImport, HostileZipsAreRefusedNamingTheFileAndTheCap)
{
    // Inflating far past the lowered caps: 8 MB of one repeated row.
    const QByteArray bomb = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n" +
                            QByteArray("x,7:00:00,7:00:00,s,1\n").repeated(400000);
    const QByteArray near = QByteArray("stop_id,stop_name\n") + QByteArray("s,n\n").repeated(200000); // 800 KB
    hy3::GtfsLimits small;
    small.fileBytes = qint64{1} << 20;
    small.feedBytes = qint64{3} << 19; // 1.5 MB
    std::vector<ZipEntry> bombed = rinkoEntries(), twoLarge = rinkoEntries(), twice = rinkoEntries(),
                          linked = rinkoEntries(), kept = rinkoEntries(QByteArrayLiteral("../../"));
    replaceEntry(bombed, "stop_times.txt", bomb);
    replaceEntry(twoLarge, "routes.txt",
                 readFile(QDir(rinko()).filePath(QStringLiteral("routes.txt"))) +
                     QByteArray("# padding\n").repeated(80000));
    replaceEntry(twoLarge, "trips.txt", near);
    twice.push_back({"copy/stops.txt", readFile(QDir(rinko()).filePath(QStringLiteral("stops.txt")))});
    for (ZipEntry &e : linked)
        if (e.name == "stops.txt")
            e.mode = S_IFLNK | 0777;
    const struct {
        const char *what;
        std::vector<ZipEntry> entries;
        hy3::GtfsLimits limits;
        QString error; // after "hy3: <zip>: "; empty: listed
    } cases[] = {
        {"zip bomb", bombed, small,
         QStringLiteral("stop_times.txt はフィードの 1 ファイルの上限（1 MB）を超えています")},
        {"feed past its cap", twoLarge, small,
         QStringLiteral("trips.txt で、読んだファイルの合計がフィードの上限（1572864 バイト）を超えます")},
        {"two entries of one name",
         twice,
         {},
         QStringLiteral("stops.txt という名前の項目が 2 つあります（stops.txt と copy/stops.txt）")},
        {"an entry that is a link", linked, {}, QStringLiteral("stops.txt は通常のファイルではありません")},
        {"folders in names are not followed", kept, {}, {}},
        {"inflating past real tables' ratio",
         bombed,
         {qint64{1} << 30, qint64{1} << 30, qint64{1} << 30, 200, qint64{1} << 20},
         QStringLiteral("stop_times.txt は圧縮された大きさの 200 倍より大きく展開されます。壊れた zip か zip 爆弾"
                        "です")},
        {"kept past its cap",
         bombed,
         {qint64{512} << 20, qint64{1} << 30, qint64{1} << 20},
         QStringLiteral("stop_times.txt を読むには、フィードを読むときのメモリーの上限（1 MB）では足りません")},
    };
    const ToolRun plain = hy3({QStringLiteral("gtfs-list"), rinko()});
    for (const auto &c : cases) {
        // The bomb's one trip "x" is not in trips.txt: the reader keeps none of it.
        std::vector<ZipEntry> entries = c.entries;
        if (QByteArrayView(c.what) == "kept past its cap")
            replaceEntry(entries, "trips.txt", "route_id,service_id,trip_id\n25000-1,S,x\n");
        const QString zipPath = dir.filePath(QStringLiteral("feed.zip"));
        ASSERT_TRUE(writeZip(zipPath, entries)) << c.what;
        QByteArray out, err;
        const int code = hy3::gtfsList(zipPath, out, err, c.limits);
        if (c.error.isEmpty()) {
            EXPECT_EQ(code, hy3::kGtfsClean) << c.what << err.toStdString();
            EXPECT_EQ(out, plain.out) << c.what;
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("feed.zip")})
                << c.what;
            continue;
        }
        EXPECT_EQ(code, hy3::kGtfsNotWritten) << c.what;
        EXPECT_EQ(QString::fromUtf8(err), QStringLiteral("hy3: %1: %2\n").arg(zipPath, c.error)) << c.what;
        EXPECT_TRUE(out.isEmpty()) << c.what;
        // The same from memory, as a fuzzer feeds it.
        QByteArray memOut, memErr;
        EXPECT_EQ(hy3::gtfsListZip(readFile(zipPath), memOut, memErr, c.limits), hy3::kGtfsNotWritten) << c.what;
        EXPECT_EQ(QString::fromUtf8(memErr), QStringLiteral("hy3: メモリー上の zip: %1\n").arg(c.error)) << c.what;
    }
    QByteArray out, err;
    EXPECT_EQ(hy3::gtfsListZip("PK\x03\x04 not a zip", out, err), hy3::kGtfsNotWritten);
    EXPECT_TRUE(err.startsWith("hy3: メモリー上の zip は読める .zip ではありません（")) << err.toStdString();
}

TEST_F(GtfsImport, FolderFeedsReadOnlyRegularFilesOfBoundedSize)
{
    // Each case is a copy of rinko with one file made hostile.
    const QString feed = feedDir();
    const auto fileIn = [&](const char *name) { return QDir(feed).filePath(QString::fromLatin1(name)); };
    const struct {
        const char *what;
        const char *file;
        std::function<bool(const QString &)> make;
        QString error; // after "hy3: "
    } cases[] = {
        {"oversized (sparse) file", "stop_times.txt",
         [](const QString &path) {
             QFile f(path);
             return f.open(QIODevice::ReadWrite) && f.resize((qint64{4} << 30) + 1);
         },
         QStringLiteral("%1 はフィードの 1 ファイルの上限（4 GB）を超えています")},
        {"FIFO", "stop_times.txt",
         [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         QStringLiteral("%1 は通常のファイルではありません")},
        {"link to /dev/zero", "stops.txt",
         [](const QString &path) { return QFile::link(QStringLiteral("/dev/zero"), path); },
         QStringLiteral("%1 は通常のファイルではありません")},
        {"a record past 64 KB", "stops.txt",
         [](const QString &path) {
             return writeFile(path, "stop_id,stop_name\ns1,ok\ns2," + QByteArray(70000, 'x') + "\n");
         },
         QStringLiteral("stops.txt:3: 65536 バイトより長いレコードがあります")},
        {"a record past several reads", "stops.txt",
         [](const QString &path) {
             return writeFile(path, "stop_id,stop_name\ns1,ok\n\ns2,\"" + QByteArray(300000, 'x'));
         },
         QStringLiteral("stops.txt:4: 65536 バイトより長いレコードがあります")},
    };
    for (const auto &c : cases) {
        QDir(feed).removeRecursively();
        QDir().mkpath(feed);
        for (const QString &name : QDir(rinko()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(QDir(rinko()).filePath(name), QDir(feed).filePath(name)));
        QFile::remove(fileIn(c.file));
        ASSERT_TRUE(c.make(fileIn(c.file))) << c.what;
        const ToolRun r = hy3({QStringLiteral("gtfs-list"), feed});
        EXPECT_EQ(r.code, hy3::kGtfsNotWritten) << c.what;
        EXPECT_EQ(QString::fromUtf8(r.err),
                  QStringLiteral("hy3: %1\n").arg(c.error.contains(u'%') ? c.error.arg(fileIn(c.file)) : c.error))
            << c.what;
    }

    // The feed itself must be a folder or a regular file.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {fifo, QStringLiteral("/dev/zero")}) {
        const ToolRun r = hy3({QStringLiteral("gtfs-list"), path});
        EXPECT_EQ(r.code, hy3::kGtfsNotWritten) << path.toStdString();
        EXPECT_EQ(QString::fromUtf8(r.err),
                  QStringLiteral("hy3: %1 はフォルダでも通常のファイルでもありません\n").arg(path));
    }
}

TEST_F(GtfsImport, TimesThatAreNotTimesAreReportedWithTheirRow)
{
    // Line 3 of stop_times.txt is the third stop's row (rows run backwards).
    const struct {
        QByteArray time;
        bool bad;
    } cases[] = {
        {"0:99999999:00", true}, {"-1:00:00", true},  {"7:60:00", true},  {"7:00:60", true},  {"100:00:00", true},
        {"seven", true},         {"7:00", true},      {"07:60:00", true}, {"07:00:60", true}, {"7:0a:00", true},
        {"99:59:59", false},     {"25:10:00", false}, {"6:28:00", false},
    };
    for (const auto &c : cases) {
        SynthFeed feed;
        feed.visits = lettered(4);
        feed.fare = [](int, int) { return 200; };
        QDir(dir.path()).mkpath(QStringLiteral("feed"));
        ASSERT_TRUE(feed.write(feedDir()));
        const QString timesPath = QDir(feedDir()).filePath(QStringLiteral("stop_times.txt"));
        QList<QByteArray> lines = readFile(timesPath).split('\n');
        lines[2] = "T1,7:02:00," + c.time + ",s3,3\r";
        ASSERT_TRUE(writeFile(timesPath, lines.join('\n')));
        const QString warning =
            QStringLiteral(
                "stop_times.txt:3: departure_time「%1」は時刻（H:MM:SS、時は 100 未満）ではないので使いません")
                .arg(QString::fromUtf8(c.time));

        QDir(outDir()).removeRecursively();
        const ToolRun r = hy3({QStringLiteral("gtfs-import"), feedDir(), QStringLiteral("--route"), QStringLiteral("R"),
                               QStringLiteral("-o"), outDir()});
        EXPECT_EQ(r.code, c.bad ? hy3::kGtfsWarnings : hy3::kGtfsClean) << c.time.toStdString() << r.err.toStdString();
        EXPECT_EQ(reportLines(r.out, "警告:"), c.bad ? QStringList{QStringLiteral("警告: ") + warning} : QStringList{})
            << c.time.toStdString();
        EXPECT_EQ(rows().size(), 4u) << c.time.toStdString();

        const ToolRun list = hy3({QStringLiteral("gtfs-list"), feedDir()});
        EXPECT_EQ(list.code, hy3::kGtfsClean);
        EXPECT_EQ(QString::fromUtf8(list.err), c.bad ? QStringLiteral("hy3: 警告: %1\n").arg(warning) : QString())
            << c.time.toStdString();
        EXPECT_TRUE(list.out.contains("、始発 7:00、便 T1\n")) << list.out.toStdString();
    }

    // A flood of bad times is summed up after the first twenty.
    SynthFeed feed;
    feed.visits = lettered(30);
    feed.fare = [](int, int) { return 200; };
    ASSERT_TRUE(feed.write(feedDir()));
    const QString timesPath = QDir(feedDir()).filePath(QStringLiteral("stop_times.txt"));
    ASSERT_TRUE(writeFile(timesPath, readFile(timesPath).replace(":00,7:", ":00,x7:")));
    const ToolRun list = hy3({QStringLiteral("gtfs-list"), feedDir()});
    const QStringList lines = QString::fromUtf8(list.err).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines.back(), QStringLiteral("hy3: 警告: stop_times.txt: ほかにも時刻でない時刻が 10 個あります"));
}

TEST_F(GtfsImport, RinkoTimesAreTheTripsStopTimes)
{
    const auto importTrip = [&](QStringList extra) {
        return hy3(QStringList{QStringLiteral("gtfs-import"), rinko(), QStringLiteral("--route"),
                               QStringLiteral("21000-0"), QStringLiteral("--key"), QStringLiteral("57"),
                               QStringLiteral("-o"), outDir()} +
                   extra);
    };
    const QString timesPath = QDir(outDir()).filePath(QStringLiteral("57times.csv"));
    // stop_times.txt of trip 001: 6:27, 6:29, 6:30, 6:30, 6:31, ... 6:54, in
    // minutes after its first departure; arrival and departure are equal.
    const int minutes[] = {0, 2, 3, 3, 4, 5, 5, 6, 7, 8, 9, 11, 13, 15, 16, 18, 20, 22, 23, 25, 27};
    const ToolRun r = importTrip({});
    ASSERT_EQ(r.code, hy3::kGtfsClean) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("、57times.csv（便 21000-0-平日（月～金）-001、始発 6:27:00）、"))
        << r.out.toStdString();
    const QByteArray bytes = readFile(timesPath);
    EXPECT_TRUE(bytes.startsWith("row,arrival,departure,stop,trip,first_departure\n1,0,0,川崎駅西口,21000-0-"
                                 "平日（月～金）-001,6:27:00\n"))
        << bytes.toStdString();
    const TripTimesResult first = parseTripTimes(bytes);
    ASSERT_TRUE(first.times) << first.error.toStdString();
    EXPECT_EQ(first.times->firstDeparture, 6 * 3600 + 27 * 60);
    EXPECT_EQ(first.times->trip, QStringLiteral("21000-0-平日（月～金）-001"));
    ASSERT_EQ(first.times->rows.size(), std::size(minutes));
    for (std::size_t k = 0; k < std::size(minutes); ++k) {
        const TripTimes::Row &row = first.times->rows[k];
        EXPECT_EQ(row.row, static_cast<int>(k) + 1);
        EXPECT_EQ(row.arrival, 60 * minutes[k]) << k;
        EXPECT_EQ(row.departure, 60 * minutes[k]) << k;
    }
    EXPECT_EQ(first.times->rows[1].stop, QStringLiteral("南幸町二丁目"));
    EXPECT_EQ(first.times->rows.back().stop, QStringLiteral("川崎駅西口"));

    // hy3 check takes the importer's output, the times file beside included.
    const ToolRun checked = hy3({QStringLiteral("check"), QDir(outDir()).filePath(QStringLiteral("57.hy3"))});
    EXPECT_EQ(checked.code, hy3::kOk) << checked.err.toStdString();
    EXPECT_TRUE(checked.out.contains(timesPath.toUtf8() + ": 21 行、問題なし\n")) << checked.out.toStdString();

    // Another trip of the pattern: 6:38 to 7:18, its own times.
    const ToolRun second = importTrip({QStringLiteral("--trip"), QStringLiteral("21000-0-平日（月～金）-002")});
    ASSERT_EQ(second.code, hy3::kGtfsClean) << second.err.toStdString();
    const TripTimesResult later = readTripTimes(timesPath);
    ASSERT_TRUE(later.times) << later.error.toStdString();
    EXPECT_EQ(later.times->firstDeparture, 6 * 3600 + 38 * 60);
    EXPECT_EQ(later.times->trip, QStringLiteral("21000-0-平日（月～金）-002"));
    ASSERT_EQ(later.times->rows.size(), 21u);
    EXPECT_EQ(later.times->rows.back().arrival, 40 * 60);
}

// A feed cut down from rinko's layout: one route, one trip of five stops,
// GTFS-JP's shape_dist_travel and a timepoint column.
struct TimedFeed {
    // arrival, departure, distance, timepoint of each stop
    std::vector<std::array<QByteArray, 4>> calls;

    bool write(const QString &dir) const
    {
        QByteArray stops = "stop_id,stop_name,stop_desc,stop_lat,stop_lon,zone_id,stop_url,location_type,"
                           "parent_station\r\n";
        QByteArray times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence,stop_headsign,pickup_type,"
                           "drop_off_type,shape_dist_travel,timepoint\r\n";
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const QByteArray id = "100-0" + QByteArray::number(i + 1);
            stops += id + ",停留所" + QByteArray::number(i + 1) + ",,35.53,139.69,,,0,\r\n";
            times += "T-001," + calls[i][0] + ',' + calls[i][1] + ',' + id + ',' + QByteArray::number(i) +
                     ",終点,0,0," + calls[i][2] + ',' + calls[i][3] + "\r\n";
        }
        const QDir d(dir);
        return writeFile(d.filePath(QStringLiteral("routes.txt")),
                         "route_id,agency_id,route_short_name,route_long_name,route_desc,route_type\r\n"
                         "R1,A,57,試験線,,3\r\n") &&
               writeFile(d.filePath(QStringLiteral("trips.txt")),
                         "route_id,service_id,trip_id,trip_headsign\r\nR1,平日,T-001,終点\r\n") &&
               writeFile(d.filePath(QStringLiteral("stops.txt")), stops) &&
               writeFile(d.filePath(QStringLiteral("stop_times.txt")), times) &&
               writeFile(d.filePath(QStringLiteral("fare_attributes.txt")),
                         "fare_id,price,currency_type,payment_method,transfers\r\nF,210,JPY,0,0\r\n") &&
               writeFile(d.filePath(QStringLiteral("fare_rules.txt")),
                         "fare_id,route_id,origin_id,destination_id,contains_id\r\nF,R1,,,\r\n");
    }
};

TEST_F(GtfsImport, StopsWithoutTimesAreInterpolatedAndReported)
{
    // Stop 2 leaves at 7:02 and stop 4 arrives at 7:06, 800 m on; stop 3
    // lies 100 m after stop 2, so by distance it is reached at 7:02:30.
    using Calls = std::vector<std::array<QByteArray, 4>>;
    const auto five = [](const QByteArray &a3, const QByteArray &d3, const QByteArray &m3, const QByteArray &t3) {
        return Calls{{"7:00:00", "7:00:00", "0", ""},
                     {"7:01:00", "7:02:00", "500", ""},
                     {a3, d3, m3, t3},
                     {"7:06:00", "7:06:00", "1300", ""},
                     {"7:08:00", "7:08:00", "1700", ""}};
    };
    const struct {
        const char *what;
        Calls calls;
        std::vector<std::array<int, 2>> expected; // arrival, departure of each row
        QStringList notes;
    } cases[] = {
        {"no times, by distance",
         five("", "", "600", ""),
         {{0, 0}, {60, 120}, {150, 150}, {360, 360}, {480, 480}},
         {QStringLiteral("注: 時刻: 便 T-001 の 3 停留所3 [100-03] は、時刻がないので、2 停留所2 [100-02] と 4 停留所4 "
                         "[100-04] の間を走行距離の比で割り振って 7:02:30 にしました")}},
        {"no times and no distance, by stop count",
         five("", "", "", ""),
         {{0, 0}, {60, 120}, {240, 240}, {360, 360}, {480, 480}},
         {QStringLiteral("注: 時刻: 便 T-001 の 3 停留所3 [100-03] は、時刻がないので、2 停留所2 [100-02] と 4 停留所4 "
                         "[100-04] の間を停留所の数の比で割り振って 7:04:00 にしました")}},
        {"a distance that falls, by stop count",
         five("", "", "400", ""),
         {{0, 0}, {60, 120}, {240, 240}, {360, 360}, {480, 480}},
         {QStringLiteral("注: 時刻: 便 T-001 の 3 停留所3 [100-03] は、時刻がないので、2 停留所2 [100-02] と 4 停留所4 "
                         "[100-04] の間を停留所の数の比で割り振って 7:04:00 にしました")}},
        {"timepoint 0",
         five("7:05:00", "7:05:00", "600", "0"),
         {{0, 0}, {60, 120}, {150, 150}, {360, 360}, {480, 480}},
         {QStringLiteral("注: 時刻: 便 T-001 の 3 停留所3 [100-03] は、timepoint が 0 なので、2 停留所2 [100-02] と "
                         "4 停留所4 [100-04] の間を走行距離の比で割り振って 7:02:30 にしました")}},
        {"timepoint 1 is kept",
         five("7:05:00", "7:05:30", "600", "1"),
         {{0, 0}, {60, 120}, {300, 330}, {360, 360}, {480, 480}},
         {}},
        {"a time that runs backwards is raised",
         five("7:01:30", "7:01:30", "600", ""),
         {{0, 0}, {60, 120}, {120, 120}, {360, 360}, {480, 480}},
         {QStringLiteral("注: 時刻: 便 T-001 の 3 停留所3 [100-03] に着く 7:01:30 が、前の停留所を出る 7:02:00 より前"
                         "なので、7:02:00 に着くとします")}},
        {"leaving before arriving is raised",
         five("7:03:00", "7:02:40", "600", ""),
         {{0, 0}, {60, 120}, {180, 180}, {360, 360}, {480, 480}},
         {QStringLiteral("注: 時刻: 便 T-001 の 3 停留所3 [100-03] を出る 7:02:40 が、着く 7:03:00 より前なので、"
                         "7:03:00 に出るとします")}},
    };
    const QString timesPath = QDir(outDir()).filePath(QStringLiteral("57times.csv"));
    for (const auto &c : cases) {
        QDir(dir.path()).mkpath(QStringLiteral("feed"));
        ASSERT_TRUE(TimedFeed{c.calls}.write(feedDir())) << c.what;
        const ToolRun r = hy3({QStringLiteral("gtfs-import"), feedDir(), QStringLiteral("--route"),
                               QStringLiteral("R1"), QStringLiteral("-o"), outDir()});
        ASSERT_EQ(r.code, hy3::kGtfsClean) << c.what << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(reportLines(r.out, "注: 時刻:"), c.notes) << c.what;
        EXPECT_EQ(reportLines(readFile(QDir(outDir()).filePath(QStringLiteral("report.txt"))), "注: 時刻:"), c.notes)
            << c.what;
        const TripTimesResult read = readTripTimes(timesPath);
        ASSERT_TRUE(read.times) << c.what << read.error.toStdString();
        EXPECT_EQ(read.times->firstDeparture, 7 * 3600) << c.what;
        std::vector<std::array<int, 2>> got;
        for (const TripTimes::Row &row : read.times->rows)
            got.push_back({row.arrival, row.departure});
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(hy3({QStringLiteral("check"), QDir(outDir()).filePath(QStringLiteral("57.hy3"))}).code, hy3::kOk)
            << c.what;
    }

    // Two stops in a row without times share the gap by their places.
    ASSERT_TRUE((TimedFeed{{{"7:00:00", "7:00:00", "", ""},
                            {"7:02:00", "7:02:00", "", ""},
                            {"", "", "", ""},
                            {"", "", "", ""},
                            {"7:08:00", "7:08:00", "", ""}}})
                    .write(feedDir()));
    ASSERT_EQ(hy3({QStringLiteral("gtfs-import"), feedDir(), QStringLiteral("--route"), QStringLiteral("R1"),
                   QStringLiteral("-o"), outDir()})
                  .code,
              hy3::kGtfsClean);
    const TripTimesResult two = readTripTimes(timesPath);
    ASSERT_TRUE(two.times) << two.error.toStdString();
    EXPECT_EQ(two.times->rows[2].arrival, 240);
    EXPECT_EQ(two.times->rows[3].arrival, 360);

    // Without a time at the first stop there is nothing to count from: no
    // times file, and none of an earlier import left beside the new fare file.
    ASSERT_TRUE(QFile::exists(timesPath));
    ASSERT_TRUE(TimedFeed{five("7:04:00", "7:04:00", "", "")}.write(feedDir()));
    QByteArray noStart = readFile(QDir(feedDir()).filePath(QStringLiteral("stop_times.txt")));
    noStart.replace("T-001,7:00:00,7:00:00,", "T-001,,,");
    ASSERT_TRUE(writeFile(QDir(feedDir()).filePath(QStringLiteral("stop_times.txt")), noStart));
    const ToolRun r = hy3({QStringLiteral("gtfs-import"), feedDir(), QStringLiteral("--route"), QStringLiteral("R1"),
                           QStringLiteral("-o"), outDir()});
    EXPECT_EQ(r.code, hy3::kGtfsWarnings) << r.err.toStdString();
    EXPECT_EQ(reportLines(r.out, "警告:"),
              QStringList{QStringLiteral("警告: 時刻: 便 T-001 には始発の 1 停留所1 [100-01] の時刻がないので、"
                                         "57times.csv は書きません")});
    EXPECT_FALSE(QFile::exists(timesPath));
    EXPECT_TRUE(QFile::exists(QDir(outDir()).filePath(QStringLiteral("57.hy3"))));
}

TEST(GtfsHelp, DocumentsTheCommandsAndTheirExitCodes)
{
    const ToolRun help = hy3({QStringLiteral("--help")});
    for (const char *expected :
         {"hy3 gtfs-list FEED", "hy3 gtfs-import FEED --route ROUTE_ID", "--merge", "--keep-platform", "--force",
          "gtfs-list・gtfs-import の終了コード:", "\n  1  gtfs-import: 書き出したが、報告に警告がある\n",
          "\n  2  何も書いていない: ", "\n  4  gtfs-import: 何も書いていない: 出力フォルダの同じ系統番号のファイルが"})
        EXPECT_TRUE(help.out.contains(expected)) << expected;
}

TEST_F(GtfsImport, AllWritesEveryPatternUnderItsKeyWithAnIndex)
{
    // Route A's 57 is free; B's 57 is taken; C has two patterns; D has no
    // number; E has no trips. C's second trip has its rows on both sides of
    // D's, as a feed that does not keep a trip's rows together writes them.
    const QDir feed(feedDir());
    QDir().mkpath(feedDir());
    ASSERT_TRUE(writeFile(feed.filePath(QStringLiteral("routes.txt")),
                          "route_id,route_short_name,route_long_name\n"
                          "A,57,線A\nB,57,線B\nC,8,線C\nD,,線D\nE,3,線E\n"));
    ASSERT_TRUE(writeFile(feed.filePath(QStringLiteral("trips.txt")),
                          "route_id,service_id,trip_id\nA,S,TA\nB,S,TB\nC,S,TC1\nC,S,TC2\nD,S,TD\n"));
    ASSERT_TRUE(
        writeFile(feed.filePath(QStringLiteral("stops.txt")), "stop_id,stop_name\ns1,一\ns2,二\ns3,\"三, 東\"\n"));
    ASSERT_TRUE(writeFile(feed.filePath(QStringLiteral("stop_times.txt")),
                          "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                          "TA,7:00:00,7:00:00,s1,1\nTA,7:05:00,7:05:00,s2,2\n"
                          "TB,8:00:00,8:00:00,s2,1\nTB,8:05:00,8:05:00,s1,2\n"
                          "TC1,9:00:00,9:00:00,s1,1\nTC1,9:05:00,9:05:00,s2,2\nTC1,9:10:00,9:10:00,s3,3\n"
                          "TC2,10:00:00,10:00:00,s3,1\n"
                          "TD,11:00:00,11:00:00,s2,1\nTD,11:05:00,11:05:00,s3,2\n"
                          "TC2,10:05:00,10:05:00,s2,2\nTC2,10:10:00,10:10:00,s1,3\n"));

    const ToolRun listed = hy3({QStringLiteral("gtfs-list"), feedDir()});
    EXPECT_EQ(listed.code, hy3::kGtfsClean) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains("  パターン 1: 停留所 3、便 1、一 → 三, 東、始発 9:00、便 TC1、--all では系統 2\n"))
        << listed.out.toStdString();
    EXPECT_TRUE(
        listed.out.contains("  パターン 2: 停留所 3、便 1、三, 東 → 一、始発 10:00、便 TC2、--all では系統 3\n"))
        << listed.out.toStdString();

    const QStringList all{QStringLiteral("gtfs-import"), feedDir(), QStringLiteral("--all"), QStringLiteral("-o"),
                          outDir()};
    const ToolRun r = hy3(all);
    EXPECT_EQ(r.code, hy3::kGtfsWarnings) << r.err.toStdString(); // the feed has no fares
    const QDir out(outDir());
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("routes.csv"))),
              QByteArray("key,route_id,pattern,route_short_name,route_long_name,first_stop,last_stop,stops\n"
                         "57,A,1,57,線A,一,二,2\n"
                         "1,B,1,57,線B,二,一,2\n"
                         "2,C,1,8,線C,一,\"三, 東\",3\n"
                         "3,C,2,8,線C,\"三, 東\",一,3\n"
                         "4,D,1,,線D,二,\"三, 東\",2\n"));
    for (const char *key : {"57", "1", "2", "3", "4"}) {
        EXPECT_EQ(parseFareFile(readFile(out.filePath(QStringLiteral("%1.hy3").arg(QLatin1String(key))))).error,
                  FareFileError::None)
            << key;
        EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("%1tp.csv").arg(QLatin1String(key))))) << key;
    }
    // The times of C's second pattern come from its interleaved rows.
    EXPECT_TRUE(readFile(out.filePath(QStringLiteral("3times.csv"))).contains("TC2")) << "3times.csv";
    // One names file for the folder holds every route's stops.
    const QByteArray names = readFile(out.filePath(QStringLiteral("names.csv")));
    for (const char *stop : {"\n一,", "\n二,", "\n\"三, 東\","})
        EXPECT_TRUE(names.contains(stop)) << stop << names.toStdString();
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("imports.txt"))),
              QByteArray("key,route_id,route\n1,B,57 線B\n2,C,8 線C\n3,C,8 線C\n4,D,線D\n57,A,57 線A\n"));

    // Written again, the keys are its own; a file of a key no import wrote stops it.
    EXPECT_EQ(hy3(all).code, hy3::kGtfsWarnings);
    ASSERT_TRUE(writeFile(out.filePath(QStringLiteral("5.hy3")), "other"));
    ASSERT_TRUE(
        writeFile(feed.filePath(QStringLiteral("routes.txt")), "route_id,route_short_name,route_long_name\nA,5,線A\n"));
    const ToolRun refused = hy3(all);
    EXPECT_EQ(refused.code, hy3::kGtfsWouldOverwrite);
    EXPECT_TRUE(refused.err.contains(QDir::toNativeSeparators(out.filePath(QStringLiteral("5.hy3"))).toUtf8()))
        << refused.err.toStdString();
}

} // namespace
} // namespace mirtos

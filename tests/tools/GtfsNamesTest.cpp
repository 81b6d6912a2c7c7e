// The names gtfs-import gives the board's stops, the route keys gtfs-list
// shows, and the refusal to overwrite another route's files.
#include "Gtfs.h"
#include "Hy3Run.h"

#include "../TestFiles.h"
#include "../TestSupport.h"

#include "base/Cp932.h"
#include "base/Csv.h"
#include "farefile/FareFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using test::hy3;
using test::readFile;
using test::ToolRun;
using test::writeFile;

QString feedData(const char *name)
{
    return QStringLiteral(MIRTOS_SOURCE_DIR "/tests/data/gtfs-jp/") + QString::fromLatin1(name);
}

QStringList linesFrom(const QByteArray &out, const QString &prefix)
{
    QStringList found;
    for (const QString &line : QString::fromUtf8(out).split(u'\n'))
        if (line.startsWith(prefix))
            found << line;
    return found;
}

std::vector<QString> names(const std::vector<FareRow> &rows)
{
    std::vector<QString> n;
    for (const FareRow &r : rows)
        n.push_back(r.StopName);
    return n;
}

// Names that must lose their platform, and the name the board gets.
TEST(GtfsStopName, APlatformDesignationAtTheEndIsLeftOut)
{
    const struct {
        const char16_t *name, *board;
    } cases[] = {
        // rinko's form, full- and half-width digits, one or two of them
        {u"南幸町二丁目１番のりば", u"南幸町二丁目"},
        {u"川崎駅西口57番のりば", u"川崎駅西口"},
        {u"夢見ヶ崎動物公園前２番のりば", u"夢見ヶ崎動物公園前"},
        {u"ロクゴー前１番のりば", u"ロクゴー前"},
        // blanks before it, the other spellings, 第, two platforms, a letter
        {u"佐賀駅バスセンター 1番のりば", u"佐賀駅バスセンター"},
        {u"札幌駅　25番のりば", u"札幌駅"},
        {u"倉吉駅バスターミナル2番乗り場", u"倉吉駅バスターミナル"},
        {u"市役所前２番乗場", u"市役所前"},
        {u"市役所前3番のり場", u"市役所前"},
        {u"室蘭駅前第2乗り場", u"室蘭駅前"},
        {u"東町ターミナル1・2番のりば", u"東町ターミナル"},
        {u"中央町Ａのりば", u"中央町"},
        {u"京都駅前C3のりば", u"京都駅前"},
        {u"草津駅5のりば", u"草津駅"},
        // のりば before the number or letter
        {u"東京駅八重洲口のりば3", u"東京駅八重洲口"},
        {u"京都駅前のりばＡ２", u"京都駅前"},
        {u"室蘭駅前 乗り場1番", u"室蘭駅前"},
        // in brackets
        {u"中央町(A)", u"中央町"},
        {u"中央町（Ａ）", u"中央町"},
        {u"中央町 (1)", u"中央町"},
        {u"中央町［２］", u"中央町"},
        {u"中央町【12番】", u"中央町"},
        {u"東町ターミナル（3番のりば）", u"東町ターミナル"},
        {u"東町ターミナル(のりば5)", u"東町ターミナル"},
        {u"Central Station 1番のりば", u"Central Station"},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(hy3::gtfsNameWithoutPlatform(name), QString::fromUtf16(c.board)) << name.toStdString();
    }
}

// Names that stay as they are: no platform designation, or nothing clear
// would be left without it.
TEST(GtfsStopName, ANameWithoutAClearPlatformStaysAsItIs)
{
    const char16_t *const cases[] = {
        // numbers that belong to the name
        u"絵鞆2丁目",
        u"南幸町二丁目",
        u"一番町",
        u"中央1番街",
        u"五番館前",
        u"空港第2ターミナル",
        u"国道246号",
        u"中央町1番",
        u"中央町12",
        u"中央駅3番線",
        u"北3条西4丁目",
        // のりば without a number or letter
        u"高速バスのりば",
        u"駅前のりば",
        u"のりば",
        // brackets that hold no platform
        u"中央町(北)",
        u"中央町（降車専用）",
        u"中央町(臨時)",
        u"市民会館(旧)",
        // a number glued to the one before it, a letter glued to a word
        u"国道2461番のりば",
        u"KYOTOのりば",
        // nothing, or nothing clear, would be left
        u"１番のりば",
        u"第2のりば",
        u"（１）",
        u"A1番のりば",
        u"Aのりば2",
        u"駅前・1番のりば",
        u"京都駅バスのりば1",
        u"中央町 A",
        u"",
    };
    for (const char16_t *c : cases) {
        const QString name = QString::fromUtf16(c);
        EXPECT_EQ(hy3::gtfsNameWithoutPlatform(name), name) << name.toStdString();
    }
}

// A feed of one route whose stops tell their station in every way the
// importer knows: the parent's name (through translations.txt as well), a
// parent that is no station, one that is missing, one without a name,
// parents in a circle, and stops without a parent.
class StationFeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("feed")));
        const std::vector<std::pair<const char *, QByteArray>> files = {
            {"routes.txt", "route_id,route_short_name,route_long_name\r\nR,7,試験線\r\n"},
            {"trips.txt", "route_id,service_id,trip_id\r\nR,S,T\r\n"},
            {"stops.txt", "stop_id,stop_name,location_type,parent_station,zone_id\r\n"
                          "ST,中央駅,1,,\r\n"
                          "ST-1,中央駅１番のりば,0,ST,\r\n"
                          "ST-2,中央駅２番のりば,0,ST,\r\n"
                          "P,市役所前,0,,\r\n"
                          "Q,公園前(A),0,,\r\n"
                          "L,港のりば3,0,GONE,\r\n"
                          "X,県庁前,,,\r\n"
                          "X1,県庁前（北）,0,X,\r\n"
                          "C1,団地中央1番のりば,0,C2,\r\n"
                          "C2,団地中央2番のりば,0,C1,\r\n"
                          "E,,1,,\r\n"
                          "E1,駅前広場1番のりば,0,E,\r\n"},
            {"translations.txt", "table_name,field_name,language,translation,record_id,field_value\r\n"
                                 "stops,stop_name,ja,中央駅前,ST,\r\n"
                                 "stops,stop_name,ja-Hrkt,ちゅうおうえきまえ,ST,\r\n"},
            {"fare_attributes.txt", "fare_id,price,currency_type,payment_method,transfers\r\nF,210,JPY,0,0\r\n"},
            {"fare_rules.txt", "fare_id,route_id,origin_id,destination_id,contains_id\r\nF,R,,,\r\n"},
        };
        QByteArray times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\r\n";
        int k = 0;
        for (const char *stop : {"ST-1", "P", "Q", "L", "X1", "C1", "E1", "ST-2"}) {
            const QByteArray time = "7:" + QByteArray::number(k).rightJustified(2, '0') + ":00";
            times += "T," + time + ',' + time + ',' + stop + ',' + QByteArray::number(++k) + "\r\n";
        }
        for (const auto &[name, data] : files)
            ASSERT_TRUE(writeFile(feed(name), data));
        ASSERT_TRUE(writeFile(feed("stop_times.txt"), times));
    }
    QString feed(const char *file = nullptr) const
    {
        const QString f = dir.filePath(QStringLiteral("feed"));
        return file ? QDir(f).filePath(QString::fromLatin1(file)) : f;
    }
    QString out() const { return dir.filePath(QStringLiteral("out")); }
    ToolRun import(const QStringList &more = {}) const
    {
        return hy3(QStringList{QStringLiteral("gtfs-import"), feed(), QStringLiteral("--route"), QStringLiteral("R"),
                               QStringLiteral("-o"), out()} +
                   more);
    }
    QTemporaryDir dir;
};

TEST_F(StationFeed, TheBoardShowsTheStationAndTheReportListsEveryShortenedName)
{
    const ToolRun r = import();
    ASSERT_EQ(r.code, hy3::kGtfsWarnings) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const std::vector<QString> expected{
        QStringLiteral("中央駅前"), QStringLiteral("市役所前"), QStringLiteral("公園前"),   QStringLiteral("港"),
        QStringLiteral("県庁前"),   QStringLiteral("団地中央"), QStringLiteral("駅前広場"), QStringLiteral("中央駅前")};
    EXPECT_EQ(names(parseFareFile(readFile(QDir(out()).filePath(QStringLiteral("7.hy3")))).rows), expected);
    EXPECT_EQ(linesFrom(r.out, QStringLiteral("警告:")),
              QStringList{QStringLiteral("警告: 停留所 4 [L] の親の駅 GONE が stops.txt にないので、停留所自身の名前を"
                                         "使います")});
    EXPECT_EQ(
        linesFrom(r.out, QStringLiteral("注: 停留所名")),
        QStringList({QStringLiteral("注: 停留所名 7 個を、親の駅の名前か、のりばを除いた名前にしました"
                                    "（--keep-platform を付けるとそのまま書きます）"),
                     QStringLiteral("注: 停留所名: 1 [ST-1]「中央駅１番のりば」→「中央駅前」（親の駅 ST の名前）"),
                     QStringLiteral("注: 停留所名: 3 [Q]「公園前(A)」→「公園前」（のりばを除きました）"),
                     QStringLiteral("注: 停留所名: 4 [L]「港のりば3」→「港」（のりばを除きました）"),
                     QStringLiteral("注: 停留所名: 5 [X1]「県庁前（北）」→「県庁前」（親の駅 X の名前）"),
                     QStringLiteral("注: 停留所名: 6 [C1]「団地中央1番のりば」→「団地中央」（のりばを除きました）"),
                     QStringLiteral("注: 停留所名: 7 [E1]「駅前広場1番のりば」→「駅前広場」（のりばを除きました）"),
                     QStringLiteral("注: 停留所名: 8 [ST-2]「中央駅２番のりば」→「中央駅前」（親の駅 ST の名前）")}));
    EXPECT_EQ(readFile(QDir(out()).filePath(QStringLiteral("report.txt"))), r.out);
    // The announcements and the times file name the stops as the board does.
    const QByteArray tape = readFile(QDir(out()).filePath(QStringLiteral("7tp.csv")));
    EXPECT_TRUE(tape.startsWith(toCp932(QStringLiteral("ご乗車ありがとうございます。このバスは、中央駅前行きです。"))))
        << tape.toStdString();
    EXPECT_TRUE(readFile(QDir(out()).filePath(QStringLiteral("7times.csv"))).contains("\n8,420,420,中央駅前,"));

    // Each stop's own name with --keep-platform; a parent is not looked at.
    const ToolRun kept = import({QStringLiteral("--keep-platform")});
    ASSERT_EQ(kept.code, hy3::kGtfsClean) << kept.out.toStdString() << kept.err.toStdString();
    EXPECT_TRUE(linesFrom(kept.out, QStringLiteral("注: 停留所名")).isEmpty());
    const std::vector<QString> own{QStringLiteral("中央駅１番のりば"),  QStringLiteral("市役所前"),
                                   QStringLiteral("公園前(A)"),         QStringLiteral("港のりば3"),
                                   QStringLiteral("県庁前（北）"),      QStringLiteral("団地中央1番のりば"),
                                   QStringLiteral("駅前広場1番のりば"), QStringLiteral("中央駅２番のりば")};
    EXPECT_EQ(names(parseFareFile(readFile(QDir(out()).filePath(QStringLiteral("7.hy3")))).rows), own);
}

TEST_F(StationFeed, EveryStopsNameIsListedInFileOrder)
{
    std::vector<hy3::GtfsStopName> listed;
    QByteArray err;
    ASSERT_EQ(hy3::gtfsStopNames(feed(), false, listed, err), hy3::kGtfsClean) << err.toStdString();
    QStringList lines;
    for (const hy3::GtfsStopName &s : listed)
        lines << s.id + u' ' + s.name + u' ' + s.boardName;
    EXPECT_EQ(
        lines,
        QStringList({QStringLiteral("ST 中央駅前 中央駅前"), QStringLiteral("ST-1 中央駅１番のりば 中央駅前"),
                     QStringLiteral("ST-2 中央駅２番のりば 中央駅前"), QStringLiteral("P 市役所前 市役所前"),
                     QStringLiteral("Q 公園前(A) 公園前"), QStringLiteral("L 港のりば3 港"),
                     QStringLiteral("X 県庁前 県庁前"), QStringLiteral("X1 県庁前（北） 県庁前"),
                     QStringLiteral("C1 団地中央1番のりば 団地中央"), QStringLiteral("C2 団地中央2番のりば 団地中央"),
                     QStringLiteral("E  "), QStringLiteral("E1 駅前広場1番のりば 駅前広場")}));
    listed.clear();
    ASSERT_EQ(hy3::gtfsStopNames(feed(), true, listed, err), hy3::kGtfsClean);
    for (const hy3::GtfsStopName &s : listed)
        EXPECT_EQ(s.boardName, s.name) << s.id.toStdString();
    err.clear();
    EXPECT_EQ(hy3::gtfsStopNames(dir.filePath(QStringLiteral("none")), false, listed, err), hy3::kGtfsNotWritten);
    EXPECT_EQ(
        QString::fromUtf8(err),
        QStringLiteral("hy3: %1 というフォルダもファイルもありません\n").arg(dir.filePath(QStringLiteral("none"))));
}

// The two real feeds. A stop with a parent station is the answer key for
// the names without one: its own name without the platform must be its
// station's name. The names were tuned on rinko; donanbus was held out.
// Names whose spoken reading is a guess are listed for the data author: a
// kanji read by its own reading, a place read several ways. A name the feed
// reads (ja-Hrkt) is not, nor one MeCab knows for sure.
TEST(GtfsStopName, TheReportListsTheNamesWhoseReadingIsAGuess)
{
    QTemporaryDir dir;
    const QString feed = dir.filePath(QStringLiteral("feed"));
    ASSERT_TRUE(QDir().mkpath(feed));
    const std::vector<std::pair<const char *, QByteArray>> files = {
        {"routes.txt", "route_id,route_short_name,route_long_name\r\nR,7,試験線\r\n"},
        {"trips.txt", "route_id,service_id,trip_id\r\nR,S,T\r\n"},
        {"stops.txt", "stop_id,stop_name\r\nA,諫早駅前\r\nB,南幸町\r\nC,八幡\r\nD,市役所前\r\n"},
        {"stop_times.txt", "trip_id,arrival_time,departure_time,stop_id,stop_sequence\r\n"
                           "T,7:00:00,7:00:00,A,1\r\nT,7:05:00,7:05:00,B,2\r\nT,7:10:00,7:10:00,C,3\r\n"
                           "T,7:15:00,7:15:00,D,4\r\n"},
        {"translations.txt", "table_name,field_name,language,translation,record_id,field_value\r\n"
                             "stops,stop_name,ja-Hrkt,やわた,C,\r\n"},
        {"fare_attributes.txt", "fare_id,price,currency_type,payment_method,transfers\r\nF,210,JPY,0,0\r\n"},
        {"fare_rules.txt", "fare_id,route_id,origin_id,destination_id,contains_id\r\nF,R,,,\r\n"},
    };
    for (const auto &[name, data] : files)
        ASSERT_TRUE(writeFile(QDir(feed).filePath(QString::fromLatin1(name)), data));
    const ToolRun r = hy3({QStringLiteral("gtfs-import"), feed, QStringLiteral("--route"), QStringLiteral("R"),
                           QStringLiteral("-o"), dir.filePath(QStringLiteral("out"))});
    ASSERT_EQ(r.code, hy3::kGtfsClean) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(linesFrom(r.out, QStringLiteral("注: 読み")),
              QStringList({QStringLiteral("注: 読みを確かめてください: 諫早駅前（イサハヤエキマエ？ 諫 を字の読みで）"),
                           QStringLiteral("注: 読みを確かめてください: 南幸町（ナンコーチョー？ 辞書の読み "
                                          "南幸（ナンコー・ミナミサイワイ））")}));
}

TEST(GtfsStopName, TheRealFeedsNameEveryStopAfterItsStation)
{
    const struct {
        const char *feed;
        int stops, withParent, shortened;
    } feeds[] = {
        {"rinko", 48, 8, 46},      // 8 platforms of two stations, 38 stops named with their platform
        {"donanbus", 706, 466, 0}, // every pole already has its stop's name
    };
    for (const auto &f : feeds) {
        std::vector<hy3::GtfsStopName> listed;
        QByteArray err;
        ASSERT_EQ(hy3::gtfsStopNames(feedData(f.feed), false, listed, err), hy3::kGtfsClean) << err.toStdString();
        EXPECT_EQ(static_cast<int>(listed.size()), f.stops) << f.feed;
        const CsvResult csv = parseCsv(readFile(feedData(f.feed) + QStringLiteral("/stops.txt")));
        const QList<QByteArray> header = csv.records.front().fields;
        const qsizetype id = header.indexOf("stop_id"), name = header.indexOf("stop_name"),
                        parent = header.indexOf("parent_station");
        QHash<QString, QString> nameOf, parentOf;
        for (std::size_t r = 1; r < csv.records.size(); ++r) {
            const QList<QByteArray> &fields = csv.records[r].fields;
            nameOf.insert(QString::fromUtf8(fields[id]), QString::fromUtf8(fields[name]));
            parentOf.insert(QString::fromUtf8(fields[id]), QString::fromUtf8(fields[parent]));
        }
        int withParent = 0, shortened = 0;
        for (const hy3::GtfsStopName &s : listed) {
            const QString station = parentOf.value(s.id);
            if (!station.isEmpty()) {
                ++withParent;
                EXPECT_EQ(s.boardName, nameOf.value(station)) << s.id.toStdString();
                EXPECT_EQ(hy3::gtfsNameWithoutPlatform(s.name), nameOf.value(station)) << s.id.toStdString();
            } else {
                EXPECT_EQ(s.boardName, hy3::gtfsNameWithoutPlatform(s.name)) << s.id.toStdString();
            }
            if (s.boardName != s.name)
                ++shortened;
            EXPECT_FALSE(s.boardName.isEmpty()) << s.id.toStdString();
        }
        EXPECT_EQ(withParent, f.withParent) << f.feed;
        EXPECT_EQ(shortened, f.shortened) << f.feed;
    }
    // rinko's stops without a parent, read by hand: each is 「<stop>N番のりば」.
    std::vector<hy3::GtfsStopName> listed;
    QByteArray err;
    ASSERT_EQ(hy3::gtfsStopNames(feedData("rinko"), false, listed, err), hy3::kGtfsClean);
    int read = 0;
    for (const hy3::GtfsStopName &s : listed) {
        if (!s.id.contains(u'-') || s.id.startsWith(QStringLiteral("1510")) || s.id.startsWith(QStringLiteral("2000")))
            continue;
        ++read;
        EXPECT_TRUE(s.name == s.boardName + s.name.right(5) && s.name.endsWith(QStringLiteral("番のりば")))
            << s.name.toStdString() << " -> " << s.boardName.toStdString();
    }
    EXPECT_EQ(read, 38);
}

// --- route keys ---

class KeyedFeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("feed")));
        QByteArray routes = "route_id,route_short_name,route_long_name\n", trips = "route_id,service_id,trip_id\n",
                   times = "trip_id,departure_time,stop_id,stop_sequence\n";
        for (const auto &[id, shortName] : std::vector<std::pair<QByteArray, QByteArray>>{{"A", "57"},
                                                                                          {"B", "川57"},
                                                                                          {"C", "５８"},
                                                                                          {"D", ""},
                                                                                          {"E", "57-2"},
                                                                                          {"F", "1"},
                                                                                          {"G", "123456"},
                                                                                          {"H", "系統0"}}) {
            routes += id + ',' + shortName + ",線" + id + '\n';
            trips += id + ",S," + id + "1\n";
            times += id + "1,7:00:00,a,1\n" + id + "1,7:10:00,b,2\n";
        }
        ASSERT_TRUE(writeFile(file("routes.txt"), routes));
        ASSERT_TRUE(writeFile(file("trips.txt"), trips));
        ASSERT_TRUE(writeFile(file("stop_times.txt"), times));
        ASSERT_TRUE(writeFile(file("stops.txt"), "stop_id,stop_name\na,駅前\nb,市役所前\n"));
    }
    QString file(const char *name) const
    {
        return QDir(dir.filePath(QStringLiteral("feed"))).filePath(QString::fromLatin1(name));
    }
    QTemporaryDir dir;
};

TEST_F(KeyedFeed, EveryRouteHasAKeyOfItsOwn)
{
    const ToolRun list = hy3({QStringLiteral("gtfs-list"), dir.filePath(QStringLiteral("feed"))});
    ASSERT_EQ(list.code, hy3::kGtfsClean) << list.err.toStdString();
    QStringList routes;
    for (const QString &line : QString::fromUtf8(list.out).split(u'\n'))
        if (line.startsWith(QStringLiteral("路線 ")))
            routes << line;
    // The number in the short name, unless an earlier route has it; the
    // others the lowest keys no route has, in the order of routes.txt.
    EXPECT_EQ(routes, QStringList({QStringLiteral("路線 A 57 線A（系統 57）: 運行パターン 1 個"),
                                   QStringLiteral("路線 B 川57 線B（系統 2）: 運行パターン 1 個"),
                                   QStringLiteral("路線 C ５８ 線C（系統 58）: 運行パターン 1 個"),
                                   QStringLiteral("路線 D 線D（系統 3）: 運行パターン 1 個"),
                                   QStringLiteral("路線 E 57-2 線E（系統 4）: 運行パターン 1 個"),
                                   QStringLiteral("路線 F 1 線F（系統 1）: 運行パターン 1 個"),
                                   QStringLiteral("路線 G 123456 線G（系統 5）: 運行パターン 1 個"),
                                   QStringLiteral("路線 H 系統0 線H（系統 0）: 運行パターン 1 個")}));

    // gtfs-import takes the key the listing shows: two routes, two files.
    const QString out = dir.filePath(QStringLiteral("out"));
    for (const char *route : {"A", "B", "G"}) {
        const ToolRun r = hy3({QStringLiteral("gtfs-import"), dir.filePath(QStringLiteral("feed")),
                               QStringLiteral("--route"), QString::fromLatin1(route), QStringLiteral("-o"), out});
        EXPECT_EQ(r.code, hy3::kGtfsWarnings) << route << r.err.toStdString(); // no fare rules
    }
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.hy3")}, QDir::Files, QDir::Name),
              QStringList({QStringLiteral("2.hy3"), QStringLiteral("5.hy3"), QStringLiteral("57.hy3")}));
    EXPECT_EQ(readFile(QDir(out).filePath(QStringLiteral("imports.txt"))),
              "key,route_id,route\n2,B,川57 線B\n5,G,123456 線G\n57,A,57 線A\n");
}

// --- another route's files ---

class TwoRoutesOneFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString out(const char *file = nullptr) const
    {
        const QString o = dir.filePath(QStringLiteral("out"));
        return file ? QDir(o).filePath(QString::fromLatin1(file)) : o;
    }
    ToolRun import(const char *route, const QStringList &more = {}) const
    {
        return hy3(QStringList{QStringLiteral("gtfs-import"), feedData("rinko"), QStringLiteral("--route"),
                               QString::fromLatin1(route), QStringLiteral("-o"), out()} +
                   more);
    }
    QHash<QString, QByteArray> files() const
    {
        QHash<QString, QByteArray> all;
        for (const QString &name : QDir(out()).entryList(QDir::Files | QDir::Hidden))
            all.insert(name, readFile(QDir(out()).filePath(name)));
        return all;
    }
    QTemporaryDir dir;
};

TEST_F(TwoRoutesOneFolder, AnotherRoutesFilesAreReplacedOnlyWithForce)
{
    ASSERT_EQ(import("21000-0").code, hy3::kGtfsClean);
    const QHash<QString, QByteArray> before = files();
    EXPECT_EQ(before.value(QStringLiteral("imports.txt")), "key,route_id,route\n57,21000-0,川57 末吉橋矢向循環\n");

    // Route 川56 under 川57's key.
    const QStringList key57{QStringLiteral("--key"), QStringLiteral("57")};
    const ToolRun refused = import("25000-1", key57);
    EXPECT_EQ(refused.code, hy3::kGtfsWouldOverwrite);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(QString::fromUtf8(refused.err),
              QStringLiteral("hy3: %1 は路線 21000-0（川57 末吉橋矢向循環）を取り込んだファイルです。上書きするには "
                             "--force を、別の系統番号で書くには --key を付けてください。何も書いていません\n")
                  .arg(out("57.hy3")));
    EXPECT_EQ(files(), before);

    // Its own key: both routes side by side. (Route 25000-1 lacks fares:
    // the feed's quirk, warned of.)
    ASSERT_EQ(import("25000-1").code, hy3::kGtfsWarnings);
    EXPECT_TRUE(QFileInfo::exists(out("56.hy3")));
    EXPECT_EQ(readFile(out("57.hy3")), before.value(QStringLiteral("57.hy3")));
    EXPECT_EQ(readFile(out("imports.txt")),
              "key,route_id,route\n56,25000-1,川56 矢向末吉橋循環\n57,21000-0,川57 末吉橋矢向循環\n");

    // --force replaces them, and says so.
    const ToolRun forced = import("25000-1", key57 + QStringList{QStringLiteral("--force")});
    ASSERT_EQ(forced.code, hy3::kGtfsWarnings) << forced.err.toStdString();
    EXPECT_EQ(
        linesFrom(forced.out, QStringLiteral("注: --force")),
        QStringList{QStringLiteral("注: --force: %1 は路線 21000-0（川57 末吉橋矢向循環）を取り込んだファイルです。"
                                   "系統 57 のファイルを上書きします")
                        .arg(out("57.hy3"))});
    EXPECT_NE(readFile(out("57.hy3")), before.value(QStringLiteral("57.hy3")));
    EXPECT_EQ(readFile(out("imports.txt")),
              "key,route_id,route\n56,25000-1,川56 矢向末吉橋循環\n57,25000-1,川56 矢向末吉橋循環\n");
    // Now 57 is 川56's: 川57 is refused in turn.
    EXPECT_EQ(import("21000-0").code, hy3::kGtfsWouldOverwrite);
}

TEST_F(TwoRoutesOneFolder, FilesNoImportRecordedAreNotReplaced)
{
    // A fare file built by hand, then a times file alone: neither is in
    // imports.txt.
    ASSERT_TRUE(QDir().mkpath(out()));
    ASSERT_EQ(hy3({QStringLiteral("build"), QStringLiteral(MIRTOS_SOURCE_DIR "/samples/route1.csv"),
                   QStringLiteral("-o"), out("57.hy3")})
                  .code,
              hy3::kOk);
    for (const char *file : {"57.hy3", "57times.csv"}) {
        if (QByteArrayView(file) == "57times.csv") {
            ASSERT_TRUE(QFile::remove(out("57.hy3")));
            ASSERT_TRUE(writeFile(out("57times.csv"), "# trip X\n"));
        }
        const ToolRun refused = import("21000-0");
        EXPECT_EQ(refused.code, hy3::kGtfsWouldOverwrite) << file;
        EXPECT_EQ(QString::fromUtf8(refused.err),
                  QStringLiteral("hy3: %1 がありますが、imports.txt にはそれを書いた取り込みの記録がありません。"
                                 "上書きするには --force を、別の系統番号で書くには --key を付けてください。"
                                 "何も書いていません\n")
                      .arg(out(file)))
            << file;
        EXPECT_FALSE(QFileInfo::exists(out("imports.txt"))) << file;
    }
    const ToolRun forced = import("21000-0", {QStringLiteral("--force")});
    EXPECT_EQ(forced.code, hy3::kGtfsClean) << forced.err.toStdString();
    EXPECT_EQ(readFile(out("imports.txt")), "key,route_id,route\n57,21000-0,川57 末吉橋矢向循環\n");
    EXPECT_EQ(import("21000-0").code, hy3::kGtfsClean); // its own files now
}

TEST_F(TwoRoutesOneFolder, ARecordThatCannotBeReadStopsTheImport)
{
    ASSERT_TRUE(QDir().mkpath(out("imports.txt")));
    ToolRun r = import("21000-0");
    EXPECT_EQ(r.code, hy3::kGtfsNotWritten);
    EXPECT_EQ(QString::fromUtf8(r.err),
              QStringLiteral("hy3: %1 は通常のファイルではありません。何も書いていません\n").arg(out("imports.txt")));
    ASSERT_TRUE(QDir(out("imports.txt")).removeRecursively());
    ASSERT_TRUE(writeFile(out("imports.txt"), QByteArray((1 << 20) + 1, '\n')));
    r = import("21000-0");
    EXPECT_EQ(r.code, hy3::kGtfsNotWritten);
    EXPECT_EQ(QString::fromUtf8(r.err),
              QStringLiteral("hy3: %1 は 1 MB より大きく、hy3 gtfs-import が書いた記録ではない"
                             "ようです。何も書いていません\n")
                  .arg(out("imports.txt")));
    EXPECT_EQ(QDir(out()).entryList(QDir::Files), QStringList{QStringLiteral("imports.txt")});
}

TEST(GtfsImports, TheRecordKeepsWhatItCanUse)
{
    const struct {
        QByteArray file, rewritten;
    } cases[] = {
        {"", "key,route_id,route\n"},
        {"key,route_id,route\n57,21000-0,川57 末吉橋矢向循環\n",
         "key,route_id,route\n57,21000-0,川57 末吉橋矢向循環\n"},
        // sorted by key; a later line for a key wins; a BOM and CRLF are read
        {"\xEF\xBB\xBFkey,route_id,route\r\n9,b,B\r\n3,a,A\r\n9,c,C\r\n", "key,route_id,route\n3,a,A\n9,c,C\n"},
        // lines that are not a key, a route and a name are left out
        {"57,x\n-1,a,A\n123456,a,A\nfive,a,A\n1,a,A,more\n2,\"r,1\",\"B \"\"x\"\"\"\n",
         "key,route_id,route\n2,\"r,1\",\"B \"\"x\"\"\"\n"},
        {"\"open,1,2\n", "key,route_id,route\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(hy3::gtfsRewriteImports(c.file), c.rewritten) << c.file.toStdString();
        EXPECT_EQ(hy3::gtfsRewriteImports(c.rewritten), c.rewritten) << c.file.toStdString();
    }
}

} // namespace
} // namespace mirtos

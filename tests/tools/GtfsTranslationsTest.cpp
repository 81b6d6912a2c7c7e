// The names file gtfs-import writes beside the fare file: the feed's
// translations in both forms, names joined from translated parts, English
// made from the reading where the feed has none, and the other routes'
// stops kept.
#include "Gtfs.h"
#include "Hy3Run.h"

#include "../TestFiles.h"

#include "farefile/StopNames.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using test::hy3;
using test::readFile;
using test::ToolRun;
using test::writeFile;

QStringList notesOn(const QByteArray &out, const QString &prefix)
{
    QStringList found;
    for (const QString &line : QString::fromUtf8(out).split(u'\n'))
        if (line.startsWith(prefix))
            found << line;
    return found;
}

// One route through `stops` (id, name), with `translations` as translations.txt.
class TranslatedFeed : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("feed"))); }
    void write(const std::vector<std::pair<QByteArray, QByteArray>> &stops, const QByteArray &translations)
    {
        QByteArray stopsTxt = "stop_id,stop_name\r\n",
                   times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\r\n";
        int k = 0;
        for (const auto &[id, name] : stops) {
            stopsTxt += id + ',' + name + "\r\n";
            const QByteArray time = "7:" + QByteArray::number(k).rightJustified(2, '0') + ":00";
            times += "T," + time + ',' + time + ',' + id + ',' + QByteArray::number(++k) + "\r\n";
        }
        const std::vector<std::pair<const char *, QByteArray>> files = {
            {"routes.txt", "route_id,route_short_name,route_long_name\r\nR,7,試験線\r\n"},
            {"trips.txt", "route_id,service_id,trip_id\r\nR,S,T\r\n"},
            {"stops.txt", stopsTxt},
            {"stop_times.txt", times},
            {"fare_attributes.txt", "fare_id,price,currency_type,payment_method,transfers\r\nF,210,JPY,0,0\r\n"},
            {"fare_rules.txt", "fare_id,route_id,origin_id,destination_id,contains_id\r\nF,R,,,\r\n"},
        };
        for (const auto &[name, data] : files)
            ASSERT_TRUE(writeFile(QDir(feed()).filePath(QString::fromLatin1(name)), data));
        const QString translated = QDir(feed()).filePath(QStringLiteral("translations.txt"));
        if (translations.isEmpty()) {
            QFile::remove(translated);
        } else {
            ASSERT_TRUE(writeFile(translated, translations));
        }
    }
    QString feed() const { return dir.filePath(QStringLiteral("feed")); }
    QString out() const { return dir.filePath(QStringLiteral("out")); }
    QString namesPath() const { return QDir(out()).filePath(QStringLiteral("names.csv")); }
    ToolRun import(const QStringList &more = {}) const
    {
        return hy3(QStringList{QStringLiteral("gtfs-import"), feed(), QStringLiteral("--route"), QStringLiteral("R"),
                               QStringLiteral("-o"), out()} +
                   more);
    }
    QTemporaryDir dir;
};

TEST_F(TranslatedFeed, TheNamesFileHoldsWhatTheFeedTranslatesAndEnglishFromTheReading)
{
    const struct {
        const char *what;
        std::vector<std::pair<QByteArray, QByteArray>> stops;
        QByteArray translations;
        bool keepPlatform;
        QByteArray names;      // names.csv after the header
        QStringList madeNotes; // the report's 注: 英語名 lines
    } cases[] = {
        {"the first edition's form; zh-TW is zh-Hant; a stop without anything",
         {{"A", "矢向"}, {"B", "末吉橋"}, {"C", "川崎駅西口"}},
         "trans_id,lang,translation\r\n矢向,en,Yako\r\n矢向,zh-Hans,矢向\r\n矢向,zh-TW,矢向站\r\n矢向,ko,야코\r\n"
         "末吉橋,en,SueyoshiBashi\r\n末吉橋,fr,Pont\r\n",
         false,
         "矢向,Yako,矢向,矢向站,야코\n末吉橋,SueyoshiBashi,,,\n川崎駅西口,,,,\n",
         {QStringLiteral("注: 英語名もよみもない停留所 1 個: 3 川崎駅西口 [C]")}},
        {"the later form, by record and by text; other tables left alone",
         {{"A", "東京駅"}, {"B", "新橋"}},
         "table_name,field_name,language,translation,record_id,record_sub_id,field_value\r\n"
         "stops,stop_name,en,Tokyo Sta.,A,,\r\n"
         "stops,stop_name,ko,도쿄역,,,東京駅\r\n"
         "stops,stop_name,zh-Hant,新橋,B,,\r\n"
         "stops,stop_name,ja-Hrkt,しんばし,B,,\r\n"
         "agency,agency_name,en,Shinbashi Bus,,,新橋\r\n",
         false,
         "東京駅,Tokyo Sta.,,,도쿄역\n新橋,Shinbashi,,新橋,\n",
         {QStringLiteral("注: 英語名 1 個をよみから作りました（names.csv の en の欄で直せます）"),
          QStringLiteral("注: 英語名をよみから作りました: 2 新橋 [B] →「Shinbashi」（よみ シンバシ）")}},
        {"names joined from translated parts and digits, where the parts cover them",
         {{"A", "川崎駅西口59番のりば"}, {"B", "市民会館東口"}, {"C", "市民会館"}},
         "trans_id,lang,translation\r\n川崎駅西口,en,Kawasaki Station West Gate\r\n番のりば,en,th Pole\r\n"
         "川崎駅西口,ko,가와사키역 서쪽 출구\r\n番のりば,ko,번 승강장\r\n川崎駅西口,zh-Hans,川崎站西口\r\n"
         "市民会館,en,Civic Hall\r\n東口,en,East Exit\r\n",
         true,
         "川崎駅西口59番のりば,Kawasaki Station West Gate 59th Pole,,,가와사키역 서쪽 출구 59번 승강장\n"
         "市民会館東口,Civic Hall East Exit,,,\n市民会館,Civic Hall,,,\n",
         {}},
        {"no English: the sign guideline's form from the reading, each listed",
         {{"A", "絵鞆2丁目"}, {"B", "市役所前"}, {"C", "東京駅"}, {"D", "絵鞆2丁目"}},
         "trans_id,lang,translation\r\n絵鞆2丁目,ja-Hrkt,えともにちょうめ\r\n市役所前,ja-Hrkt,しやくしょまえ\r\n"
         "東京駅,ja-Hrkt,トウキョウエキ\r\n",
         false,
         "絵鞆2丁目,Etomo 2-chome,,,\n市役所前,Shiyakusho-mae,,,\n東京駅,Tokyo Station,,,\n",
         {QStringLiteral("注: 英語名 3 個をよみから作りました（names.csv の en の欄で直せます）"),
          QStringLiteral("注: 英語名をよみから作りました: 1 絵鞆2丁目 [A] →「Etomo 2-chome」（よみ エトモニチョウメ）"),
          QStringLiteral("注: 英語名をよみから作りました: 2 市役所前 [B] →「Shiyakusho-mae」（よみ シヤクショマエ）"),
          QStringLiteral("注: 英語名をよみから作りました: 3 東京駅 [C] →「Tokyo Station」（よみ トウキョウエキ）")}},
        {"no translations.txt: the Japanese names alone, a Latin one its own English, no notes",
         {{"A", "東京駅"}, {"B", "NHK"}},
         {},
         false,
         "東京駅,,,,\nNHK,NHK,,,\n",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(out()).removeRecursively();
        write(c.stops, c.translations);
        const ToolRun r = import(c.keepPlatform ? QStringList{QStringLiteral("--keep-platform")} : QStringList{});
        ASSERT_EQ(r.code, hy3::kGtfsClean) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(readFile(namesPath()), "ja,en,zh-Hans,zh-Hant,ko\n" + c.names);
        EXPECT_EQ(notesOn(r.out, QStringLiteral("注: 英語名")), c.madeNotes);
        EXPECT_TRUE(QString::fromUtf8(r.out).contains(
            QStringLiteral("names.csv（停留所 %1 個）").arg(std::count(c.names.begin(), c.names.end(), '\n'))))
            << r.out.toStdString();
    }
}

TEST_F(TranslatedFeed, OtherStopsOfTheFolderStayAndABadFileIsLeftAlone)
{
    write({{"A", "矢向"}, {"B", "末吉橋"}}, "trans_id,lang,translation\r\n矢向,en,Yako\r\n末吉橋,ko,스에요시바시\r\n");
    ASSERT_TRUE(QDir().mkpath(out()));
    ASSERT_TRUE(writeFile(namesPath(), "ja,ko,en\n尻手駅前,,Shitte Station\n矢向,야코,Old\n"));
    const ToolRun r = import();
    ASSERT_EQ(r.code, hy3::kGtfsClean) << r.out.toStdString() << r.err.toStdString();
    // This route's stops replace their lines; the feed's word wins.
    EXPECT_EQ(readFile(namesPath()), "ja,en,zh-Hans,zh-Hant,ko\n"
                                     "尻手駅前,Shitte Station,,,\n"
                                     "矢向,Yako,,,\n"
                                     "末吉橋,,,,스에요시바시\n");

    const QByteArray bad = "ja,fr\n矢向,Yako\n";
    ASSERT_TRUE(writeFile(namesPath(), bad));
    const ToolRun refused = import();
    EXPECT_EQ(refused.code, hy3::kGtfsWarnings);
    EXPECT_EQ(notesOn(refused.out, QStringLiteral("警告:")),
              QStringList{QStringLiteral("警告: %1 を読めないので、書き換えずに残します（1行目: 見出し「fr」は言語の"
                                         "名前ではありません（ja,en,zh-Hans,zh-Hant,ko のどれかです））")
                              .arg(QDir::toNativeSeparators(namesPath()))});
    EXPECT_EQ(readFile(namesPath()), bad);
    EXPECT_FALSE(QString::fromUtf8(refused.out).contains(QStringLiteral("names.csv（")));
}

// The bundled feeds: rinko's English and its parts, and an English name for
// every stop of donanbus, which gives readings and no English.
TEST(GtfsTranslations, TheRealFeedsGiveEveryStopItsEnglish)
{
    const QString data = QStringLiteral(MIRTOS_SOURCE_DIR "/tests/data/gtfs-jp/");
    QByteArray err;
    std::vector<hy3::GtfsStopName> rinko;
    ASSERT_EQ(hy3::gtfsStopNames(data + QStringLiteral("rinko"), true, rinko, err), hy3::kGtfsClean);
    QHash<QString, QString> english;
    for (const hy3::GtfsStopName &s : rinko)
        english.insert(s.boardName, s.languages[languageIndex(Language::En)]);
    EXPECT_EQ(english.value(QStringLiteral("川崎駅西口")), QStringLiteral("Kawasaki Station West Gate"));
    EXPECT_EQ(english.value(QStringLiteral("川崎駅西口59番のりば")),
              QStringLiteral("Kawasaki Station West Gate 59th Pole"));
    // The parts as the feed translates them, its ordinal too.
    EXPECT_EQ(english.value(QStringLiteral("末吉橋１番のりば")), QStringLiteral("SueyoshiBashi 1th Pole"));

    std::vector<hy3::GtfsStopName> donan;
    ASSERT_EQ(hy3::gtfsStopNames(data + QStringLiteral("donanbus"), false, donan, err), hy3::kGtfsClean);
    ASSERT_EQ(donan.size(), 706u);
    for (const hy3::GtfsStopName &s : donan) {
        EXPECT_TRUE(s.englishMade) << s.id.toStdString();
        const QString &en = s.languages[languageIndex(Language::En)];
        EXPECT_FALSE(en.isEmpty()) << s.id.toStdString();
        for (const QChar c : en)
            EXPECT_TRUE(c.unicode() < 0x80) << s.id.toStdString() << " " << en.toStdString();
        for (const Language chineseOrKorean : {Language::ZhHans, Language::ZhHant, Language::Ko})
            EXPECT_TRUE(s.languages[languageIndex(chineseOrKorean)].isEmpty()) << s.id.toStdString();
    }
}

} // namespace
} // namespace mirtos

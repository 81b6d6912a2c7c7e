#include "sound/PlaceNames.h"
#include "sound/SpeechReading.h"

#include "../TestSupport.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

const QString kPlaces = QStringLiteral(MIRTOS_SOURCE_DIR "/assets/places/places.txt");

// The header of a table: its first line and the 47 prefecture lines.
QByteArray header()
{
    QByteArray out = "mirtos-places 2\n";
    for (int code = 1; code <= PlaceNames::kPrefectures; ++code)
        out += QByteArray("P") + QByteArray::number(code).rightJustified(2, '0') + "\t県" + QByteArray::number(code) +
               "\tケン\t3,1\t0,4\n";
    return out;
}

TEST(PlaceNamesReader, RefusesWhatIsNotATable)
{
    const struct {
        const char *what;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"another file", QByteArray("表記,ヨミ\n")},
        {"too few prefectures", QByteArray("mirtos-places 2\nP01\t北海道\tホッカイドー\t1,1\t1,1\n")},
        {"the table before the towns' readings left it", QByteArray(header()).replace("places 2", "places 1")},
        {"a reading not katakana", header() + "西原\tにしはら\tt\t\n"},
        {"three fields", header() + "西原\tニシハラ\tt\n"},
        {"an unknown kind", header() + "西原\tニシハラ\tx\t\n"},
        {"prefecture 48", header() + "西原\tニシハラ\tt\t48\n"},
        {"a code of one digit", header() + "西原\tニシハラ\tt\t1\n"},
        {"out of order", header() + "西原\tニシハラ\tt\t\n中城\tナカグスク\tt\t\n"},
        {"not UTF-8", header() + "\xff\xfe\tニシハラ\tt\t\n"},
        {"a count that is not a number", QByteArray(header()).replace("3,1", "x,1")},
        {"a town with a reading", header() + "西原\tニシハラ\tt\t47\t1\n"},
        {"a town of more counts than prefectures", header() + "西原\t\tt\t47\t1,2\n"},
        {"a town of fewer counts than prefectures", header() + "西原\t\tt\t13,47\t1\n"},
        {"a town of no towns", header() + "西原\t\tt\t47\t0\n"},
        {"a town in no prefecture", header() + "西原\t\tt\t\t\n"},
        {"a municipality of five fields", header() + "西原\t\tm\t47\t1\n"},
    };
    for (const auto &c : cases) {
        PlaceNames places;
        QString error;
        EXPECT_FALSE(places.load(c.data, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_TRUE(places.isEmpty()) << c.what;
    }
    PlaceNames places;
    ASSERT_TRUE(places.load(header() + "中城\tナカグスク\ts\t47\n西原\tイリバル\tz\t47\n西原\tニシハラ\tt\t\n"));
    EXPECT_EQ(places.candidates(u"西原").size(), 2u);
    EXPECT_TRUE(places.candidates(u"西").empty());
    EXPECT_EQ(places.prefectureCode(u"県47"), 47);
    EXPECT_EQ(places.prefectureCode(u"47"), 47);
    EXPECT_EQ(places.prefectureCode(u"48"), 0);
    EXPECT_EQ(places.suffixReading(u'町', 1), QStringLiteral("チョー")); // 3 of 4 municipalities
    EXPECT_EQ(places.suffixReading(u'村', 1), QStringLiteral("ムラ"));
}

// SKK-JISYO.geo's form in EUC-JP: "かな /表記/表記;注/".
const QByteArray kGeo = ";; a comment /本町/\n"
                        "\xa4\xdb\xa4\xf3\xa4\xc1\xa4\xe7\xa4\xa6 /\xcb\xdc\xc4\xae/\n"  // ほんちょう /本町/
                        "\xa4\xb7\xa4\xf3\xa4\xde\xa4\xc1 /\xbf\xb7\xc4\xae;\xc3\xed/\n" // しんまち /新町;注/
                        ">\xa4\xcb\xa4\xb7\xa4\xcf\xa4\xe9 /\xc0\xbe\xb8\xb6/\n"         // >にしはら /西原/
                        "\xa4\xa4\xa4\xea\xa4\xd0\xa4\xeb /\xc0\xbe\xb8\xb6/\xc2\xe7\xcc\xee/\n" // いりばる /西原/大野/
                        "\xa4\xaa\xa4\xaa\xa4\xce /\xc2\xe7\xcc\xee/\n"                          // おおの /大野/
                        "abc /\xcb\xdc\xc4\xae/\n"                                               // not kana
                        "\x8f\xb0\xa1\xa4\xa2 /\xcb\xdc\xc4\xae/\n" // JIS X 0212 in the kana
                        "\x8e\xb1\xa4\xa2 /\xcb\xdc\xc4\xae/\n"     // half-width kana in it
                        "\xa4\xa2 \xcb\xdc\xc4\xae\n"               // no " /"
                        "\xa4\xa2 /\xa4";                           // cut inside a character

TEST(PlaceNamesReader, GivesTheTownsTheirReadingsFromTheSkkFile)
{
    PlaceNames places;
    ASSERT_TRUE(places.load(header() + "大野\t\tt\t40,44\t2,1\n新町\t\tt\t01\t1\n本町\t\tt\t01,13\t3,2\n"
                                       "西原\t\tt\t47\t1\n西原\tニシハラ\tm\t43"));
    EXPECT_EQ(places.townCount(), 4);
    EXPECT_EQ(places.size(), 1); // the towns wait for their readings
    EXPECT_TRUE(places.candidates(u"本町").empty());
    EXPECT_EQ(places.addTownReadings(kGeo), 6);
    const struct {
        const char16_t *written;
        std::vector<std::pair<const char16_t *, std::uint64_t>> readings; // in the table's order
    } cases[] = {
        // One reading: the towns' prefectures.
        {u"本町", {{u"ホンチョー", 1u | 1u << 12}}},
        {u"新町", {{u"シンマチ", 1u}}},
        // Several: none, the municipality's row kept.
        {u"西原", {{u"イリバル", 0}, {u"ニシハラ", std::uint64_t{1} << 42}, {u"ニシハラ", 0}}},
        {u"大野", {{u"イリバル", 0}, {u"オーノ", 0}}},
    };
    for (const auto &c : cases) {
        const std::vector<PlaceNames::Candidate> found = places.candidates(c.written);
        ASSERT_EQ(found.size(), c.readings.size()) << QString::fromUtf16(c.written).toStdString();
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].reading, QString::fromUtf16(c.readings[i].first));
            EXPECT_EQ(found[i].prefectures, c.readings[i].second) << QString::fromUtf16(c.written).toStdString();
        }
    }
    // The towns of one reading ending in 町, counted as many as the postal data has.
    EXPECT_EQ(places.custom(1).townCho, 3);
    EXPECT_EQ(places.custom(1).townMachi, 1);
    EXPECT_EQ(places.custom(13).townCho, 2);
    EXPECT_EQ(places.suffixReading(u'町', 1), QStringLiteral("チョー"));

    // Again: the readings replace the earlier ones.
    EXPECT_EQ(places.addTownReadings(QByteArrayView("\xa4\xa2 /\xcb\xdc\xc4\xae/\n")), 1); // あ /本町/
    EXPECT_EQ(places.candidates(u"本町").size(), 1u);
    EXPECT_TRUE(places.candidates(u"新町").empty());
    EXPECT_EQ(places.candidates(u"西原").size(), 1u);
    EXPECT_EQ(places.custom(1).townCho + places.custom(1).townMachi, 0);
    EXPECT_EQ(places.addTownReadingsFile(QStringLiteral("/nonexistent/SKK-JISYO.geo")), -1);
}

TEST(PlaceNamesReader, AMissingTownFileIsToldOnceAndTheRestStillReads)
{
    test::RecordingMessages shown;
    ReadingConverter reading;
    ASSERT_TRUE(reading.open()) << "the IPA dictionary is installed";
    for (int i = 0; i < 2; ++i)
        reading.usePlaceNames(kPlaces, QStringLiteral("/nonexistent/SKK-JISYO.geo"));
    ASSERT_EQ(shown.shown.size(), 1u);
    EXPECT_EQ(shown.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(shown.shown[0].text.contains(u"skkdic-extra"));
    reading.setRegion(1);
    EXPECT_EQ(reading.reading(QStringLiteral("新川町")),
              QStringLiteral("シンカワチョー")); // the municipalities' custom
    reading.setRegion(0);
    EXPECT_EQ(reading.reading(QStringLiteral("北上")), QStringLiteral("キタカミ")); // a municipality without its 市
}

TEST(PlaceNamesReader, ReadsTheRegionHintOfAReadingDictionary)
{
    EXPECT_EQ(PlaceNames::regionHint("# 地域 01 北海道\n室蘭,ムロラン\n"), 1);
    EXPECT_EQ(PlaceNames::regionHint("室蘭,ムロラン\n# 地域 47 沖縄県"), 47);
    EXPECT_EQ(PlaceNames::regionHint("# 地域 48\n"), 0);
    EXPECT_EQ(PlaceNames::regionHint("x # 地域 13\n"), 0); // not at a line's start
    EXPECT_EQ(PlaceNames::regionHint("# 地域 1"), 0);
}

struct PlaceCase {
    const char16_t *name;
    int region;
    const char16_t *reading;
};

class PlaceNameReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(reading.open()) << "the IPA dictionary is installed";
        reading.usePlaceNames(kPlaces);
    }
    void expect(std::initializer_list<PlaceCase> cases)
    {
        for (const PlaceCase &c : cases) {
            reading.setRegion(c.region);
            EXPECT_EQ(reading.reading(QString::fromUtf16(c.name)), QString::fromUtf16(c.reading))
                << QString::fromUtf16(c.name).toStdString() << " in " << c.region;
        }
    }
    ReadingConverter reading;
};

TEST_F(PlaceNameReading, TheBundledTableLoads)
{
    PlaceNames places;
    QString error;
    ASSERT_TRUE(places.loadFile(kPlaces, &error)) << error.toStdString();
    EXPECT_GT(places.townCount(), 50000);
    EXPECT_GT(places.addTownReadingsFile(PlaceNames::installedTownReadings(), &error), 50000)
        << "Debian's skkdic-extra is installed: " << error.toStdString();
    EXPECT_EQ(places.prefectureCode(u"沖縄県"), 47);
    EXPECT_EQ(places.prefectureCode(u"北海道"), 1);
    EXPECT_EQ(places.prefectureCode(u"神奈川"), 14);
}

TEST_F(PlaceNameReading, TownAndVillageSuffixesFollowTheRegion)
{
    expect({
        {u"大野村", 40, u"オーノムラ"},    // Fukuoka's villages are ムラ
        {u"新川町", 1, u"シンカワチョー"}, // Hokkaido's towns チョウ
        {u"新川町", 40, u"シンカワマチ"},  // Fukuoka's マチ
        {u"読谷村", 47, u"ヨミタンソン"},  // Okinawa's villages ソン
        {u"西原町", 47, u"ニシハラチョー"},
    });
}

TEST_F(PlaceNameReading, HomographsAndRegionalReadings)
{
    expect({
        {u"西原", 47, u"イリバル"}, // a postal place in Okinawa
        {u"西原", 13, u"ニシハラ"},
        {u"西原", 43, u"ニシハラ"}, // 熊本県西原村
        {u"豊栄", 0, u"トヨサカ"},  // a place, not the person's トヨヒデ
        {u"本島", 37, u"ホンジマ"}, // not the on-yomi ホントー
        {u"本島", 47, u"ホントー"}, // 沖縄本島
        {u"北上", 0, u"キタカミ"},  // not ホクジョー
        {u"宮原", 13, u"ミヤハラ"},
        {u"宮原", 43, u"ミヤハル"},   // 原 バル or ハル in Kyushu
        {u"中城", 47, u"ナカグスク"}, // 城 グスク in Okinawa
        {u"玉城", 47, u"タマグスク"},
        {u"玉城", 0, u"タマキ"},
    });
}

TEST_F(PlaceNameReading, ContextAndTheReadingDictionaryStillWin)
{
    expect({
        {u"東室蘭駅西口", 1, u"ヒガシムロランエキニシグチ"}, // voiced inside the compound
        {u"伊能橋", 1, u"イノーバシ"},
        {u"東町", 1, u"ヒガシマチ"},
    });
    reading.loadDictionaryData("豊栄,ホーエー\n");
    expect({{u"豊栄", 0, u"ホーエー"}});
}

} // namespace
} // namespace mirtos

#include "sound/SpeechReading.h"

#include "../TestFiles.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <map>

namespace mirtos {
namespace {

QString donanbusFile(const char *name)
{
    // MIRTOS_SOURCE_DIR has to be a string literal, as it is joined to the rest at compile time.
    // The path therefore does not depend on the working directory.
    return QStringLiteral(MIRTOS_SOURCE_DIR "/tests/data/gtfs-jp/donanbus/") + QString::fromUtf8(name);
}

// A reading as the feed and MeCab both may write it: katakana, a long vowel
// as ー however written (ちょう, どおり, えい and チョー, ドーリ, エー alike),
// ヅ and ヂ as ズ and ジ.
QString folded(const QString &reading)
{
    // One row for each vowel in the order a, i, u, e, o, holding the kana that end in it; small
    // kana are included so that チョ counts as an o. `longer` below uses the same order.
    static const std::array<QStringView, 5> rows = {
        u"アカサタナハマヤラワガザダバパァャヮ", u"イキシチニヒミリギジヂビピィ", u"ウクスツヌフムユルグズヅブプゥュヴ",
        u"エケセテネヘメレゲゼデベペェ", u"オコソトノホモヨロヲゴゾドボポォョ"};
    // The kana that lengthen a vowel of each row.
    static const std::array<QStringView, 5> longer = {u"アー", u"イー", u"ウー", u"イエー", u"ウオー"};
    QString out;
    for (QChar c : hiraganaToKatakana(reading)) {
        // Pauses and spaces are left out, so a difference in them does not count as a wrong
        // reading.
        if (c == u'・' || c == u'、' || c == u' ')
            continue;
        c = c == u'ヅ' ? u'ズ' : c == u'ヂ' ? u'ジ' : c == u'ヲ' ? u'オ' : c;
        // Looks at the last kana written, not the last one read. In チョウ the ョ is in the o row,
        // where ウ lengthens, which gives チョー. Since ー is in no row, a further vowel after it stays
        // as it is: オオオ becomes オーオ.
        bool lengthens = false;
        for (std::size_t row = 0; row < rows.size() && !out.isEmpty(); ++row)
            if (rows[row].contains(out.back()))
                lengthens = longer[row].contains(c);
        if (lengthens)
            c = u'ー';
        // A ー straight after another is dropped, so コウー and コー come out alike.
        if (!(c == u'ー' && out.endsWith(u'ー')))
            out += c;
    }
    return out;
}

// The feed's own readings (translations.txt, ja-Hrkt) of its stop names.
std::map<QString, QString> donanbusReadings()
{
    std::map<QString, QString> readings;
    for (const QString &line : QString::fromUtf8(test::readFile(donanbusFile("translations.txt"))).split(u'\n')) {
        const QStringList fields = line.trimmed().split(u',');
        if (fields.size() == 3 && fields[1] == u"ja-Hrkt")
            readings[fields[0]] = fields[2];
    }
    return readings;
}

struct NameCase {
    const char16_t *name, *reading;
};

// Goes on after a mismatch, so one run shows all wrong names of a list. The name is printed
// because the reported line is the same for every case.
void expectReadings(const ReadingConverter &reading, std::initializer_list<NameCase> cases)
{
    for (const NameCase &c : cases)
        EXPECT_EQ(reading.reading(QString::fromUtf16(c.name)), QString::fromUtf16(c.reading))
            << QString::fromUtf16(c.name).toStdString();
}

class NameReading : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(reading.open()) << "the IPA dictionary is installed"; }
    ReadingConverter reading{ReadingConverter::ipadicDir()};
};

// The end of the number and the counter decide the sound together: before 丁目, 1 becomes イッ, 8
// becomes ハッ and 10 becomes ジュッ, while 2 stays ニ. In 21 the change falls on the final 1. Some
// pairs are words of their own, such as 1人 and 3日.
TEST_F(NameReading, NumbersReadWithTheirCountersAndTheirSoundChanges)
{
    expectReadings(reading, {
                                {u"絵鞆2丁目", u"エトモニチョーメ"},
                                {u"1丁目", u"イッチョーメ"},
                                {u"6丁目", u"ロクチョーメ"},
                                {u"８丁目", u"ハッチョーメ"}, // full-width
                                {u"10丁目", u"ジュッチョーメ"},
                                {u"21丁目", u"ニジューイッチョーメ"},
                                {u"一丁目", u"イッチョーメ"}, // kanji numerals
                                {u"十丁目", u"ジュッチョーメ"},
                                {u"3番", u"サンバン"},
                                {u"1号", u"イチゴー"},
                                {u"北3条", u"キタサンジョー"},
                                {u"1番のりば", u"イチバンノリバ"},
                                {u"第2", u"ダイニ"},
                                {u"2番館", u"ニバンカン"},
                                {u"3時", u"サンジ"},
                                {u"4時", u"ヨジ"},
                                {u"1人", u"ヒトリ"},
                                {u"3日", u"ミッカ"},
                                {u"2024年", u"ニセンニジューヨネン"},
                                {u"1回", u"イッカイ"},
                                {u"0120番", u"ゼロイチニゼロバン"}, // a code, digit by digit
                            });
}

// MeCab cuts numbers into tokens (10 万, 三 百); they read as one number,
// digits always, kanji numerals unless the dictionary knows them, or them and
// the word after them, as a name of a place or a thing.
TEST_F(NameReading, NumeralsReadAsOneNumberExceptInNames)
{
    expectReadings(reading, {
                                {u"10万", u"ジューマン"},
                                {u"十万", u"ジューマン"},
                                {u"三百", u"サンビャク"},
                                {u"二十一", u"ニジューイチ"},
                                {u"1万5000円", u"イチマンゴセンエン"}, // and the counter after it
                                {u"一日", u"ツイタチ"},                // a count, though also a place
                                {u"四万十", u"シマント"},
                                {u"四万十市", u"シマントシ"},
                                {u"八代", u"ヤツシロ"}, // the numeral and the word after it
                                {u"八幡", u"ヤハタ"},
                                {u"九十九里", u"クジュークリ"},
                                {u"十日町", u"トーカマチ"},
                                {u"三宅", u"ミヤケ"},
                                {u"一宮", u"イチノミヤ"},
                            });
}

TEST_F(NameReading, NoLetterSymbolOrKanjiReachesTheVoice)
{
    expectReadings(reading, {
                                {u"JR駅前", u"ジェイアールエキマエ"},
                                {u"NHK前", u"エヌエイチケーマエ"},
                                {u"ＮＴＴ", u"エヌティーティー"}, // full-width
                                {u"夢見ヶ崎", u"ユメミガサキ"},
                                {u"緑ヶ丘", u"ミドリガオカ"},
                                {u"霞ヶ関", u"カスミガセキ"},
                                {u"桜ケ丘", u"サクラガオカ"},
                                {u"閖鑓", u"ユリヤリ"}, // no word: 鑓 by its own entry, 閖 by KANJIDIC
                                {u"美術館・博物館", u"ビジュツカン、ハクブツカン"},
                                {u"駅前（北口）", u"エキマエキタグチ"},
                                {u"東口／西口", u"ヒガシグチ、ニシグチ"},
                                {u"1～3番", u"イチ、サンバン"},
                            });
}

// A kanji MeCab has no reading of is read as KANJIDIC reads it, never
// dropped, in kun beside a kanji read in kun, else in on; the reading is told
// as unsure, and so is a place name the dictionary reads in several ways.
TEST_F(NameReading, KanjiWithoutAReadingAreReadByKanjidicAndToldAsUnsure)
{
    const struct {
        const char16_t *name, *reading;
        QStringList guessed, unread, ambiguous;
    } cases[] = {
        {u"諫早市", u"イサハヤシ", {QStringLiteral("諫")}, {}, {}}, // 早 ハヤ is kun: 諫 イサ
        {u"諫早駅前", u"イサハヤエキマエ", {QStringLiteral("諫")}, {}, {}},
        {u"諫院", u"カンイン", {QStringLiteral("諫")}, {}, {}}, // 院 イン is on
        {u"閖鑓", u"ユリヤリ", {QStringLiteral("閖")}, {}, {}}, // 閖 has no on reading
        {u"䨺", u"", {}, {QStringLiteral("䨺")}, {}},           // in neither dictionary
        {u"八幡", u"ヤハタ", {}, {}, {QStringLiteral("八幡（ヤハタ・ハツマ・ヤワタ・ヤバタ・ハチマン）")}},
        {u"室蘭駅前", u"ムロランエキマエ", {}, {}, {}},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        const ReadingConverter::CheckedReading checked = reading.checkedReading(name);
        EXPECT_EQ(checked.reading, QString::fromUtf16(c.reading)) << name.toStdString();
        EXPECT_EQ(checked.reading, reading.reading(name)) << name.toStdString();
        EXPECT_EQ(checked.guessed, c.guessed) << name.toStdString();
        EXPECT_EQ(checked.unread, c.unread) << name.toStdString();
        EXPECT_EQ(checked.ambiguous, c.ambiguous) << name.toStdString();
        EXPECT_EQ(checked.uncertain(), !(c.guessed.isEmpty() && c.unread.isEmpty() && c.ambiguous.isEmpty()));
    }
}

// The same ending can be read in different ways: 町 is チョー in 港南町 but マチ in 東町. 橋 is voiced to バシ
// after another name.
TEST_F(NameReading, PlaceNameSuffixesReadAsStopNamesSayThem)
{
    expectReadings(reading, {
                                {u"港南町", u"コーナンチョー"},
                                {u"中央町入口", u"チューオーチョーイリグチ"},
                                {u"東町", u"ヒガシマチ"},
                                {u"春雨橋", u"ハルサメバシ"},
                                {u"末吉橋", u"スエヨシバシ"}, // the place's reading, not the noun's スエキチ
                                {u"一丁目", u"イッチョーメ"}, // a numeral is no place
                                {u"千代の台団地", u"チヨノダイダンチ"},
                                {u"室蘭駅前", u"ムロランエキマエ"},
                            });
}

// The readings are made for the IPA dictionary: a mecabrc naming another
// dictionary folder and a user dictionary, as installing UniDic or NAIST-jdic
// makes /etc/mecabrc do, changes none of them.
TEST(PinnedDictionaryTest, AnotherMecabrcChangesNoReading)
{
    ASSERT_FALSE(ReadingConverter::ipadicDir().isEmpty()) << "mecab-ipadic-utf8 is installed";
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("unidic"));
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(test::writeFile(other + QStringLiteral("/dicrc"), "; not the IPA dictionary\n"));
    ASSERT_TRUE(test::writeFile(other + QStringLiteral("/sys.dic"), "not a dictionary"));
    const QString rc = dir.filePath(QStringLiteral("mecabrc"));
    ASSERT_TRUE(test::writeFile(
        rc, ("dicdir = " + other.toUtf8() + "\nuserdic = " + dir.filePath(QStringLiteral("user.dic")).toUtf8() + "\n")
                .constData()));
    const QByteArray saved = qgetenv("MECABRC");
    const bool wasSet = qEnvironmentVariableIsSet("MECABRC");
    qputenv("MECABRC", QFile::encodeName(rc));
    {
        ReadingConverter reading;
        EXPECT_TRUE(reading.open());
        expectReadings(reading, {
                                    {u"次は、市役所前です。", u"ツギワ、シヤクショマエデス。"},
                                    {u"室蘭駅前", u"ムロランエキマエ"},
                                    {u"末吉橋", u"スエヨシバシ"},
                                    {u"3番", u"サンバン"},
                                });
    }
    if (wasSet)
        qputenv("MECABRC", saved);
    else
        qunsetenv("MECABRC");
}

TEST(DonanbusReadingTest, AlmostAllStopNamesReadAsTheFeedReadsThem)
{
    ReadingConverter reading;
    ASSERT_TRUE(reading.open()) << "the IPA dictionary is installed";
    const std::map<QString, QString> readings = donanbusReadings();
    // Pins the size of the data, so that a missing or half-read file cannot pass with a good share
    // of few names.
    ASSERT_EQ(readings.size(), 239u);
    // The feed's readings of these are wrong (さかさご, しんかわ without ちょう,
    // 前 missing).
    const QStringList feedWrong = {QStringLiteral("高砂1丁目"), QStringLiteral("清滝不動尊前"),
                                   QStringLiteral("新川町1丁目")};
    // At most three names are skipped, so at least 236 of the 239 are counted and the division
    // below is by a positive number. With 236 counted, 213 must be right to reach 90 %.
    int counted = 0;
    int right = 0;
    QStringList wrong;
    for (const auto &[name, expected] : readings) {
        if (feedWrong.contains(name))
            continue;
        ++counted;
        // Compared in folded form but listed as it was read, so that the failure message shows the
        // real spelling.
        const QString got = reading.reading(name);
        if (folded(got) == folded(expected))
            ++right;
        else
            wrong << name + u' ' + got + u' ' + hiraganaToKatakana(expected);
    }
    const double share = 100.0 * right / counted;
    std::printf("donanbus: %d of %d stop names read right (%.1f %%)\n", right, counted, share);
    EXPECT_GE(share, 90.0) << wrong.join(u'\n').toStdString();
}

} // namespace
} // namespace mirtos

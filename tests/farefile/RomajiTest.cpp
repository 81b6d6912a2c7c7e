#include "farefile/Romaji.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(Romaji, HepburnAsSignsWriteIt)
{
    const struct {
        const char16_t *reading, *romaji;
    } cases[] = {
        {u"しんばし", u"Shinbashi"}, // ん stays n before b
        {u"とうきょう", u"Tokyo"},   // long vowels without macrons
        {u"おおさか", u"Osaka"},     {u"きゅうしゅう", u"Kyushu"},
        {u"にいがた", u"Niigata"},                                       // いい and えい stay
        {u"めいじ", u"Meiji"},       {u"はっちょうぼり", u"Hatchobori"}, // っ before ch
        {u"きっかわ", u"Kikkawa"},   {u"ちゃや", u"Chaya"},
        {u"ぢぞう", u"Jizo"},        {u"シュクヅ", u"Shukuzu"},     // katakana alike
        {u"フェリー", u"Feri"},      {u"ヴァイオリン", u"Vaiorin"}, // ー dropped
        {u"ティー", u"Ti"},          {u"あい・らんど", u"Ai Rando"},
        {u"ＪＲえき", u"JReki"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hepburn(QString::fromUtf16(c.reading)), QString::fromUtf16(c.romaji))
            << QString::fromUtf16(c.reading).toStdString();
}

// Official English names, and stops of the bundled feeds as the rule gives them.
TEST(Romaji, StopNamesTakeTheCommonPartInEnglish)
{
    const struct {
        const char16_t *name, *reading, *english;
    } cases[] = {
        {u"東京駅", u"とうきょうえき", u"Tokyo Station"},
        {u"新橋", u"しんばし", u"Shinbashi"},
        {u"日比谷公園", u"ひびやこうえん", u"Hibiya Park"},
        {u"大通公園", u"おおどおりこうえん", u"Odori Park"},
        {u"十字街", u"じゅうじがい", u"Jujigai"},
        {u"矢向", u"やこう", u"Yako"},
        {u"市役所前", u"しやくしょまえ", u"Shiyakusho-mae"},
        {u"市役所", u"しやくしょ", u"City Hall"},
        {u"絵鞆2丁目", u"えともにちょうめ", u"Etomo 2-chome"},
        {u"南幸町二丁目", u"みなみさいわいちょうにちょうめ", u"Minamisaiwaicho 2-chome"},
        {u"南町10丁目", u"みなみまちじゅっちょうめ", u"Minamimachi 10-chome"},
        {u"絵鞆１丁目", u"えともいっちょうめ", u"Etomo 1-chome"},
        {u"絵鞆団地", u"えともだんち", u"Etomo Housing Complex"},
        {u"川崎駅西口", u"かわさきえきにしぐち", u"Kawasaki Station West Exit"},
        {u"室蘭フェリーターミナル", u"むろらんふぇりーたーみなる", u"Muroran Ferry Terminal"},
        {u"みなと小学校前", u"みなとしょうがっこうまえ", u"Minato Shogakko-mae"},
        {u"絵鞆公園前", u"えともこうえんまえ", u"Etomo Koen-mae"},
        {u"港南町入口", u"こうなんちょういりぐち", u"Konancho Iriguchi"},
        {u"NHK前", u"えぬえいちけーまえ", u"NHK-mae"},
        {u"トヨタ前", u"とよたまえ", u"Toyota-mae"},
        // A reading that does not end in the common part's: all of it romanised.
        {u"室蘭駅", u"むろらん", u"Muroran"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(englishStopName(QString::fromUtf16(c.name), QString::fromUtf16(c.reading)),
                  QString::fromUtf16(c.english))
            << QString::fromUtf16(c.name).toStdString();
    // No reading: nothing, unless the name is written in Latin letters.
    EXPECT_EQ(englishStopName(QStringLiteral("矢向"), {}), std::nullopt);
    EXPECT_EQ(englishStopName(QStringLiteral("ＮＨＫ"), {}), QStringLiteral("NHK"));
}

} // namespace
} // namespace mirtos

#include "sound/KanjiReadings.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

// KANJIDIC's own form: EUC-JP, the kanji's code point in its U field, on
// readings in katakana, kun readings in hiragana with "." before the
// okurigana and "-" for prefix and suffix forms, name readings after T1.
const char kLines[] =
    "# KANJIDIC JIS X 0208 Kanji Information File/\n"
    "\xEB\xDD 6B5D U8aeb B149 S16 N4408 \xA5\xAB\xA5\xF3 \xA4\xA4\xA4\xB5.\xA4\xE1\xA4\xEB {admonish}\n"
    "\xC4\xD4 4454 U8fbb B162 G9 S5 \xA4\xC4\xA4\xB8 {crossing} {(kokuji)}\n"
    "\xC1\xE1 4161 U65e9 B72 G1 S6 \xA5\xBD\xA5\xA6 \xA5\xB5\xA5\xC3 \xA4\xCF\xA4\xE4.\xA4\xA4 \xA4\xCF\xA4\xE4 "
    "\xA4\xCF\xA4\xE4- \xA4\xCF\xA4\xE4.\xA4\xDE\xA4\xEB \xA4\xB5- T1 \xA4\xB5\xA4\xAD {early}\r\n"
    "\xB0\xA1 3021 Uzzzz \xA5\xA2 {no code point}\n"
    "\xB0\xA2 3022 U5516\n"             // no reading
    "\xB0\xA3 3023 U5a03 \xA5\n"        // a kana cut in half
    "\xB0\xA4 3024 U110000 \xA5\xA2\n"; // beyond Unicode

TEST(KanjiReadingsTest, ReadsOnAndKunReadingsAsKatakana)
{
    KanjiReadings readings;
    ASSERT_TRUE(readings.load(kLines));
    EXPECT_EQ(readings.size(), 3);
    const struct {
        char32_t kanji;
        QStringList on, kun;
    } cases[] = {
        {U'諫', {QStringLiteral("カン")}, {QStringLiteral("イサ")}},
        {U'辻', {}, {QStringLiteral("ツジ")}}, // a kanji made in Japan: kun only
        // The stems once each, the name reading after T1 left out.
        {U'早', {QStringLiteral("ソウ"), QStringLiteral("サッ")}, {QStringLiteral("ハヤ"), QStringLiteral("サ")}},
    };
    for (const auto &c : cases) {
        const KanjiReadings::Entry *entry = readings.find(c.kanji);
        ASSERT_NE(entry, nullptr) << static_cast<unsigned>(c.kanji);
        EXPECT_EQ(entry->on, c.on) << static_cast<unsigned>(c.kanji);
        EXPECT_EQ(entry->kun, c.kun) << static_cast<unsigned>(c.kanji);
    }
    for (const char32_t missing : {U'亜', U'唖', U'娃'})
        EXPECT_EQ(readings.find(missing), nullptr) << static_cast<unsigned>(missing);
}

TEST(KanjiReadingsTest, SkipsLinesThatDoNotRead)
{
    const QByteArray tooLong =
        QByteArray("\xEB\xDD U8aeb ") + QByteArray(KanjiReadings::kMaxLineBytes, 'x') + " \xA5\xAB\xA5\xF3\n";
    const struct {
        const char *what;
        QByteArray bytes;
        qsizetype entries;
    } cases[] = {
        {"nothing", QByteArray(), 0},
        {"blank lines", QByteArray("\n\n"), 0},
        {"the code point first", QByteArray("U8aeb \xA5\xAB\xA5\xF3\n"), 0},
        {"no reading", QByteArray("\xEB\xDD U8aeb B149\n"), 0},
        {"a last line without its end", QByteArray("\xEB\xDD U8aeb \xA5\xAB\xA5\xF3"), 1},
        {"a line too long", tooLong, 0},
    };
    for (const auto &c : cases) {
        KanjiReadings readings;
        EXPECT_EQ(readings.load(c.bytes), c.entries > 0) << c.what;
        EXPECT_EQ(readings.size(), c.entries) << c.what;
    }
}

// The program's file: Debian's kanjidic package, at its fixed place.
TEST(KanjiReadingsTest, TheInstalledFileReads)
{
    const KanjiReadings::Entry *entry = KanjiReadings::installed().find(U'諫');
    ASSERT_NE(entry, nullptr) << "kanjidic is installed";
    EXPECT_EQ(entry->on.value(0), QStringLiteral("カン"));
    EXPECT_GT(KanjiReadings::installed().size(), 6000);
}

} // namespace
} // namespace mirtos

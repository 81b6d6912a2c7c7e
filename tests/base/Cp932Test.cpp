#include "base/Cp932.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace mirtos {
namespace {

struct RoundTrip {
    const char *what;
    const char16_t *text;
    const char *bytes;
};

class Cp932RoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(Cp932RoundTrip, EncodesAndDecodesBack)
{
    const RoundTrip &c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    bool lossless = false;
    const QByteArray encoded = toCp932(text, &lossless);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(encoded, QByteArray(c.bytes)) << c.what;
    bool valid = false;
    EXPECT_EQ(fromCp932(encoded, &valid), text) << c.what;
    EXPECT_TRUE(valid);
    EXPECT_EQ(LenB_ASCII(text), encoded.size());
}

INSTANTIATE_TEST_SUITE_P(Texts, Cp932RoundTrip,
                         ::testing::Values(RoundTrip{"ascii", u"Route 12", "Route 12"}, RoundTrip{"empty", u"", ""},
                                           RoundTrip{"kanji", u"次は", "\x8E\x9F\x82\xCD"},
                                           RoundTrip{"full-width digit", u"第２", "\x91\xE6\x82\x51"},
                                           RoundTrip{"half-width kana", u"ﾊﾞｰｼﾞｮﾝ", "\xCA\xDE\xB0\xBC\xDE\xAE\xDD"},
                                           RoundTrip{"NEC special", u"①㈱", "\x87\x40\x87\x8A"},
                                           RoundTrip{"IBM extension", u"髙", "\xFB\xFC"},
                                           RoundTrip{"fullwidth tilde", u"～", "\x81\x60"},
                                           RoundTrip{"backslash stays", u"a\\b", "a\\b"}),
                         [](const ::testing::TestParamInfo<RoundTrip> &param) {
                             std::string name = param.param.what;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(Cp932, BestFitTwinsEncodeLikeTheirCodePageForm)
{
    const struct {
        const char16_t *in;
        const char *out;
    } cases[] = {
        {u"\u301C", "\x81\x60"}, // wave dash
        {u"\u2212", "\x81\x7C"}, // minus sign
        {u"\u00A5", "\x5C"},     // yen sign
        {u"\u2016", "\x81\x61"}, // double vertical line
        {u"\u00A2", "\x81\x91"}, // cent sign
        {u"\u2014", "\x81\x5C"}, // em dash
    };
    for (const auto &c : cases) {
        bool lossless = false;
        EXPECT_EQ(toCp932(QString::fromUtf16(c.in), &lossless), QByteArray(c.out));
        EXPECT_TRUE(lossless);
    }
}

TEST(Cp932, CharactersWithoutTwinBecomeOneReplacementEach)
{
    bool lossless = true;
    // Hangul, an emoji (outside the BMP) and a CJK character outside JIS.
    EXPECT_EQ(toCp932(QStringLiteral("A한😀B"), &lossless), QByteArray("A??B"));
    EXPECT_FALSE(lossless);
    EXPECT_EQ(toCp932(QStringLiteral("駅\u4E02前")), QByteArray("\x89\x77?\x91\x4F"));
}

TEST(Cp932, InvalidBytesDecodeToReplacementWithoutSwallowingAscii)
{
    bool valid = true;
    // A lone lead byte at the end, and a lead byte before an ASCII character.
    EXPECT_EQ(fromCp932(QByteArray("ab\x82"), &valid), QStringLiteral("ab\uFFFD"));
    EXPECT_FALSE(valid);
    EXPECT_EQ(fromCp932(QByteArray("\x82"
                                   "1")),
              QStringLiteral("\uFFFD1"));
    // An undefined pair (trail byte in the trail range) stays one character.
    EXPECT_EQ(fromCp932(QByteArray("\x85\x40"
                                   "x")),
              QStringLiteral("\uFFFDx"));
}

TEST(Cp932, MidBCutsOnBytes)
{
    const QString name = QStringLiteral("A次は");
    EXPECT_EQ(LenB_ASCII(name), 5);
    EXPECT_EQ(MidB_ASCII(name, 2, 2), QStringLiteral("次"));
    EXPECT_EQ(MidB_ASCII(name, 4, 2), QStringLiteral("は"));
    EXPECT_EQ(MidB_ASCII(name, 1, 1), QStringLiteral("A"));
    // Half a character is a lone byte.
    EXPECT_EQ(MidB_ASCII(name, 1, 2), QStringLiteral("A\uFFFD"));
    // Ranges past the end give what lies inside.
    EXPECT_EQ(MidB_ASCII(name, 4, 10), QStringLiteral("は"));
    EXPECT_EQ(MidB_ASCII(name, 6, 2), QString());
    EXPECT_EQ(MidB_ASCII(name, 0, 3), QStringLiteral("A\uFFFD"));
    EXPECT_EQ(MidB_ASCII(name, 2, 0), QString());
}

} // namespace
} // namespace mirtos

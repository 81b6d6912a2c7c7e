#include "board/HexFont.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

HexFont::Glyph glyphOf(bool wide, std::initializer_list<std::uint16_t> rows)
{
    HexFont::Glyph g;
    g.wide = wide;
    std::size_t r = 0;
    for (const std::uint16_t v : rows)
        g.rows[r++] = v;
    return g;
}

bool sameGlyph(const HexFont::Glyph *a, const HexFont::Glyph &b)
{
    return a && a->wide == b.wide && a->rows == b.rows;
}

// Each line stands alone: a good one reads, a broken one is skipped
// without spoiling its neighbours.
TEST(HexFontTest, ReadsGoodLinesAndSkipsBrokenOnes)
{
    const QByteArray file = "0041:0000000018242442427E424242420000\n"
                            "5ddd:1004108410841084108410841084108410841084108410842084208440048004\r\n"
                            "0042:00000000\n"                            // too few rows
                            "0043:0000000018242442427E4242424200000\n"   // one digit too many
                            "0044:0000000018242442427E42424242000G\n"    // not hex
                            "110000:0000000018242442427E424242420000\n"  // above U+10FFFF
                            "1234567:0000000018242442427E424242420000\n" // seven digits
                            ":0000000018242442427E424242420000\n"        // no code point
                            "0045 0000000018242442427E424242420000\n"    // no colon
                            "0041:FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n"    // a second A
                            "\n"
                            "1F600:8000000000000000000000000000000000000000000000000000000000000001";
    HexFont font;
    ASSERT_TRUE(font.load(file));
    EXPECT_EQ(font.size(), 3);
    EXPECT_TRUE(sameGlyph(font.find(U'A'), glyphOf(false, {0, 0, 0, 0, 0x1800, 0x2400, 0x2400, 0x4200, 0x4200, 0x7E00,
                                                           0x4200, 0x4200, 0x4200, 0x4200, 0, 0})))
        << "the first line of a code point counts, its bits in the high byte";
    EXPECT_TRUE(
        sameGlyph(font.find(U'川'), glyphOf(true, {0x1004, 0x1084, 0x1084, 0x1084, 0x1084, 0x1084, 0x1084, 0x1084,
                                                   0x1084, 0x1084, 0x1084, 0x1084, 0x2084, 0x2084, 0x4004, 0x8004})));
    EXPECT_TRUE(
        sameGlyph(font.find(U'\U0001F600'), glyphOf(true, {0x8000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})))
        << "a last line without its line end";
    for (const char32_t c : {U'B', U'C', U'D', U'E', char32_t{0x110000}, char32_t{0x1234567}})
        EXPECT_EQ(font.find(c), nullptr) << static_cast<unsigned>(c);
}

TEST(HexFontTest, NothingReadableIsAnEmptyFont)
{
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray("not a font\n"), QByteArray(300, 'A'), QByteArray("0041:") + QByteArray(300, '0')}) {
        HexFont font;
        EXPECT_FALSE(font.load(bytes));
        EXPECT_TRUE(font.empty());
        EXPECT_EQ(font.find(U'A'), nullptr);
    }
}

TEST(HexFontTest, MissingNoticeComesOnce)
{
    const HexFont font;
    EXPECT_TRUE(font.firstMissingNotice());
    EXPECT_FALSE(font.firstMissingNotice());
}

// The font the program reads (scripts/install-deps.sh installs it) holds
// the four scripts the strip draws in it, at the widths it lays them out by.
TEST(HexFontTest, InstalledFontHoldsTheStripsScripts)
{
    const HexFont &font = HexFont::installed();
    ASSERT_FALSE(font.empty()) << HexFont::defaultPath().toStdString();
    EXPECT_GT(font.size(), 50000);
    const struct {
        char32_t c;
        bool wide;
    } cases[] = {{U'N', false}, {U'é', false}, {U'川', true}, {U'站', true},     {U'終', true},
                 {U'點', true}, {U'다', true}, {U'은', true}, {U'\uFFFD', false}};
    for (const auto &c : cases) {
        const HexFont::Glyph *g = font.find(c.c);
        ASSERT_NE(g, nullptr) << static_cast<unsigned>(c.c);
        EXPECT_EQ(g->wide, c.wide) << static_cast<unsigned>(c.c);
    }
}

} // namespace
} // namespace mirtos

#include "board/ChimeiText.h"

#include "base/Cp932.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace Qt::StringLiterals;

std::uint16_t codeOf(const char16_t *ch)
{
    return chimeiCharCode(toCp932(QString::fromUtf16(ch)));
}

TEST(ChimeiFaces, NameFaceFollowsTheCharacterClass)
{
    constexpr auto G = ChimeiFace::Gothic, M = ChimeiFace::Mincho;
    const struct {
        int mode;
        const char16_t *ch;
        ChimeiFace face;
    } cases[] = {
        {0, u"次", G},
        {0, u"は", G},
        {1, u"次", M},
        {1, u"A", M},
        // 2: Gothic for the kanji class, Mincho for the rest.
        {2, u"次", G},
        {2, u"は", M},
        {2, u"A", G},
        {2, u"１", M},
        {2, u"ｱ", G},
        // 3: the other way round.
        {3, u"次", M},
        {3, u"は", G},
        {3, u"A", M},
        // 4: Gothic for full-width alphanumerics only.
        {4, u"１", G},
        {4, u"Ｚ", G},
        {4, u"ｚ", G},
        {4, u"次", M},
        {4, u"は", M},
        {4, u"A", M},
        {4, u"7", M},
        // Out of range: Gothic.
        {5, u"次", G},
        {-1, u"は", G},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nameFace(c.mode, codeOf(c.ch)), c.face) << c.mode << " " << QString::fromUtf16(c.ch).toStdString();
}

TEST(ChimeiFaces, ClassBoundaries)
{
    EXPECT_FALSE(isKanjiClass(0x8000));
    EXPECT_FALSE(isKanjiClass(0x889E));
    EXPECT_TRUE(isKanjiClass(0x889F)); // 亜, the first kanji
    EXPECT_TRUE(isKanjiClass(0x7FFF));
    EXPECT_EQ(codeOf(u"亜"), 0x889F);
    EXPECT_TRUE(isAlphanumeric(0x824F)); // ０
    EXPECT_TRUE(isAlphanumeric(0x829A)); // ｚ
    EXPECT_FALSE(isAlphanumeric(0x829B));
    EXPECT_FALSE(isAlphanumeric(0x41)); // a single byte is not alphanumeric
}

TEST(ChimeiFaces, PrefixFacesByTsugiwaFontMode)
{
    constexpr auto G = ChimeiFace::Gothic, M = ChimeiFace::Mincho;
    const struct {
        int mode;
        ChimeiFace tsugi, wa;
    } cases[] = {{0, G, G}, {1, G, M}, {2, M, M}, {3, M, G}, {4, G, G}, {-2, G, G}};
    for (const auto &c : cases) {
        EXPECT_EQ(tsugiwaFaces(c.mode).tsugi, c.tsugi) << c.mode;
        EXPECT_EQ(tsugiwaFaces(c.mode).wa, c.wa) << c.mode;
    }
}

TEST(ChimeiUnitsTest, SubstitutesBarsAndVerticalArrowsOnly)
{
    const struct {
        const char16_t *in, *out;
    } cases[] = {{u"丨", u"ー"}, {u"｜", u"－"}, {u"↓", u"→"}, {u"↑", u"←"},  {u"→", u"→"},
                 {u"←", u"←"},   {u"ー", u"ー"}, {u"|", u"|"}, {u"↓↓", u"↓↓"}};
    for (const auto &c : cases)
        EXPECT_EQ(substituteUnit(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

QByteArray sjis(const char16_t *text)
{
    return toCp932(QString::fromUtf16(text));
}

TEST(ChimeiUnitsTest, UnitsFollowCharacterBoundariesAndEachIsACell)
{
    const struct {
        QByteArray name;
        bool prefix;
        QStringList units;
        std::vector<int> x; // left edge of each unit
    } cases[] = {
        {sjis(u"系統設定"), false, {u"系"_s, u"統"_s, u"設"_s, u"定"_s}, {27, 135, 243, 351}},
        {sjis(u""), false, {}, {}},
        {sjis(u"AB"), false, {u"AB"_s}, {188}},
        // A single byte before a double-byte character stands alone.
        {sjis(u"A次"), false, {u"A"_s, u"次"_s}, {81, 297}},
        {sjis(u"AB次"), false, {u"AB"_s, u"次"_s}, {81, 297}},
        {sjis(u"A次B"), false, {u"A"_s, u"次"_s, u"B"_s}, {54, 189, 324}},
        {sjis(u"1丁目2"), false, {u"1"_s, u"丁"_s, u"目"_s, u"2"_s}, {27, 135, 243, 351}},
        {sjis(u"ABC次"), false, {u"AB"_s, u"C"_s, u"次"_s}, {54, 189, 324}},
        // A lone last single byte is a cell of its own.
        {sjis(u"A"), false, {u"A"_s}, {188}},
        {sjis(u"A"), true, {u"A"_s}, {242}},
        {sjis(u"ABC"), false, {u"AB"_s, u"C"_s}, {81, 297}},
        {sjis(u"第1"), false, {u"第"_s, u"1"_s}, {81, 297}},
        {sjis(u"次A"), false, {u"次"_s, u"A"_s}, {81, 297}},
        {sjis(u"ｱｲｳ"), false, {u"ｱｲ"_s, u"ｳ"_s}, {81, 297}},
        {sjis(u"駅前A"), false, {u"駅"_s, u"前"_s, u"A"_s}, {54, 189, 324}},
        {sjis(u"駅前A"), true, {u"駅"_s, u"前"_s, u"A"_s}, {135, 243, 351}},
        {sjis(u"ABCDE"), false, {u"AB"_s, u"CD"_s, u"E"_s}, {54, 189, 324}},
        {sjis(u"ターミナル2"),
         false,
         {u"タ"_s, u"ー"_s, u"ミ"_s, u"ナ"_s, u"ル"_s, u"2"_s},
         {0, 75, 150, 225, 300, 375}},
        // A byte that is no character shows as "?", alone in its cell.
        {"AB\x81", false, {u"AB"_s, u"?"_s}, {81, 297}},
        {"\x81", false, {u"?"_s}, {188}},
        {sjis(u"駅") + "\x80", false, {u"駅"_s, u"?"_s}, {81, 297}},
        {"ABC\xFF", false, {u"AB"_s, u"C"_s, u"?"_s}, {54, 189, 324}},
    };
    for (const auto &c : cases) {
        const ChimeiUnits u = splitChimei(c.name);
        QStringList units;
        for (const QByteArray &b : u.units)
            units << chimeiUnitText(b);
        const std::string name = c.name.toHex(' ').toStdString() + (c.prefix ? " prefix" : "");
        EXPECT_EQ(units, c.units) << name;
        ASSERT_EQ(u.cells, static_cast<int>(c.x.size())) << name;
        const ChimeiLayout l = chimeiLayout(u.cells, c.prefix);
        for (int k = 0; k < u.cells; ++k)
            EXPECT_EQ(l.x0 + l.pitch * k, c.x[static_cast<std::size_t>(k)]) << name << " unit " << k;
    }
}

TEST(ChimeiLayoutTest, TableForCellsWithAndWithoutPrefix)
{
    const struct {
        int cells;
        bool prefix;
        int x0, pitch, width;
        bool scrolls;
    } cases[] = {
        {0, false, 0, 0, 432, false},    {1, false, 188, 0, 432, false},  {2, false, 81, 216, 432, false},
        {3, false, 54, 135, 432, false}, {4, false, 27, 108, 432, false}, {5, false, 27, 81, 432, false},
        {6, false, 0, 75, 432, false},   {7, false, 0, 62, 432, false},   {8, false, 0, 54, 432, false},
        {9, false, 0, 54, 486, true},    {20, false, 0, 54, 1080, true},  {0, true, 0, 0, 432, false},
        {1, true, 242, 0, 432, false},   {2, true, 162, 162, 432, false}, {3, true, 135, 108, 432, false},
        {4, true, 135, 71, 432, false},  {5, true, 108, 67, 432, false},  {6, true, 108, 54, 432, false},
        {7, true, 108, 54, 486, true},   {8, true, 108, 54, 540, true},   {12, true, 108, 54, 756, true},
    };
    for (const auto &c : cases) {
        const ChimeiLayout l = chimeiLayout(c.cells, c.prefix);
        EXPECT_EQ(l.x0, c.x0) << c.cells << (c.prefix ? " prefix" : "");
        EXPECT_EQ(l.pitch, c.pitch) << c.cells << (c.prefix ? " prefix" : "");
        EXPECT_EQ(l.canvasWidth, c.width) << c.cells << (c.prefix ? " prefix" : "");
        EXPECT_EQ(l.scrolls, c.scrolls) << c.cells << (c.prefix ? " prefix" : "");
    }
}

TEST(ChimeiLayoutTest, OtherPrefixesSpreadTheNameOverTheRest)
{
    // A three-cell prefix (下一站, 다음은) leaves 270 pixels; equal gaps
    // between the name cells and at both ends, scrolling from nine cells.
    const struct {
        int cells, prefixCells;
        int x0, pitch, width;
        bool scrolls;
    } cases[] = {
        {1, 3, 270, 0, 432, false},
        {2, 3, 216, 108, 432, false},
        {3, 3, 189, 81, 432, false},
        {4, 3, 172, 64, 432, false},
        {5, 3, 162, 54, 432, false},
        {6, 3, 162, 54, 486, true},
        {9, 3, 162, 54, 648, true},
        {0, 3, 0, 0, 432, false},
        {1, 1, 216, 0, 432, false},
        // Two cells and none are the table's.
        {2, 2, 162, 162, 432, false},
        {7, 2, 108, 54, 486, true},
        {2, 0, 81, 216, 432, false},
    };
    for (const auto &c : cases) {
        const ChimeiLayout l = chimeiLayout(c.cells, c.prefixCells);
        const std::string name = std::to_string(c.cells) + " after " + std::to_string(c.prefixCells);
        EXPECT_EQ(l.x0, c.x0) << name;
        EXPECT_EQ(l.pitch, c.pitch) << name;
        EXPECT_EQ(l.canvasWidth, c.width) << name;
        EXPECT_EQ(l.scrolls, c.scrolls) << name;
        // The name stays inside the strip or the canvas.
        if (c.cells >= 1) {
            EXPECT_LE(l.x0 + l.pitch * (c.cells - 1) + kChimeiCell, l.canvasWidth) << name;
        }
    }
}

TEST(ChimeiTextTest, OtherScriptsAreCutByGlyphWidth)
{
    const auto wide = [](char32_t c) { return c >= 0x1100; };
    const struct {
        std::u32string text;
        std::vector<std::u32string> units;
    } cases[] = {
        {U"Yako", {U"Ya", U"ko"}},
        {U"Kyoto", {U"Ky", U"ot", U"o"}},
        {U"川崎", {U"川", U"崎"}},
        {U"A川BC", {U"A", U"川", U"BC"}},
        {U"다음은 A", {U"다", U"음", U"은", U" A"}},
        {U"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitByWidth(c.text, wide), c.units) << QString::fromStdU32String(c.text).toStdString();
}

} // namespace
} // namespace mirtos

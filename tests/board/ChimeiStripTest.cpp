#include "board/ChimeiStrip.h"

#include "../TestSupport.h"
#include "base/Cp932.h"

#include <QFontInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>

namespace mirtos {
namespace {

// The dots lit on the canvas: logical (x, y) of each 2 x 2 square's corner.
std::set<std::pair<int, int>> litDots(const ChimeiStrip &strip, OleColor colour)
{
    std::set<std::pair<int, int>> dots;
    const QImage &c = strip.canvas();
    const qreal dpr = c.devicePixelRatio();
    const QRgb rgb = toQColor(colour).rgb();
    for (int y = 0; y < kChimeiStripHeight; ++y)
        for (int x = 0; x < strip.canvasWidth(); ++x) {
            const int dx = qRound(x * dpr), dy = qRound(y * dpr);
            const bool here = c.pixel(dx, dy) == rgb;
            const bool left = x > 0 && c.pixel(qRound((x - 1) * dpr), dy) == rgb;
            const bool up = y > 0 && c.pixel(dx, qRound((y - 1) * dpr)) == rgb;
            if (here && !left && !up)
                dots.insert({x, y});
        }
    return dots;
}

// The dots a unit would put at cell origin (X, Y).
std::set<std::pair<int, int>> expectedDots(const DotGlyphRequest &r, int X, int Y)
{
    std::set<std::pair<int, int>> dots;
    const DotPattern p = DotGlyphCache::render(r);
    for (int j = 0; j < kGlyphBox; ++j)
        for (int i = 0; i < kGlyphBox; ++i)
            if (dotAt(p, i, j))
                dots.insert({X + 3 * i, Y + 3 * j});
    return dots;
}

DotGlyphRequest gothic(const char16_t *text, bool bold = false)
{
    return {QString::fromUtf16(text), ChimeiFace::Gothic, kGlyphPixels14pt, bold, 0};
}

std::set<std::pair<int, int>> unite(std::initializer_list<std::set<std::pair<int, int>>> parts)
{
    std::set<std::pair<int, int>> all;
    for (const auto &p : parts)
        all.insert(p.begin(), p.end());
    return all;
}

class ChimeiStripDots : public ::testing::Test {
protected:
    ManualClock time;
    ScopedClock useTime{time};
    ChimeiStrip strip;
    OleColor fore() const { return strip.properties().ForeColor; }
    OleColor prefix() const { return strip.properties().TsugiwaColor; }
};

TEST_F(ChimeiStripDots, FourCellNameWithoutPrefix)
{
    strip.SetChimei(QStringLiteral("系統設定"));
    EXPECT_EQ(litDots(strip, fore()),
              unite({expectedDots(gothic(u"系"), 27, 0), expectedDots(gothic(u"統"), 135, 0),
                     expectedDots(gothic(u"設"), 243, 0), expectedDots(gothic(u"定"), 351, 0)}));
    EXPECT_FALSE(strip.scrolling());
}

TEST_F(ChimeiStripDots, OneCharacterNameStandsInTheMiddle)
{
    strip.SetChimei(QStringLiteral("森"));
    EXPECT_EQ(litDots(strip, fore()), expectedDots(gothic(u"森"), 188, 0));
    strip.setTsugiwaMode(2);
    strip.SetChimei(QStringLiteral("森"));
    EXPECT_EQ(litDots(strip, fore()), expectedDots(gothic(u"森"), 242, 0));
    EXPECT_EQ(litDots(strip, prefix()), unite({expectedDots(gothic(u"次"), 0, 0), expectedDots(gothic(u"は"), 54, 0)}));
}

TEST_F(ChimeiStripDots, SmallWaSitsTwelvePixelsLower)
{
    strip.setTsugiwaMode(1);
    strip.SetChimei(QStringLiteral("森"));
    const DotGlyphRequest small{QStringLiteral("は"), ChimeiFace::Gothic, kGlyphPixels12pt, false, 0};
    auto shifted = expectedDots(small, 54, 12); // rendered at y = 0, moved 4 box rows down
    for (auto it = shifted.begin(); it != shifted.end();)
        it = it->second > 3 * 17 ? shifted.erase(it) : std::next(it); // what falls out of the box
    EXPECT_EQ(litDots(strip, prefix()), unite({expectedDots(gothic(u"次"), 0, 0), shifted}));
}

TEST_F(ChimeiStripDots, EightCellsStandStillAndNineScroll)
{
    const struct {
        const char16_t *name;
        int prefixMode;
        int width;
        bool scrolls;
    } cases[] = {
        {u"一二三四五六七八", 0, 432, false}, {u"一二三四五六七八九", 0, 486, true},
        {u"一二三四五六", 1, 432, false},     {u"一二三四五六七", 1, 486, true},
        {u"ABCDEFGHIJKLMNOP", 0, 432, false}, {u"ABCDEFGHIJKLMNOPQ", 0, 486, true},
        {u"一二三四五六七A", 0, 432, false},  {u"一二三四五A", 1, 432, false},
    };
    for (const auto &c : cases) {
        strip.setTsugiwaMode(static_cast<std::int16_t>(c.prefixMode));
        strip.SetChimei(QString::fromUtf16(c.name));
        EXPECT_EQ(strip.canvasWidth(), c.width) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(strip.scrolling(), c.scrolls) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(strip.StopScroll(), !c.scrolls);
    }
}

TEST_F(ChimeiStripDots, SubstitutionIsDrawnAndWrittenBack)
{
    QString unit = QStringLiteral("↓");
    strip.DrawDot54(10, 0, unit);
    EXPECT_EQ(unit, QStringLiteral("→"));
    EXPECT_EQ(litDots(strip, fore()), expectedDots(gothic(u"→"), 10, 0));
}

TEST_F(ChimeiStripDots, SingleBytesAloneGetTheirOwnCell)
{
    const struct {
        const char16_t *name;
        std::vector<std::pair<const char16_t *, int>> cells; // unit and its x
    } cases[] = {
        {u"A次", {{u"A", 81}, {u"次", 297}}},
        // A lone last byte stands in a cell of its own, not over the first.
        {u"ABC", {{u"AB", 81}, {u"C", 297}}},
        {u"第1", {{u"第", 81}, {u"1", 297}}},
        {u"駅前A", {{u"駅", 54}, {u"前", 189}, {u"A", 324}}},
        {u"ABCDE", {{u"AB", 54}, {u"CD", 189}, {u"E", 324}}},
        {u"ターミナル2", {{u"タ", 0}, {u"ー", 75}, {u"ミ", 150}, {u"ナ", 225}, {u"ル", 300}, {u"2", 375}}},
    };
    for (const auto &c : cases) {
        strip.SetChimei(QString::fromUtf16(c.name));
        std::set<std::pair<int, int>> want;
        for (const auto &[unit, x] : c.cells)
            want.merge(expectedDots(gothic(unit), x, 0));
        EXPECT_EQ(litDots(strip, fore()), want) << QString::fromUtf16(c.name).toStdString();
    }
}

TEST_F(ChimeiStripDots, BoldNameWithRegularPrefixAndFaceModes)
{
    strip.setFontBold(true);
    strip.setTsugiwaMode(2);
    strip.setTsugiwaFontMode(1);
    strip.setFontMode(2);
    strip.SetChimei(QStringLiteral("森は"));
    const DotGlyphRequest boldMori{QStringLiteral("森"), ChimeiFace::Gothic, kGlyphPixels14pt, true, 0};
    const DotGlyphRequest boldWa{QStringLiteral("は"), ChimeiFace::Mincho, kGlyphPixels14pt, true, 0};
    EXPECT_EQ(litDots(strip, fore()), unite({expectedDots(boldMori, 162, 0), expectedDots(boldWa, 324, 0)}));
    const DotGlyphRequest minchoWa{QStringLiteral("は"), ChimeiFace::Mincho, kGlyphPixels14pt, false, 0};
    EXPECT_EQ(litDots(strip, prefix()), unite({expectedDots(gothic(u"次"), 0, 0), expectedDots(minchoWa, 54, 0)}));
    EXPECT_NE(expectedDots(boldMori, 0, 0), expectedDots(gothic(u"森"), 0, 0)) << "bold must differ";
}

TEST_F(ChimeiStripDots, GlyphsAreRenderedOncePerUnit)
{
    DotGlyphCache::shared().clear();
    const auto before = DotGlyphCache::shared().renders();
    strip.SetChimei(QStringLiteral("桜ヶ丘"));
    const auto first = DotGlyphCache::shared().renders();
    EXPECT_EQ(first - before, 3u);
    strip.SetChimei(QStringLiteral("桜ヶ丘"));
    strip.SetChimei(QStringLiteral("丘桜"));
    EXPECT_EQ(DotGlyphCache::shared().renders(), first);
}

TEST_F(ChimeiStripDots, DenserScreenDrawsLargerDotsOnTheSamePlaces)
{
    strip.SetChimei(QStringLiteral("系統設定"));
    const auto dots = litDots(strip, fore());
    strip.setDevicePixelRatio(2.0);
    EXPECT_EQ(strip.canvas().size(), QSize(864, 112));
    EXPECT_EQ(litDots(strip, fore()), dots);
    const auto [x, y] = *dots.begin();
    const QRgb rgb = toQColor(fore()).rgb();
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(strip.canvas().pixel(2 * x + d, 2 * y + 3), rgb);
    EXPECT_NE(strip.canvas().pixel(2 * x + 4, 2 * y), rgb);
}

TEST_F(ChimeiStripDots, BackColorErasesTheCanvas)
{
    strip.SetChimei(QStringLiteral("系統設定"));
    strip.setBackColor(RGB(0, 0, 0));
    EXPECT_TRUE(strip.canvasEmpty());
    EXPECT_TRUE(litDots(strip, fore()).empty());
    EXPECT_EQ(strip.canvas().pixel(5, 5), qRgb(0, 0, 0));
}

// The name drawn is kept for those who read the strip as text: through a
// prefix and another pixel density, not once the canvas is cleared.
TEST_F(ChimeiStripDots, TheNameShownFollowsWhatTheCanvasHolds)
{
    EXPECT_EQ(strip.name(), QString());
    strip.setTsugiwaMode(1);
    strip.SetChimei(QStringLiteral("市役所前"));
    EXPECT_EQ(strip.name(), QStringLiteral("市役所前"));
    strip.setDevicePixelRatio(2);
    EXPECT_EQ(strip.name(), QStringLiteral("市役所前"));
    strip.SetChimei(QString());
    EXPECT_EQ(strip.name(), QString());
    strip.SetChimei(QStringLiteral("本町"));
    strip.setBackColor(RGB(0, 0, 0));
    EXPECT_EQ(strip.name(), QString());
}

// Glyphs of GNU Unifont 15.0.01 as Debian's unifont 1:15.0.01-2 ships them
// in /usr/share/unifont/unifont.hex (GPL-2+ with the font embedding
// exception), copied here so the expected dots are the file's own bits.
const std::map<char32_t, const char *> kUnifont = {
    {U'Y', "00000000414122221408080808080000"},
    {U'a', "0000000000003C42023E4242463A0000"},
    {U'k', "00000040404044485060504844420000"},
    {U'o', "0000000000003C4242424242423C0000"},
    {U'N', "0000000042626252524A4A4646420000"},
    {U'e', "0000000000003C42427E4040423C0000"},
    {U'x', "00000000000042422418182442420000"},
    {U't', "000000001010107C10101010100C0000"},
    {U'川', "1004108410841084108410841084108410841084108410842084208440048004"},
    {U'崎', "1020102011FC10505488550457FE540855E8552855285DE86528000800280010"},
    {U'下', "0000FFFE02000200020002000240022002100208020802000200020002000200"},
    {U'一', "0000000000000000000000000000FFFE00000000000000000000000000000000"},
    {U'站', "1020082008207E20003E04204420442025FC290429040F04F104410401FC0104"},
    {U'다', "00000000001000107F9040104010401E401040107F9000100010001000100000"},
    {U'음', "000007C008200820082007C0000000007FFC00001FF01010101010101FF00000"},
    {U'은', "000007C008200820082007C0000000007FFC000000001000100010001FF00000"},
};

// The dots of a unit of the glyphs above in the cell at X: one dot a font
// bit, columns from 1, rows from 2; bold adds the dot to the right.
std::set<std::pair<int, int>> unifontDots(std::u32string_view unit, int X, bool bold = false)
{
    std::set<std::pair<int, int>> dots;
    int left = 1;
    for (const char32_t c : unit) {
        const QByteArray hex(kUnifont.at(c));
        const int width = hex.size() / 16 * 4; // 2 digits a row: 8 dots; 4: 16
        for (int r = 0; r < 16; ++r) {
            const uint bits = hex.mid(r * width / 4, width / 4).toUInt(nullptr, 16);
            for (int k = 0; k < width; ++k)
                if (bits & (1u << (width - 1 - k)))
                    for (int b = 0; b <= (bold ? 1 : 0); ++b)
                        dots.insert({X + 3 * (left + k + b), 3 * (2 + r)});
        }
        left += width;
    }
    return dots;
}

// Each lit dot is a bit of the font's glyph, placed by the lattice's rule,
// and the prefix is the language's own, in the prefix colour.
TEST_F(ChimeiStripDots, OtherLanguagesDrawTheBitmapFontsGlyphs)
{
    const struct {
        Language language;
        const char16_t *name;
        int prefixMode;
        bool bold;
        std::vector<std::pair<std::u32string, int>> units, prefix; // unit and its x
    } cases[] = {
        {Language::En, u"Yako", 0, false, {{U"Ya", 81}, {U"ko", 297}}, {}},
        {Language::ZhHans, u"川崎", 0, false, {{U"川", 81}, {U"崎", 297}}, {}},
        {Language::Ko, u"다음은", 0, false, {{U"다", 54}, {U"음", 189}, {U"은", 324}}, {}},
        // The prefix takes its own cells; the name follows the layout for them.
        {Language::En, u"Yako", 2, false, {{U"Ya", 162}, {U"ko", 324}}, {{U"Ne", 0}, {U"xt", 54}}},
        {Language::En, u"Yako", 1, true, {{U"Ya", 162}, {U"ko", 324}}, {{U"Ne", 0}, {U"xt", 54}}},
        {Language::ZhHans, u"川崎", 2, false, {{U"川", 216}, {U"崎", 324}}, {{U"下", 0}, {U"一", 54}, {U"站", 108}}},
        {Language::ZhHant, u"川", 1, false, {{U"川", 270}}, {{U"下", 0}, {U"一", 54}, {U"站", 108}}},
        {Language::Ko, u"다음", 2, false, {{U"다", 216}, {U"음", 324}}, {{U"다", 0}, {U"음", 54}, {U"은", 108}}},
        // A lone half-width letter takes the left half of its cell.
        {Language::En, u"Yak", 0, false, {{U"Ya", 81}, {U"k", 297}}, {}},
    };
    for (const auto &c : cases) {
        const std::string name = QString::fromUtf16(c.name).toStdString() + " " +
                                 languageCode(c.language).toStdString() + " prefix " + std::to_string(c.prefixMode);
        strip.setLanguage(c.language);
        strip.setTsugiwaMode(static_cast<std::int16_t>(c.prefixMode));
        strip.setFontBold(c.bold);
        strip.setTsugiwaBold(c.bold);
        strip.SetChimei(QString::fromUtf16(c.name));
        std::set<std::pair<int, int>> wantName, wantPrefix;
        for (const auto &[unit, x] : c.units)
            wantName.merge(unifontDots(unit, x, c.bold));
        for (const auto &[unit, x] : c.prefix)
            wantPrefix.merge(unifontDots(unit, x, c.bold));
        EXPECT_EQ(litDots(strip, fore()), wantName) << name;
        EXPECT_EQ(litDots(strip, prefix()), wantPrefix) << name;
        EXPECT_FALSE(strip.scrolling()) << name;
    }
    // Japanese again takes the Japanese faces.
    strip.setLanguage(Language::Ja);
    strip.setTsugiwaMode(0);
    strip.setFontBold(false);
    strip.SetChimei(QStringLiteral("森"));
    EXPECT_EQ(litDots(strip, fore()), expectedDots(gothic(u"森"), 188, 0));
}

// Without the bitmap font the strip says so once and keeps showing the
// Japanese name, never a blank strip.
TEST_F(ChimeiStripDots, WithoutTheFontTheJapaneseNameShows)
{
    test::RecordingMessages said;
    const HexFont none;
    strip.setFont(&none);
    strip.setTsugiwaMode(2);
    strip.setLanguage(Language::En);
    strip.SetChimei(QStringLiteral("Yako"));
    EXPECT_FALSE(litDots(strip, fore()).empty()) << "drawn in the Japanese faces";
    strip.setLanguage(Language::Ja);
    strip.SetChimei(QStringLiteral("川崎"));
    const auto japanese = litDots(strip, fore());
    const auto japanesePrefix = litDots(strip, prefix());
    for (const Language language : {Language::En, Language::ZhHans, Language::Ko}) {
        strip.setLanguage(language);
        strip.SetChimei(QStringLiteral("Kawasaki"));
        EXPECT_EQ(litDots(strip, fore()), japanese);
        EXPECT_EQ(litDots(strip, prefix()), japanesePrefix);
        EXPECT_EQ(strip.name(), QStringLiteral("川崎"));
    }
    ASSERT_EQ(said.shown.size(), 1u);
    EXPECT_EQ(said.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(said.shown[0].text.contains(HexFont::defaultPath()));
}

TEST(ChimeiFacesInstalled, MsFacesResolveToIpaFaces)
{
    const struct {
        const char16_t *asked;
        const char *got;
    } cases[] = {{u"ＭＳ ゴシック", "IPAGothic"}, {u"ＭＳ 明朝", "IPAMincho"}, {u"ＭＳ Ｐゴシック", "IPAPGothic"}};
    (void)DotGlyphCache::render(gothic(u"a")); // installs the substitutions
    for (const auto &c : cases)
        EXPECT_EQ(QFontInfo(QFont(QString::fromUtf16(c.asked))).family(), QString::fromLatin1(c.got));
}

TEST(ChimeiProps, LimitsDefaultsAndSavedProperties)
{
    ChimeiStrip strip;
    const struct {
        std::int16_t written, stored;
    } modes[] = {{3, 0}, {-1, 0}, {2, 2}, {1, 1}};
    for (const auto &m : modes) {
        strip.setTsugiwaMode(m.written);
        EXPECT_EQ(strip.properties().TsugiwaMode, m.stored) << m.written;
    }
    strip.setFontMode(9); // stored unchecked
    EXPECT_EQ(strip.properties().FontMode, 9);

    const ChimeiProperties fresh = ChimeiProperties::newStrip();
    EXPECT_EQ(fresh.ForeColor, RGB(255, 192, 128));
    EXPECT_EQ(fresh.Speed, 5);
    EXPECT_EQ(fresh.ScrollStartWait, 1500);
    EXPECT_EQ(fresh.Appearance, 1);
    // The board's strip stores its drawing colour, which differs from the
    // saved default; everything else is at its default and not stored.
    EXPECT_EQ(fresh.toSaved(), (QVariantMap{{QStringLiteral("ForeColor"), QVariant::fromValue(RGB(255, 192, 128))}}));
    EXPECT_EQ(ChimeiProperties::savedDefaults().toSaved(), QVariantMap{});
    EXPECT_EQ(ChimeiProperties::fromSaved({}).ForeColor, 48895u);

    // Saved values come back as they stand, without the checks.
    ChimeiProperties odd = fresh;
    odd.TsugiwaMode = 5;
    odd.Speed = 0;
    odd.FontBold = true;
    EXPECT_EQ(ChimeiProperties::fromSaved(odd.toSaved()), odd);
}

} // namespace
} // namespace mirtos

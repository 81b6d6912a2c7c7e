#include "board/DotGlyphs.h"

#include "base/Fonts.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace mirtos {

QString chimeiFamily(ChimeiFace face)
{
    return face == ChimeiFace::Mincho ? QStringLiteral("ＭＳ 明朝") : QStringLiteral("ＭＳ ゴシック");
}

DotPattern DotGlyphCache::render(const DotGlyphRequest &request)
{
    ensureFontSubstitutions();
    QImage box(kGlyphBox, kGlyphBox, QImage::Format_RGB32);
    box.fill(Qt::white);

    QFont font(chimeiFamily(request.face));
    font.setPixelSize(request.pixelSize);
    font.setBold(request.bold);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferFullHinting);
    {
        QPainter p(&box);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(font);
        p.setPen(Qt::black);
        // The text's top-left corner at (0, y), as text is placed in a box.
        p.drawText(QPoint(0, request.y + QFontMetrics(font).ascent()), request.text);
    }

    DotPattern pattern;
    for (int j = 0; j < kGlyphBox; ++j) {
        const auto *line = reinterpret_cast<const QRgb *>(box.constScanLine(j));
        for (int i = 0; i < kGlyphBox; ++i)
            if ((line[i] & 0x00FFFFFF) == 0)
                pattern.set(static_cast<std::size_t>(j * kGlyphBox + i));
    }
    return pattern;
}

const HexFont::Glyph *hexGlyph(const HexFont &font, char32_t c)
{
    const HexFont::Glyph *glyph = font.find(c);
    return glyph ? glyph : font.find(U'\uFFFD');
}

DotPattern hexUnitPattern(const HexFont &font, std::u32string_view unit, bool bold)
{
    DotPattern pattern;
    int left = kHexLeft;
    for (const char32_t c : unit) {
        const HexFont::Glyph *glyph = hexGlyph(font, c);
        const int width = glyph && glyph->wide ? 16 : 8;
        if (glyph)
            for (int r = 0; r < HexFont::kRows; ++r) {
                const std::uint16_t bits = glyph->rows[static_cast<std::size_t>(r)];
                for (int k = 0; k < width; ++k) {
                    if (!(bits & (0x8000u >> k)))
                        continue;
                    const int i = left + k, j = kHexTop + r;
                    for (int b = 0; b <= (bold ? 1 : 0) && i + b < kGlyphBox; ++b)
                        pattern.set(static_cast<std::size_t>(j * kGlyphBox + i + b));
                }
            }
        left += width;
    }
    return pattern;
}

const DotPattern &DotGlyphCache::pattern(const DotGlyphRequest &request)
{
    const QString key = request.text + u'\x1F' + QChar(u'0' + static_cast<int>(request.face)) +
                        QString::number(request.pixelSize) + (request.bold ? u'b' : u'r') + QString::number(request.y);
    auto it = cache_.constFind(key);
    if (it != cache_.constEnd())
        return *it;
    if (cache_.size() >= kLimit)
        cache_.clear();
    ++renders_;
    return *cache_.insert(key, render(request));
}

DotGlyphCache &DotGlyphCache::shared()
{
    static DotGlyphCache cache;
    return cache;
}

} // namespace mirtos

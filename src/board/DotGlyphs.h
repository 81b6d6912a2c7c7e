#pragma once
// One character unit as an 18 x 18 dot pattern: rendered black on white,
// without smoothing, and every exactly-black pixel of the top-left 18 x 18
// becomes a dot. Patterns are cached, so a unit already seen renders no
// glyph again.

#include "board/ChimeiText.h"
#include "board/HexFont.h"

#include <QHash>
#include <QString>

#include <bitset>
#include <cstdint>
#include <string_view>

namespace mirtos {

inline constexpr int kGlyphBox = 18;
using DotPattern = std::bitset<kGlyphBox * kGlyphBox>; // bit j * 18 + i: column i, row j

inline bool dotAt(const DotPattern &p, int i, int j)
{
    return p.test(static_cast<std::size_t>(j * kGlyphBox + i));
}

// The face names the strip asks for; the one font-substitution place maps
// them to the installed Japanese faces.
QString chimeiFamily(ChimeiFace face);

// 14 pt and 12 pt at 96 dots per inch, as character heights.
inline constexpr int kGlyphPixels14pt = 19;
inline constexpr int kGlyphPixels12pt = 16;

struct DotGlyphRequest {
    QString text;
    ChimeiFace face = ChimeiFace::Gothic;
    int pixelSize = kGlyphPixels14pt;
    bool bold = false;
    int y = 0; // text position inside the glyph box

    friend bool operator==(const DotGlyphRequest &, const DotGlyphRequest &) = default;
};

// A unit of the bitmap font on the lattice, one font dot a dot, never
// scaled: the 16 x 16 glyph in columns 1 to 16 (centred, a dot free on
// each side) and rows 2 to 17, standing on the box's bottom row as the
// Japanese glyphs do, its Latin letters on their base line. Of a unit of
// two half-width glyphs the first takes columns 1 to 8, the second 9 to
// 16, as a Japanese half-width pair takes half a cell each; a lone
// half-width glyph takes the left half. A character the font lacks is
// drawn as its U+FFFD, or left blank. Bold also lights the dot right of
// every lit dot, as bitmap faces are emboldened. The font has one face, so
// the face modes leave it as it is.
inline constexpr int kHexLeft = 1;
inline constexpr int kHexTop = 2;
DotPattern hexUnitPattern(const HexFont &font, std::u32string_view unit, bool bold);

// A character's glyph, or the font's U+FFFD for one it lacks.
const HexFont::Glyph *hexGlyph(const HexFont &font, char32_t c);

class DotGlyphCache {
public:
    // The pattern of `request`, rendered on first use.
    const DotPattern &pattern(const DotGlyphRequest &request);

    // Renders without the cache.
    static DotPattern render(const DotGlyphRequest &request);

    std::uint64_t renders() const { return renders_; }
    qsizetype size() const { return cache_.size(); }
    void clear() { cache_.clear(); }

    // The cache is emptied when it would grow past this many patterns, so it
    // stays bounded however many names are shown.
    static constexpr qsizetype kLimit = 4096;

    // The cache the strips share.
    static DotGlyphCache &shared();

private:
    QHash<QString, DotPattern> cache_;
    std::uint64_t renders_ = 0;
};

} // namespace mirtos

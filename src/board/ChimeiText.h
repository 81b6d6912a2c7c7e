#pragma once
// How a stop name is cut into character cells and laid out on the strip, and
// which face each cell uses. Pure rules, no drawing.

#include "base/Language.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirtos {

enum class ChimeiFace { Gothic, Mincho };

// The code-page-932 code of a unit's first character, read as an unsigned
// 16-bit number: lead byte * 256 + trail byte, or the single byte.
std::uint16_t chimeiCharCode(const QByteArray &unitBytes);

// Non-kanji: the full-width symbol, digit, Latin, kana, Greek, Cyrillic and
// line-drawing rows (0x8000..0x889E). Everything else, single bytes
// included, is of the kanji class.
bool isKanjiClass(std::uint16_t code);
// Full-width digits and Latin letters (0x824F..0x829A).
bool isAlphanumeric(std::uint16_t code);

// The face of a name unit by FontMode (0 and anything outside 1..4: Gothic).
ChimeiFace nameFace(int fontMode, std::uint16_t code);

// The faces of "次" and "は" by TsugiwaFontMode (outside 0..3: both Gothic).
struct TsugiwaFaces {
    ChimeiFace tsugi;
    ChimeiFace wa;
};
TsugiwaFaces tsugiwaFaces(int tsugiwaFontMode);

// The prefix of the next stop in `language`: 「次は」, "Next", 「下一站」
// (simplified and traditional alike), 「다음은」.
QString prefixText(Language language);

// "丨" -> "ー", "｜" -> "－", "↓" -> "→", "↑" -> "←"; any other unit is kept.
QString substituteUnit(const QString &unit);

// A name cut into drawing units along character boundaries: a double-byte
// character is one unit; two consecutive single-byte characters share one;
// any other single byte stands alone (before a double-byte character, at the
// very end, or a byte that is not code page 932). Every unit is a cell.
struct ChimeiUnits {
    std::vector<QByteArray> units; // code page 932 bytes of each unit
    int cells = 0;                 // the n of the layout table
};
ChimeiUnits splitChimei(const QByteArray &nameBytes);

// Text in another script cut into units by the width of its glyphs, as
// splitChimei() does by bytes: a wide character is one unit; two
// consecutive narrow ones share one; any other narrow character stands
// alone. `wide` tells a character's width.
std::vector<std::u32string> splitByWidth(std::u32string_view text, const std::function<bool(char32_t)> &wide);

// The text a unit draws: its characters, with "?" for every byte sequence
// that is not code page 932.
QString chimeiUnitText(const QByteArray &unitBytes);

// The layout for n cells, with or without the prefix.
struct ChimeiLayout {
    int x0 = 0;    // left edge of the first name cell
    int pitch = 0; // distance between name cells
    int canvasWidth = 432;
    bool scrolls = false; // more than eight cells, prefix included
};
ChimeiLayout chimeiLayout(int cells, bool prefix);
// The layout after a prefix of `prefixCells` cells (0: none). Two cells
// and none follow the table; any other prefix spreads the name cells
// evenly over the rest of the strip, with equal gaps between them and at
// both ends, and scrolls from nine cells, prefix included.
ChimeiLayout chimeiLayout(int cells, int prefixCells);

inline constexpr int kChimeiStripWidth = 432;
inline constexpr int kChimeiStripHeight = 56;
inline constexpr int kChimeiCell = 54;

} // namespace mirtos

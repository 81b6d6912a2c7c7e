#include "board/HexFont.h"

#include <QFile>

#include <algorithm>
#include <future>
#include <mutex>

namespace mirtos {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The digits of `text` as one number; false on anything else, on no digit
// or on more than `most` digits.
bool readHex(QByteArrayView text, qsizetype most, std::uint32_t &value)
{
    if (text.isEmpty() || text.size() > most)
        return false;
    value = 0;
    for (const char c : text) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}

bool readLine(QByteArrayView line, char32_t &code, HexFont::Glyph &glyph)
{
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return false;
    std::uint32_t cp = 0;
    if (!readHex(line.first(colon), 6, cp) || cp > 0x10FFFF)
        return false;
    const QByteArrayView rows = line.sliced(colon + 1);
    if (rows.size() != 2 * HexFont::kRows && rows.size() != 4 * HexFont::kRows)
        return false;
    glyph.wide = rows.size() == 4 * HexFont::kRows;
    const qsizetype digits = glyph.wide ? 4 : 2;
    for (int r = 0; r < HexFont::kRows; ++r) {
        std::uint32_t bits = 0;
        if (!readHex(rows.sliced(r * digits, digits), digits, bits))
            return false;
        glyph.rows[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(glyph.wide ? bits : bits << 8);
    }
    code = static_cast<char32_t>(cp);
    return true;
}

} // namespace

bool HexFont::load(QByteArrayView bytes)
{
    glyphs_.clear();
    bytes = bytes.first(std::min(bytes.size(), kMaxFileBytes));
    qsizetype pos = 0;
    while (pos < bytes.size() && size() < kMaxGlyphs) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        char32_t code = 0;
        Glyph glyph;
        if (line.size() <= kMaxLineBytes && readLine(line, code, glyph))
            glyphs_.emplace_back(code, glyph);
    }
    // The file comes sorted; a stable sort keeps the first of two lines for
    // one code point in front, and unique() drops the others.
    const auto byCode = [](const auto &a, const auto &b) { return a.first < b.first; };
    std::stable_sort(glyphs_.begin(), glyphs_.end(), byCode);
    const auto sameCode = [](const auto &a, const auto &b) { return a.first == b.first; };
    glyphs_.erase(std::unique(glyphs_.begin(), glyphs_.end(), sameCode), glyphs_.end());
    glyphs_.shrink_to_fit();
    return !glyphs_.empty();
}

const HexFont::Glyph *HexFont::find(char32_t c) const
{
    const auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), c,
                                     [](const auto &entry, char32_t code) { return entry.first < code; });
    return it != glyphs_.end() && it->first == c ? &it->second : nullptr;
}

const HexFont &HexFont::installed()
{
    // Never destroyed: a preload may still be reading into it while the
    // program's statics are torn down, and its exit waits for that reading.
    static HexFont &font = *new HexFont;
    static std::once_flag once;
    std::call_once(once, [] {
        QFile file(defaultPath());
        if (file.open(QIODevice::ReadOnly))
            font.load(file.read(kMaxFileBytes));
    });
    return font;
}

void HexFont::preloadInstalled()
{
    // Kept until the program ends, whose exit then waits for the reading.
    static const std::shared_future<void> reading = std::async(std::launch::async, [] { installed(); }).share();
    (void)reading;
}

} // namespace mirtos

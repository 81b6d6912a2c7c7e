// Any bytes as a .hex font: reading must never go past the data, it reads
// something exactly when it says so, no glyph lies above U+10FFFF, a
// half-width glyph keeps its low byte clear, and a second reading agrees.
#include "board/HexFont.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    mirtos::HexFont font;
    const bool read = font.load(bytes);
    if (read == font.empty() || font.size() > mirtos::HexFont::kMaxGlyphs)
        std::abort();
    for (char32_t c : {U'\0', U'A', U'\uFFFD', char32_t{0x10FFFF}, char32_t{0x110000}}) {
        const mirtos::HexFont::Glyph *glyph = font.find(c);
        if (c > 0x10FFFF && glyph)
            std::abort();
        if (glyph && !glyph->wide)
            for (const std::uint16_t row : glyph->rows)
                if (row & 0xFF)
                    std::abort();
    }
    mirtos::HexFont again;
    if (again.load(bytes) != read || again.size() != font.size())
        std::abort();
    return 0;
}

#pragma once
// A bitmap font in the .hex form of GNU Unifont (Debian's unifont package):
// one glyph a line, "0041:0000000018242442427E424242420000", the code point
// in hex, then 16 rows of 8 dots (32 digits, half width) or of 16 dots (64
// digits, full width), top row first, the leftmost dot in the highest bit.
// The strip draws English, Chinese and Korean in it.

#include <QByteArrayView>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace mirtos {

class HexFont {
public:
    static constexpr int kRows = 16;
    struct Glyph {
        // Row r, dot c (0 leftmost) is lit when bit 15 - c of rows[r] is set.
        std::array<std::uint16_t, kRows> rows{};
        bool wide = false; // 16 dots wide; else 8 (bits 15..8 only)
    };

    // Larger files, longer lines and more glyphs than these are not read.
    static constexpr qsizetype kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxLineBytes = 256;
    static constexpr qsizetype kMaxGlyphs = 0x110000;

    // Where Debian's unifont package puts the file.
    static QString defaultPath() { return QStringLiteral("/usr/share/unifont/unifont.hex"); }
    // The file at defaultPath(), read once; empty when missing or unreadable.
    // Safe from any thread: the first caller reads, the others wait.
    static const HexFont &installed();
    // Starts reading installed() on a thread of its own, so its first use
    // on the interface thread finds it read.
    static void preloadInstalled();

    // Reads the lines of a .hex file; lines that do not read so (a code
    // point above U+10FFFF, a row count other than 32 or 64 digits, a stray
    // character) are skipped, and of two lines for one code point the
    // first counts. False when no line reads.
    bool load(QByteArrayView bytes);

    const Glyph *find(char32_t c) const;
    qsizetype size() const { return static_cast<qsizetype>(glyphs_.size()); }
    bool empty() const { return glyphs_.empty(); }

    // True the first time only: whoever finds the font empty says so once.
    bool firstMissingNotice() const { return !missingSaid_.exchange(true); }

private:
    std::vector<std::pair<char32_t, Glyph>> glyphs_; // sorted by code point
    mutable std::atomic<bool> missingSaid_{false};
};

} // namespace mirtos

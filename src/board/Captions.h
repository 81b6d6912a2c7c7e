#pragma once
// The ticket-number captions over the fare cells: twelve numbering styles,
// counting from 1 or 0, or a word first and then counting on.

#include <QString>

#include <array>
#include <optional>

namespace mirtos {

struct CaptionSet {
    std::array<QString, 40> texts; // captions 1 to 40
    bool firstIsWord = false;      // caption 1 takes the ordinary face, not the digit face
};

// The captions of `style` (0 to 11); nothing for any other style.
std::optional<CaptionSet> seirikenCaptions(int style, bool zeroPad);

// k in full-width digits, two digits with the leading zero when asked.
QString captionNumber(int k, bool zeroPad);

// Whether a caption is a number of two or more full-width digits, which the
// board draws tight, as one number: at their full width "１１" would read
// as two.
bool captionDrawnTight(const QString &text);

} // namespace mirtos

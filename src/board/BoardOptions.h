#pragma once
// What the board shows by the user's options: the captions, the cells' and
// the strip's colours and faces, and the panel picture of each backlight
// state. The program fills it from its options record.

#include "base/OleColor.h"

#include <QString>

#include <array>
#include <cstdint>

namespace mirtos {

struct BoardOptions {
    bool captionsShown = true;
    std::int16_t captionStyle = 0;
    std::int16_t captionZeroPad = 0;
    // The captions' colour for OFF, ON1 and ON2.
    std::array<OleColor, 3> captionColours{};

    OleColor cellBack = 0;
    OleColor cellBase = 0;
    OleColor cellLit = 0;

    OleColor stripBack = 0;
    OleColor stripFore = 0;
    std::int16_t stripFontMode = -1;
    bool stripBold = false;
    std::int16_t tsugiwaMode = -1;
    OleColor tsugiwaColour = 0;
    std::int16_t tsugiwaFontMode = -1;
    bool tsugiwaBold = false;

    // Per backlight state: the user's own picture file instead of the
    // built-in slot. A missing file keeps the picture shown.
    std::array<bool, 3> ownPicture{};
    std::array<QString, 3> picturePath;
};

} // namespace mirtos

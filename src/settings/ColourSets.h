#pragma once
// Ready-made colour sets for the board: the fare cells, the stop-name strip
// with its "次は" prefix and the ticket-number captions, chosen together.
// A set is no option of its own: choosing one writes its colours into the
// record's fields, and the record's colours show which set, if any, they are.

#include "base/OleColor.h"
#include "settings/Options.h"

#include <QString>

#include <array>
#include <optional>

namespace mirtos {

struct BoardColours {
    OleColor cellBack = 0;
    OleColor cellUnlit = 0;
    OleColor cellLit = 0;
    OleColor stripBack = 0;
    OleColor stripDot = 0;
    OleColor prefix = 0;
    std::array<OleColor, 3> captions{}; // backlight OFF, ON1, ON2

    friend bool operator==(const BoardColours &, const BoardColours &) = default;
};

struct ColourSet {
    QString name; // as the chooser lists it
    BoardColours colours;
};

// 「既定」 (the design's colours, as the record starts), 「LED (橙)」,
// 「LED (赤)」, 「液晶 (緑)」, in the chooser's order.
const std::array<ColourSet, 4> &colourSets();

// The set a first start (no settings file yet) shows: 「LED (橙)」, the one
// that looks most like a real board. 「既定」 stays in the list, and a
// settings file keeps whatever colours it holds.
const ColourSet &firstStartColourSet();

// A first start's look: the ticket numbers counted on in their greens and
// the first-start colour set.
void setFirstStartLook(Options &options);

BoardColours boardColoursOf(const Options &options);
void setBoardColours(Options &options, const BoardColours &colours);

// The set whose colours the record holds, every one of them; none when the
// user mixed or chose colours of their own.
std::optional<std::size_t> colourSetOf(const Options &options);

} // namespace mirtos

/*
 * Copies the options the board shows into the board's own struct, field by field, and turns the
 * numeric flags into bools on the way.
 */
#include "app/BoardOptionsOf.h"

namespace mirtos {

BoardOptions boardOptionsOf(const Options &o)
{
    BoardOptions b;
    b.captionsShown = o.AutoSeiriNum != 0;
    b.captionStyle = o.SeiriNumStyle;
    b.captionZeroPad = o.SeiriNumZeroPad;
    b.captionColours = o.SeiriNumColor;
    b.cellBack = o.DegitBackColor;
    b.cellBase = o.DegitBaseColor;
    b.cellLit = o.DegitLitColor;
    b.stripBack = o.ChimeiBackColor;
    b.stripFore = o.ChimeiForeColor;
    b.stripFontMode = o.ChimeiFontMode;
    // Only 1 means bold; 2 leaves it off, though the caption flag above takes any non-zero value.
    b.stripBold = o.ChimeiBold == 1;
    b.tsugiwaMode = o.TsugiwaMode;
    b.tsugiwaColour = o.TsugiwaColor;
    b.tsugiwaFontMode = o.TsugiwaFontMode;
    b.tsugiwaBold = o.TsugiwaBold == 1;
    // A slot needs both the common flag and its own.
    for (std::size_t i = 0; i < 3; ++i)
        b.ownPicture[i] = o.PanelIndividual == 1 && o.PanelUser[i] == 1;
    b.picturePath = o.PanelPath;
    return b;
}

} // namespace mirtos

#pragma once
// Draws a digit cell: an unlit "8" in every position, the shown text over
// them in the lit colour, right-aligned. Position by position, each glyph
// scaled to fit the position box of the cell's size step.

#include "board/DegitCell.h"

#include <QFont>
#include <QImage>

namespace mirtos {

class DegitRenderer {
public:
    // The cell's size in device-independent pixels.
    static QSize cellSize(const DegitCell &cell);

    // The face a cell draws with: its digit face in bold (there is no
    // platform here that asks for the regular, spaced style).
    static QFont face(const DegitCell &cell);

    // A picture of the cell at `devicePixelRatio` (crisp on HiDPI screens).
    // Pictures are cached by what they show, for the interface thread;
    // renderUncached() may be called on any thread.
    static QImage render(const DegitCell &cell, qreal devicePixelRatio = 1.0);
    static QImage renderUncached(const DegitCell &cell, qreal devicePixelRatio = 1.0);

    // A picture that shows only the background, as a new cell does before
    // its first drawing.
    static QImage background(const DegitCell &cell, qreal devicePixelRatio = 1.0);
};

} // namespace mirtos

#pragma once
// The built-in panel picture: a 614 x 304 fare-board face drawn by our own
// code, over which the board places its cells, captions and strip.

#include <QImage>

namespace mirtos {

// The picture at `devicePixelRatio` (its logical size is always 614 x 304).
QImage builtInPanelPicture(qreal devicePixelRatio = 1.0);

} // namespace mirtos

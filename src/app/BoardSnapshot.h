#pragma once
// The picture `--snapshot` writes: the board's scene at a whole-number
// scale, with the chosen outside.

#include "board/BoardScene.h"

#include <QImage>

namespace mirtos {

// The face is the picture whole, corners too, as the window's own grab.
QImage boardSnapshot(BoardScene scene, int scale, BoardScene::Background background, const QColor &chroma);

} // namespace mirtos

#pragma once
// The board's scene as one picture at a whole-number scale or any size, with
// the chosen outside: what a snapshot file, a recording and the remote control show.

#include "board/BoardScene.h"

#include <QImage>

namespace mirtos {

// The face is the picture whole, corners too, as the window's own grab.
QImage boardSnapshot(BoardScene scene, int scale, BoardScene::Background background, const QColor &chroma);
// At `size` pixels: the scene draws anew at that scale, whole or not.
QImage boardSnapshot(BoardScene scene, QSize size, BoardScene::Background background, const QColor &chroma);

} // namespace mirtos

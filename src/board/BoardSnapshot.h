#pragma once
// The board's scene as one picture at a whole-number scale or any size, with
// the chosen outside: what a snapshot file, a recording and the remote control show.

#include "board/BoardScene.h"

#include <QImage>

namespace mirtos {

class BoardPaintCache;

// The face is the picture whole, corners too, as the window's own grab.
// Without a cache, the interface thread's.
QImage boardSnapshot(BoardScene scene, int scale, BoardScene::Background background, const QColor &chroma);
QImage boardSnapshot(BoardScene scene, int scale, BoardScene::Background background, const QColor &chroma,
                     BoardPaintCache &cache);
// At `size` pixels: the scene draws anew at that scale, whole or not.
QImage boardSnapshot(BoardScene scene, QSize size, BoardScene::Background background, const QColor &chroma);
QImage boardSnapshot(BoardScene scene, QSize size, BoardScene::Background background, const QColor &chroma,
                     BoardPaintCache &cache);

} // namespace mirtos

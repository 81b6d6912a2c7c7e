#include "board/BoardSnapshot.h"

#include "board/BoardPaintCache.h"

#include <QPainter>

#include <utility>

namespace mirtos {

QImage boardSnapshot(BoardScene scene, int scale, BoardScene::Background background, const QColor &chroma)
{
    return boardSnapshot(std::move(scene), BoardScene::logicalSize() * scale, background, chroma,
                         BoardPaintCache::interfaceThread());
}

QImage boardSnapshot(BoardScene scene, int scale, BoardScene::Background background, const QColor &chroma,
                     BoardPaintCache &cache)
{
    return boardSnapshot(std::move(scene), BoardScene::logicalSize() * scale, background, chroma, cache);
}

QImage boardSnapshot(BoardScene scene, QSize size, BoardScene::Background background, const QColor &chroma)
{
    return boardSnapshot(std::move(scene), size, background, chroma, BoardPaintCache::interfaceThread());
}

QImage boardSnapshot(BoardScene scene, QSize size, BoardScene::Background background, const QColor &chroma,
                     BoardPaintCache &cache)
{
    scene.outline = false;
    scene.background = background;
    scene.chroma = chroma;
    const bool alpha = background == BoardScene::Background::Transparent;
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(Qt::transparent) : QColor(Qt::black));
    QPainter p(&image);
    scene.paint(p, QRectF(QPointF(0, 0), QSizeF(size)), cache);
    p.end();
    return image;
}

} // namespace mirtos

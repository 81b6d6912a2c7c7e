#include "board/BoardSnapshot.h"

#include <QPainter>

namespace mirtos {

QImage boardSnapshot(BoardScene scene, int scale, BoardScene::Background background, const QColor &chroma)
{
    scene.outline = false;
    scene.background = background;
    scene.chroma = chroma;
    const QSize size = BoardScene::logicalSize() * scale;
    const bool alpha = background == BoardScene::Background::Transparent;
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(Qt::transparent) : QColor(Qt::black));
    QPainter p(&image);
    scene.paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    p.end();
    return image;
}

} // namespace mirtos

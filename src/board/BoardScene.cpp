#include "board/BoardScene.h"

#include "board/BoardGeometry.h"
#include "board/ChimeiStrip.h"
#include "board/DegitRenderer.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace mirtos {

namespace {

// The picture stretched to `device` pixels, smoothly. A board redraws the
// same picture at the same size on every frame: the last few stay.
QImage scaledPicture(const QImage &picture, const QSize &device)
{
    struct Entry {
        qint64 key;
        QSize size;
        QImage image;
    };
    static std::vector<Entry> cache;
    for (const Entry &e : cache)
        if (e.key == picture.cacheKey() && e.size == device)
            return e.image;
    if (cache.size() >= 3)
        cache.erase(cache.begin());
    QImage image =
        picture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    cache.push_back({picture.cacheKey(), device, image});
    return image;
}

bool isWhole(qreal v)
{
    return std::abs(v - std::round(v)) < 1e-9;
}

void paintCell(QPainter &p, const BoardScene::Cell &cell, qreal scale)
{
    if (!cell.visible)
        return;
    p.fillRect(cell.rect, toQColor(cell.fill));
    const QImage picture =
        cell.drawn ? DegitRenderer::render(cell.shown, scale) : DegitRenderer::background(cell.shown, scale);
    p.drawImage(QPointF(cell.rect.topLeft()), picture);
}

} // namespace

QSize BoardScene::logicalSize()
{
    return board::kBoardSize;
}

QRegion BoardScene::outlineRegion(const QSize &size, qreal scale)
{
    // A rounded rectangle as a hard-edged mask.
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    const qreal radius = board::kCornerEllipse / 2.0 * scale;
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    p.end();
    return QRegion(mask);
}

void BoardScene::paint(QPainter &p, const QRectF &target) const
{
    const QSizeF logical(board::kBoardSize);
    const QRectF board(QPointF(0, 0), logical);
    p.save();
    p.translate(target.topLeft());
    p.scale(target.width() / logical.width(), target.height() / logical.height());

    // Device pixels per design pixel; an unscaled, pixel-aligned target
    // draws exactly as the board window does.
    const QTransform device = p.deviceTransform();
    const qreal sx = std::abs(device.m11()), sy = std::abs(device.m22());
    const qreal scale = qMax(sx, sy);
    const bool unscaled = device.type() <= QTransform::TxTranslate && isWhole(device.dx()) && isWhole(device.dy());
    const QRectF visible = p.hasClipping() ? p.clipBoundingRect().intersected(board) : board;
    if (visible.isEmpty()) {
        p.restore();
        return;
    }
    const auto shows = [&visible](const QRect &r) { return visible.intersects(QRectF(r)); };

    // Only the picture reaches the corners.
    p.save();
    if (outline) {
        if (unscaled)
            p.setClipRegion(outlineRegion(board::kBoardSize, 1.0), Qt::IntersectClip);
        else {
            QPainterPath path;
            path.addRoundedRect(board, board::kCornerEllipse / 2.0, board::kCornerEllipse / 2.0);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setClipPath(path, Qt::IntersectClip);
        }
    }
    if (unscaled) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(board, picture);
    } else if (!picture.isNull()) {
        const QSize pixels(qRound(logical.width() * sx), qRound(logical.height() * sy));
        const QImage scaled = scaledPicture(picture, pixels);
        p.drawImage(board, scaled, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    p.restore();

    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Caption &caption = captions[i];
        if (caption.visible && !caption.text.isEmpty() && shows(caption.rect)) {
            // As a label draws it: centred, tabs expanded, left to right.
            p.setFont(caption.font);
            p.setPen(caption.colour);
            p.drawText(caption.rect, Qt::AlignCenter | Qt::TextExpandTabs | Qt::TextForceLeftToRight, caption.text);
        }
        if (shows(cells[i].rect))
            paintCell(p, cells[i], scale);
    }
    for (const Cell &cell : clock)
        if (shows(cell.rect))
            paintCell(p, cell, scale);

    if (strip && shows(board::kStripRect)) {
        p.translate(board::kStripRect.topLeft());
        strip->paint(p, scale);
    }
    p.restore();
}

} // namespace mirtos

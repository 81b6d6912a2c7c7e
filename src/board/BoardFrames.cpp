#include "board/BoardFrames.h"

#include "board/BoardSnapshot.h"

#include <QPainter>

#include <cstring>

namespace mirtos {

BoardFrames::BoardFrames(int scale, BoardScene::Background background, const QColor &chroma)
    : BoardFrames(BoardScene::logicalSize() * scale, background, chroma)
{}

BoardFrames::BoardFrames(QSize size, BoardScene::Background background, const QColor &chroma)
    : size_(size), background_(background), chroma_(chroma)
{}

BoardFrames::Change BoardFrames::update(const BoardScene &scene)
{
    if (!last_ || !last_->sameBesideStrip(scene)) {
        image_ = QImage(); // not two pictures at once
        image_ = boardSnapshot(scene, size_, background_, chroma_, cache_);
        last_ = scene;
        return {Change::Kind::Whole, image_.rect()};
    }
    if (!scene.hasStrip())
        return {};
    const QRectF target(QPointF(0, 0), QSizeF(image_.size()));
    const QRect strip = BoardScene::stripPixels(target).intersected(image_.rect());
    if (strip.isEmpty())
        return {};
    // Keep the strip's pixels to tell whether the repaint moved any.
    const auto bytes = static_cast<size_t>(strip.width()) * 4;
    before_.resize(static_cast<qsizetype>(bytes) * strip.height());
    for (int y = 0; y < strip.height(); ++y)
        std::memcpy(before_.data() + bytes * static_cast<size_t>(y),
                    std::as_const(image_).constScanLine(strip.top() + y) + strip.left() * 4, bytes);
    {
        BoardScene alone = scene;
        alone.outline = false;
        alone.background = background_;
        alone.chroma = chroma_;
        QPainter p(&image_);
        p.setClipRect(strip);
        alone.paint(p, target, cache_);
    }
    for (int y = 0; y < strip.height(); ++y)
        if (std::memcmp(before_.constData() + bytes * static_cast<size_t>(y),
                        std::as_const(image_).constScanLine(strip.top() + y) + strip.left() * 4, bytes) != 0)
            return {Change::Kind::Strip, strip};
    return {};
}

} // namespace mirtos

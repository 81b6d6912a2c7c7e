#pragma once
// The board's picture kept from frame to frame at one size: each update
// repaints only what moved and says what that was, so a recording or a
// live stream sends the strip alone while only a name scrolls. It paints
// with a cache of its own: a still scene (BoardScene::still()) may be
// brought in on another thread, one thread at a time.

#include "board/BoardPaintCache.h"
#include "board/BoardScene.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>

#include <optional>

namespace mirtos {

class BoardFrames {
public:
    // What an update changed in the picture.
    struct Change {
        enum class Kind { Nothing, Strip, Whole };
        Kind kind = Kind::Nothing;
        QRect rect; // the changed pixels of the picture; empty for Nothing
        friend bool operator==(const Change &, const Change &) = default;
    };

    BoardFrames(int scale, BoardScene::Background background, const QColor &chroma);
    // At `size` pixels, whole board sizes or not.
    BoardFrames(QSize size, BoardScene::Background background, const QColor &chroma);

    // Brings the picture to `scene`: the whole board when anything beside
    // the strip differs from the last whole paint (or on the first update),
    // else the strip's rectangle when its pixels moved, else nothing.
    Change update(const BoardScene &scene);

    // The board as last updated (null before the first update), as
    // boardSnapshot paints it.
    const QImage &image() const { return image_; }

private:
    QSize size_;
    BoardScene::Background background_;
    QColor chroma_;
    QImage image_;
    std::optional<BoardScene> last_; // the scene of the last whole paint
    QByteArray before_;              // the strip's pixels before a repaint
    BoardPaintCache cache_;
};

} // namespace mirtos

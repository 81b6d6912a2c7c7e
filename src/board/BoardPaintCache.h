#pragma once
// What painting the board keeps from one paint to the next at its size:
// the picture stretched to that size with the captions over it, the
// rounded outline, the digit cells' pictures and the strip's canvas at
// that density. A painter keeps one for as long as it paints (the board
// window the interface thread's, a recording or a live stream its own),
// and dropping it frees them all. One thread at a time uses a cache.
// (Drawn with the scene itself, in BoardScene.cpp.)

#include "board/BoardScene.h"
#include "board/ChimeiStrip.h"
#include "board/DegitPictures.h"

#include "base/RecentCache.h"

#include <QImage>
#include <QRegion>
#include <QSize>

#include <array>
#include <optional>
#include <utility>

namespace mirtos {

class BoardPaintCache {
public:
    // Whether a stretched picture stays after its backdrop was drawn: the
    // window goes back and forth between a few pictures (the backlights)
    // at one size; a painter of large frames keeps only the backdrop.
    enum class Stretched { Dropped, Kept };
    explicit BoardPaintCache(Stretched stretched = Stretched::Dropped) : keepStretched_(stretched == Stretched::Kept) {}

    // The picture stretched to `device` pixels, smoothly, with the captions
    // over it: what changes only with the backlight and the options.
    QImage backdrop(const QImage &picture, const std::array<BoardScene::Caption, 40> &captions, const QSize &device);
    // The outline at a device size, as a clip.
    const QRegion &outline(const QSize &device, qreal scale);
    // A cell's picture at `devicePixelRatio`.
    QImage cell(const DegitCell &cell, qreal devicePixelRatio) { return cells_.get(cell, devicePixelRatio); }
    // The still strip's canvas at `devicePixelRatio`, drawn once for each of its canvases.
    const QImage &stripCanvas(const ChimeiStrip::Still &still, qreal devicePixelRatio);

    void clear();

    // The interface thread's, for the board window and whatever paints
    // there without a cache of its own.
    static BoardPaintCache &interfaceThread();

private:
    bool keepStretched_;
    RecentCache<std::pair<qint64, QSize>, QImage, 3> stretched_;
    struct Backdrop {
        qint64 picture = 0;
        QSize size;
        std::array<BoardScene::Caption, 40> captions;
        QImage image;
    };
    std::optional<Backdrop> backdrop_;
    RecentCache<std::pair<QSize, qreal>, QRegion, 4> outlines_;
    DegitPictures cells_;
    RecentCache<std::pair<std::uint64_t, qreal>, QImage, 2> stripCanvases_;
};

} // namespace mirtos

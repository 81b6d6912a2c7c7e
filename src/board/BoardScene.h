#pragma once
// The whole board as one picture: the panel picture, the forty fare cells
// under their ticket-number captions, the clock cells, the late-night and
// fare-kind lamps,
// the stop-name strip and the rounded outline, drawn at any size. Its coordinates are the
// board's design pixels (614 x 304); painted at that size it matches the
// board window pixel for pixel, and at any other size the digits and dots
// are drawn anew at the target's pixel density rather than enlarged.
//
// A scene is a view of the board's state as it stands: the board hands out
// a fresh one whenever it is to be drawn. The strip is shared, not copied,
// since its scroll position moves with the clock; still() gives a copy that
// shares nothing the board changes, to paint on another thread.

#include "base/OleColor.h"
#include "board/ChimeiStrip.h"
#include "board/DegitCell.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <optional>

class QPainter;

namespace mirtos {

class BoardPaintCache;

class BoardScene {
public:
    // One digit cell as it shows: its rectangle filled with `fill`, then the
    // picture of `shown` (or only its background before its first drawing).
    struct Cell {
        QRect rect;
        OleColor fill = DegitCell::kDefaultBackColor;
        DegitCell shown;
        bool drawn = false;
        bool visible = true;
        friend bool operator==(const Cell &, const Cell &) = default;
    };
    // One ticket-number caption: its text centred in its rectangle.
    struct Caption {
        QRect rect;
        QString text;
        QFont font;
        QColor colour;
        bool visible = true;
        friend bool operator==(const Caption &, const Caption &) = default;
    };

    // The late-night lamp 「深夜」 in its place between the strip and the
    // captions: lit while late-night fares are in effect, drawn as a small
    // cell of its own in the cells' colours; unlit, the picture shows there.
    struct Lamp {
        bool lit = false;
        OleColor back = DegitCell::kDefaultBackColor;
        OleColor text = DegitCell::kDefaultDegitForeColor;
        friend bool operator==(const Lamp &, const Lamp &) = default;
    };

    // The fare-kind lamps beside it, naming the kind of fare the table
    // shows as riders read it (大人 / 小児, 現金 / IC): drawn as the lit
    // late-night lamp is, on a route with more than one kind; an empty text
    // leaves its place to the picture.
    struct KindLamp {
        QString text;
        OleColor back = DegitCell::kDefaultBackColor;
        OleColor ink = DegitCell::kDefaultDegitForeColor;
        friend bool operator==(const KindLamp &, const KindLamp &) = default;
    };

    // The picture behind everything, stretched over the board.
    QImage picture;
    std::array<Cell, 40> cells;       // fare cells 1 to 40
    std::array<Caption, 40> captions; // captions 1 to 40
    std::array<Cell, 2> clock;        // 0 hours, 1 minutes
    Lamp lateNight;
    std::array<KindLamp, 2> fareKind; // at board::fareKindRect(0) and (1)
    // The strip at its place on the board; none leaves its place to the picture.
    ChimeiStrip *strip = nullptr;
    // The strip as it showed when the scene was made still, in place of `strip`.
    std::optional<ChimeiStrip::Still> stillStrip;
    // Whether the board is cut to its rounded outline; outside it nothing
    // is drawn.
    bool outline = false;

    // What shows outside the rounded outline: the picture as designed, one
    // solid colour for keying out in a video, or nothing at all (alpha 0,
    // on a target that keeps alpha). Inside the outline every choice draws
    // the same board.
    enum class Background { Face, Chroma, Transparent };
    Background background = Background::Face;
    QColor chroma = QColor(0, 255, 0); // the colour outside, for Chroma

    // Whether the two draw the same board but for what the strip shows:
    // a recording then repaints the strip alone.
    bool sameBesideStrip(const BoardScene &other) const;

    // Whether a strip shows, live or still.
    bool hasStrip() const;
    // The scene with its strip as it shows now (read from the clock here):
    // it shares nothing the board changes afterwards, so another thread may
    // paint it, with a cache of its own.
    BoardScene still() const;

    // Draws the board into `target` (in the painter's coordinates). Parts
    // outside the painter's clip are skipped, so a frame of the strip alone
    // costs only the strip. Without a cache, the interface thread's.
    void paint(QPainter &painter, const QRectF &target) const;
    void paint(QPainter &painter, const QRectF &target, BoardPaintCache &cache) const;

    // The board's design size: the scene's coordinates.
    static QSize logicalSize();
    // The pixels the strip covers when the board is drawn into `target`, at
    // one pixel a unit: a frame of the strip alone repaints just these.
    static QRect stripPixels(const QRectF &target);
    // The rounded outline at `size` device pixels, as the board window cuts
    // itself at its design size.
    static QRegion outlineRegion(const QSize &size, qreal scale);
};

} // namespace mirtos

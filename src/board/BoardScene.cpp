#include "board/BoardScene.h"

#include "base/Fonts.h"
#include "base/RecentCache.h"

#include "board/BoardGeometry.h"
#include "board/Captions.h"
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
    static RecentCache<std::pair<qint64, QSize>, QImage, 3> cache;
    return cache.get({picture.cacheKey(), device}, [&] {
        return picture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    });
}

// The outline at a device size, as a clip; the same few sizes recur.
const QRegion &cachedOutline(const QSize &device, qreal scale)
{
    static RecentCache<std::pair<QSize, qreal>, QRegion, 4> cache;
    return cache.get({device, scale}, [&] { return BoardScene::outlineRegion(device, scale); });
}

bool sameCaptions(const std::array<BoardScene::Caption, 40> &a, const std::array<BoardScene::Caption, 40> &b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].rect != b[i].rect || a[i].text != b[i].text || a[i].font != b[i].font || a[i].colour != b[i].colour ||
            a[i].visible != b[i].visible)
            return false;
    return true;
}

// A number of full-width digits set tight: each digit keeps its shape, but
// the digits stand a small gap apart, ink to ink, and the number is centred
// as a whole. Set at their full width, "１１" would read as two numbers.
void paintTightCaption(QPainter &p, const BoardScene::Caption &caption)
{
    const QFontMetricsF fm(caption.font);
    const qreal gap = fm.horizontalAdvance(caption.text.front()) / 8;
    std::vector<QRectF> inks;
    qreal width = gap * qreal(caption.text.size() - 1);
    for (const QChar c : caption.text) {
        inks.push_back(fm.tightBoundingRect(QString(c)));
        width += inks.back().width();
    }
    qreal x = caption.rect.x() + (caption.rect.width() - width) / 2;
    for (qsizetype i = 0; i < caption.text.size(); ++i) {
        const QRectF &ink = inks[static_cast<std::size_t>(i)];
        // The digit's origin where its ink starts at x; centred up and down
        // as any caption is.
        const QRectF at(x - ink.left(), caption.rect.y(), 2 * fm.horizontalAdvance(caption.text[i]),
                        caption.rect.height());
        p.drawText(at, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight, QString(caption.text[i]));
        x += ink.width() + gap;
    }
}

void paintCaptions(QPainter &p, const std::array<BoardScene::Caption, 40> &captions)
{
    for (const BoardScene::Caption &caption : captions) {
        if (!caption.visible || caption.text.isEmpty())
            continue;
        p.setFont(caption.font);
        p.setPen(caption.colour);
        if (captionDrawnTight(caption.text)) {
            paintTightCaption(p, caption);
            continue;
        }
        // As a label draws it: centred, tabs expanded, left to right.
        p.drawText(caption.rect, Qt::AlignCenter | Qt::TextExpandTabs | Qt::TextForceLeftToRight, caption.text);
    }
}

// The lamp as a small cell: its face in the cells' background, 「深夜」 in
// their lit colour.
void paintLamp(QPainter &p, const BoardScene::Lamp &lamp)
{
    ensureFontSubstitutions();
    QFont face(QStringLiteral("ＭＳ ゴシック"));
    face.setPixelSize(15);
    face.setBold(true);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(lamp.back));
    p.drawRoundedRect(QRectF(board::kLateNightRect), 3, 3);
    p.setFont(face);
    p.setPen(toQColor(lamp.text));
    p.drawText(board::kLateNightRect, Qt::AlignCenter, QStringLiteral("深夜"));
    p.restore();
}

// The picture stretched to `device` pixels with the captions over it: what
// changes only with the backlight and the options. Large captions are drawn
// as outlines, too slow for every frame.
QImage backdrop(const QImage &picture, const std::array<BoardScene::Caption, 40> &captions, const QSize &device)
{
    static qint64 key = 0;
    static QSize size;
    static std::array<BoardScene::Caption, 40> drawn;
    static QImage image;
    if (image.isNull() || key != picture.cacheKey() || size != device || !sameCaptions(drawn, captions)) {
        key = picture.cacheKey();
        size = device;
        drawn = captions;
        image = picture.isNull() ? QImage(device, QImage::Format_RGB32) : scaledPicture(picture, device).copy();
        if (picture.isNull())
            image.fill(Qt::black);
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(device.width() / qreal(board::kBoardSize.width()), device.height() / qreal(board::kBoardSize.height()));
        paintCaptions(p, captions);
    }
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

QRect BoardScene::stripPixels(const QRectF &target)
{
    // As the strip places itself: its corner on the nearest whole pixel,
    // its size at the larger of the two scales.
    const qreal sx = target.width() / board::kBoardSize.width(), sy = target.height() / board::kBoardSize.height();
    const QPointF corner = target.topLeft() + QPointF(board::kStripRect.left() * sx, board::kStripRect.top() * sy);
    const qreal scale = qMax(sx, sy);
    return {QPoint(qRound(corner.x()), qRound(corner.y())),
            QSize(qRound(board::kStripRect.width() * scale), qRound(board::kStripRect.height() * scale))};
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

    // The strip hides what lies under it; only the picture reaches the corners.
    const QRect corner(0, 0, board::kCornerEllipse, board::kCornerEllipse);
    const QSizeF far = logical - QSizeF(corner.size());
    const bool corners = visible.intersects(QRectF(corner)) ||
                         visible.intersects(QRectF(corner).translated(far.width(), 0)) ||
                         visible.intersects(QRectF(corner).translated(0, far.height())) ||
                         visible.intersects(QRectF(corner).translated(far.width(), far.height()));
    const QSize pixels(qRound(logical.width() * sx), qRound(logical.height() * sy));
    // A clip the strip covers whole needs nothing under the strip.
    const QRectF clipPixels = device.mapRect(visible).adjusted(1e-6, 1e-6, -1e-6, -1e-6);
    const bool stripAlone = strip && QRectF(stripPixels(device.mapRect(board))).contains(clipPixels);
    if (!stripAlone) {
        p.save();
        // Device pixels from the board's corner, so the outline and a
        // backdrop of the target's size land on whole pixels.
        const QTransform toBoard = p.transform();
        p.resetTransform();
        const QPointF origin = p.deviceTransform().inverted().map(device.map(QPointF(0, 0)));
        const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
        QTransform devicePixels;
        devicePixels.translate(origin.x(), origin.y());
        devicePixels.scale(1 / ratio, 1 / ratio);
        p.setTransform(devicePixels);
        const QRegion &cut = cachedOutline(pixels, unscaled ? 1.0 : sx);
        const QRegion clip = p.hasClipping() ? p.clipRegion() : QRegion();
        if (outline && corners)
            p.setClipRegion(cut, Qt::IntersectClip);
        if (unscaled) {
            p.setTransform(toBoard);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(board, picture);
            paintCaptions(p, captions);
        } else {
            p.drawImage(QPointF(0, 0), backdrop(picture, captions, pixels));
        }
        // The outside replaced whole: no cell or strip reaches the corners.
        if (background != Background::Face && corners) {
            p.setTransform(devicePixels);
            if (clip.isNull())
                p.setClipRegion(QRegion(QRect(QPoint(0, 0), pixels)) - cut);
            else
                p.setClipRegion(clip.intersected(QRegion(QRect(QPoint(0, 0), pixels)) - cut));
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(QRect(QPoint(0, 0), pixels),
                       background == Background::Chroma ? chroma : QColor(Qt::transparent));
        }
        p.restore();
    }

    for (const Cell &cell : cells)
        if (shows(cell.rect))
            paintCell(p, cell, scale);
    for (const Cell &cell : clock)
        if (shows(cell.rect))
            paintCell(p, cell, scale);
    if (lateNight.lit && shows(board::kLateNightRect))
        paintLamp(p, lateNight);

    if (strip && shows(board::kStripRect)) {
        p.translate(board::kStripRect.topLeft());
        strip->paint(p, scale);
    }
    p.restore();
}

bool BoardScene::sameBesideStrip(const BoardScene &other) const
{
    // The picture by its pixels' identity: a copy of the same picture is
    // the same, a picture drawn anew is not.
    return picture.cacheKey() == other.picture.cacheKey() && cells == other.cells && captions == other.captions &&
           clock == other.clock && lateNight == other.lateNight && (strip == nullptr) == (other.strip == nullptr) &&
           outline == other.outline && background == other.background && chroma == other.chroma;
}

} // namespace mirtos

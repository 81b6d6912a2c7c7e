#include "board/BoardScene.h"

#include "base/Fonts.h"

#include "board/BoardGeometry.h"
#include "board/BoardPaintCache.h"
#include "board/Captions.h"
#include "board/ChimeiStrip.h"
#include "board/DegitRenderer.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace mirtos {

namespace {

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

// A lamp as a small cell: its face in the cells' background, its text in
// their lit colour.
void paintLamp(QPainter &p, const QRectF &rect, const QString &text, OleColor back, OleColor ink)
{
    ensureFontSubstitutions();
    QFont face(QStringLiteral("ＭＳ ゴシック"));
    face.setPixelSize(15);
    face.setBold(true);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(back));
    p.drawRoundedRect(rect, 3, 3);
    p.setFont(face);
    p.setPen(toQColor(ink));
    p.drawText(rect, Qt::AlignCenter, text);
    p.restore();
}

// `r` with its edges on whole device pixels, so that a lamp painted at a
// fractional scale has no blurred rim.
QRectF onDevicePixels(const QPainter &p, const QRect &r)
{
    const QTransform device = p.deviceTransform();
    if (!device.isInvertible() || device.type() > QTransform::TxScale)
        return QRectF(r);
    const QRectF mapped = device.mapRect(QRectF(r));
    const QRectF whole(QPointF(std::round(mapped.left()), std::round(mapped.top())),
                       QPointF(std::round(mapped.right()), std::round(mapped.bottom())));
    return device.inverted().mapRect(whole);
}

bool isWhole(qreal v)
{
    return std::abs(v - std::round(v)) < 1e-9;
}

void paintCell(QPainter &p, const BoardScene::Cell &cell, qreal scale, BoardPaintCache &cache)
{
    if (!cell.visible)
        return;
    p.fillRect(cell.rect, toQColor(cell.fill));
    const QImage picture = cell.drawn ? cache.cell(cell.shown, scale) : DegitRenderer::background(cell.shown, scale);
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
    // A rounded rectangle as a hard-edged mask, in an image rather than a
    // bitmap, which belongs to the interface thread.
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const qreal radius = board::kCornerEllipse / 2.0 * scale;
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    }
    // Each row's runs; rows alike make one band.
    QRegion region;
    QList<QRect> band;
    QList<std::pair<int, int>> runs, previous;
    int bandTop = 0;
    const auto closeBand = [&](int bottom) {
        for (const auto &[left, right] : previous)
            region += QRect(QPoint(left, bandTop), QPoint(right, bottom));
    };
    for (int y = 0; y < mask.height(); ++y) {
        runs.clear();
        const auto *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < mask.width();) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < mask.width() && qAlpha(line[x]) != 0)
                ++x;
            runs.append({left, x - 1});
        }
        if (y == 0 || runs != previous) {
            if (y > 0)
                closeBand(y - 1);
            previous = runs;
            bandTop = y;
        }
    }
    if (mask.height() > 0)
        closeBand(mask.height() - 1);
    return region;
}

void BoardScene::paint(QPainter &p, const QRectF &target) const
{
    paint(p, target, BoardPaintCache::interfaceThread());
}

BoardScene BoardScene::still() const
{
    BoardScene copy = *this;
    if (strip) {
        copy.stillStrip = strip->still();
        copy.strip = nullptr;
    }
    return copy;
}

bool BoardScene::hasStrip() const
{
    return strip || stillStrip;
}

void BoardScene::paint(QPainter &p, const QRectF &target, BoardPaintCache &cache) const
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
    const bool stripAlone = hasStrip() && QRectF(stripPixels(device.mapRect(board))).contains(clipPixels);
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
        const QRegion &cut = cache.outline(pixels, unscaled ? 1.0 : sx);
        const QRegion clip = p.hasClipping() ? p.clipRegion() : QRegion();
        if (outline && corners)
            p.setClipRegion(cut, Qt::IntersectClip);
        if (unscaled) {
            p.setTransform(toBoard);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(board, picture);
            paintCaptions(p, captions);
        } else {
            p.drawImage(QPointF(0, 0), cache.backdrop(picture, captions, pixels));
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
            paintCell(p, cell, scale, cache);
    for (const Cell &cell : clock)
        if (shows(cell.rect))
            paintCell(p, cell, scale, cache);
    if (lateNight.lit && shows(board::kLateNightRect))
        paintLamp(p, QRectF(board::kLateNightRect), QStringLiteral("深夜"), lateNight.back, lateNight.text);
    for (std::size_t i = 0; i < fareKind.size(); ++i) {
        const QRect rect = board::fareKindRect(static_cast<int>(i));
        if (!fareKind[i].text.isEmpty() && shows(rect))
            paintLamp(p, onDevicePixels(p, rect), fareKind[i].text, fareKind[i].back, fareKind[i].ink);
    }

    if (hasStrip() && shows(board::kStripRect)) {
        p.translate(board::kStripRect.topLeft());
        if (stillStrip)
            stillStrip->paint(p, scale, cache.stripCanvas(*stillStrip, scale));
        else
            strip->paint(p, scale);
    }
    p.restore();
}

bool BoardScene::sameBesideStrip(const BoardScene &other) const
{
    // The picture by its pixels' identity: a copy of the same picture is
    // the same, a picture drawn anew is not.
    return picture.cacheKey() == other.picture.cacheKey() && cells == other.cells && captions == other.captions &&
           clock == other.clock && lateNight == other.lateNight && fareKind == other.fareKind &&
           hasStrip() == other.hasStrip() && outline == other.outline && background == other.background &&
           chroma == other.chroma;
}

QImage BoardPaintCache::backdrop(const QImage &picture, const std::array<BoardScene::Caption, 40> &captions,
                                 const QSize &device)
{
    if (backdrop_ && backdrop_->picture == picture.cacheKey() && backdrop_->size == device &&
        sameCaptions(backdrop_->captions, captions))
        return backdrop_->image;
    QImage image;
    if (picture.isNull()) {
        image = QImage(device, QImage::Format_RGB32);
        image.fill(Qt::black);
    } else {
        const auto stretch = [&] {
            return picture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
        };
        image = keepStretched_ ? stretched_.get({picture.cacheKey(), device}, stretch).copy() : stretch();
    }
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(device.width() / qreal(board::kBoardSize.width()), device.height() / qreal(board::kBoardSize.height()));
        paintCaptions(p, captions);
    }
    backdrop_.reset(); // the old one goes before the new one is kept
    backdrop_ = Backdrop{picture.cacheKey(), device, captions, image};
    return image;
}

const QRegion &BoardPaintCache::outline(const QSize &device, qreal scale)
{
    return outlines_.get({device, scale}, [&] { return BoardScene::outlineRegion(device, scale); });
}

const QImage &BoardPaintCache::stripCanvas(const ChimeiStrip::Still &still, qreal devicePixelRatio)
{
    return stripCanvases_.get({still.canvasId, devicePixelRatio}, [&] { return still.canvasAt(devicePixelRatio); });
}

void BoardPaintCache::clear()
{
    stretched_.clear();
    backdrop_.reset();
    outlines_.clear();
    cells_.clear();
    stripCanvases_.clear();
}

BoardPaintCache &BoardPaintCache::interfaceThread()
{
    static BoardPaintCache cache(Stretched::Kept);
    return cache;
}

} // namespace mirtos

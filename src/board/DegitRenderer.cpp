#include "board/DegitRenderer.h"

#include "base/Fonts.h"
#include "board/DegitPictures.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QRawFont>

namespace mirtos {

namespace {

// How a face's glyphs map into one position box; measured once per face and
// size step, since every draw of every cell needs it.
struct GlyphFit {
    QFont font;
    QRawFont raw;
    QRectF eight; // tight bounds of "8" at the font's pixel size
};

const GlyphFit &glyphFit(const QString &family, int pointSize)
{
    ensureFontSubstitutions();
    // Each thread its own: a raw font belongs to the thread that made it.
    thread_local QHash<QString, GlyphFit> cache;
    const QString key = family + u'/' + QString::number(pointSize);
    auto it = cache.find(key);
    if (it == cache.end()) {
        GlyphFit fit;
        fit.font = QFont(family);
        fit.font.setBold(true);
        // Points at 96 dpi, as the board's sizes are given.
        fit.font.setPixelSize(qRound(pointSize * 96.0 / 72.0));
        fit.font.setStyleStrategy(QFont::NoFontMerging);
        fit.raw = QRawFont::fromFont(fit.font);
        fit.eight = QFontMetricsF(fit.font).tightBoundingRect(QStringLiteral("8"));
        it = cache.insert(key, fit);
    }
    return *it;
}

bool faceHas(const GlyphFit &fit, QChar c)
{
    return fit.raw.isValid() ? fit.raw.supportsCharacter(c) : QFontMetricsF(fit.font).inFont(c);
}

} // namespace

QSize DegitRenderer::cellSize(const DegitCell &cell)
{
    const DegitSizeStep step = degitSizeStep(cell.DegitSize());
    return {step.positionWidth * cell.Keta(), step.height};
}

QFont DegitRenderer::face(const DegitCell &cell)
{
    return glyphFit(degitFaceName(cell.DegitStyle()), degitSizeStep(cell.DegitSize()).pointSize).font;
}

QImage DegitRenderer::background(const DegitCell &cell, qreal devicePixelRatio)
{
    const QSize size = cellSize(cell);
    QImage image(size * devicePixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(toQColor(cell.BackColor()));
    return image;
}

QImage DegitRenderer::render(const DegitCell &cell, qreal devicePixelRatio)
{
    // The cells' widgets and the board window draw on the interface thread.
    static DegitPictures pictures;
    return pictures.get(cell, devicePixelRatio);
}

QImage DegitRenderer::renderUncached(const DegitCell &cell, qreal devicePixelRatio)
{
    QImage image = background(cell, devicePixelRatio);
    const DegitSizeStep step = degitSizeStep(cell.DegitSize());
    const GlyphFit &fit = glyphFit(degitFaceName(cell.DegitStyle()), step.pointSize);
    if (fit.eight.isEmpty())
        return image;

    // The "8" fills the position box less a small margin, like a digit
    // module with its bezel.
    const qreal marginX = step.positionWidth * 0.14;
    const qreal marginY = step.height * 0.09;
    const qreal sx = (step.positionWidth - 2 * marginX) / fit.eight.width();
    const qreal sy = (step.height - 2 * marginY) / fit.eight.height();

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(fit.font);

    const auto drawAt = [&](int position, QChar c, const QColor &colour) {
        p.save();
        p.translate(position * step.positionWidth + marginX - fit.eight.left() * sx, marginY - fit.eight.top() * sy);
        p.scale(sx, sy);
        p.setPen(colour);
        p.drawText(QPointF(0, 0), QString(c));
        p.restore();
    };

    const int keta = cell.Keta();
    const QColor unlit = toQColor(cell.BaseForeColor());
    for (int i = 0; i < keta; ++i)
        drawAt(i, u'8', unlit);

    const QString shown = cell.shownText();
    const QColor lit = toQColor(cell.DegitForeColor());
    const int first = keta - static_cast<int>(shown.size());
    for (int j = 0; j < shown.size(); ++j) {
        const QChar c = shown[j];
        // A blank leaves the unlit eight; a character the face lacks too.
        if (c == u' ' || !faceHas(fit, c))
            continue;
        drawAt(first + j, c, lit);
    }
    return image;
}

} // namespace mirtos

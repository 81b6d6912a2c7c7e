#include "board/PanelPicture.h"

#include "base/Fonts.h"
#include "board/BoardGeometry.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace mirtos {

namespace {

// A printed enamel face, slightly warmer and darker towards the bottom as a
// real board lit from above, with dark windows for the LED modules.
const QColor kOutside(48, 48, 48); // masked away by the window
const QColor kFaceTop(242, 240, 232);
const QColor kFaceBottom(220, 217, 207);
const QColor kRim(150, 147, 138);
const QColor kInk(16, 16, 16);
const QColor kWindow(18, 18, 20);
const QColor kCaptionField(34, 34, 34);
const QColor kCellField(50, 50, 50);
const QColor kUnlitSegment(66, 66, 66);

constexpr qreal kFrame = 4; // how far the strip's dark frame reaches past the strip

QFont gothic(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Inset a window into the face: shadow on its upper left, a highlight on its
// lower right, as if the face were pressed in around it.
void drawWindow(QPainter &p, const QRectF &r, qreal radius)
{
    QLinearGradient edge(r.topLeft(), r.bottomRight());
    edge.setColorAt(0, QColor(120, 118, 110));
    edge.setColorAt(1, QColor(255, 255, 250));
    p.setPen(QPen(QBrush(edge), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5, radius + 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kWindow);
    p.drawRoundedRect(r, radius, radius);
}

void drawFace(QPainter &p)
{
    const QRectF face(QPointF(0, 0), QSizeF(board::kBoardSize));
    const qreal radius = board::kCornerEllipse / 2.0;
    p.fillRect(face, kOutside);

    QLinearGradient shade(face.topLeft(), face.bottomLeft());
    shade.setColorAt(0, kFaceTop);
    shade.setColorAt(1, kFaceBottom);
    p.setPen(QPen(kRim, 1.0));
    p.setBrush(shade);
    p.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    // Bevel just inside the rim: light on the top and left, dark on the bottom and right.
    QLinearGradient bevel(face.topLeft(), face.bottomRight());
    bevel.setColorAt(0, QColor(255, 255, 255, 220));
    bevel.setColorAt(0.5, QColor(255, 255, 255, 0));
    bevel.setColorAt(0.5001, QColor(0, 0, 0, 0));
    bevel.setColorAt(1, QColor(0, 0, 0, 70));
    p.setPen(QPen(QBrush(bevel), 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(face.adjusted(2, 2, -2, -2), radius - 1, radius - 1);
}

void drawLegends(QPainter &p)
{
    p.setPen(kInk);
    const QRectF strip(board::kStripRect);

    p.setFont(gothic(40, true));
    p.drawText(QRectF(4, strip.top(), strip.left() - kFrame - 6, strip.height()), Qt::AlignCenter,
               QStringLiteral("次は"));

    // The fare rule, printed small under the strip's right end, clear of the first caption row.
    const qreal captionTop = board::captionRect(1).top();
    p.setFont(gothic(12));
    p.drawText(QRectF(strip.center().x(), strip.bottom() + kFrame + 2, strip.width() / 2 + kFrame,
                      captionTop - strip.bottom() - kFrame - 6),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("小児は半額、ただし5円は10円に切り上げ"));

    // The left margin labels the grid: ticket numbers beside the first caption row, fares beside the cells.
    const qreal margin = board::cellRect(1).left() - 4;
    const QRectF caption(board::captionRect(1));
    p.setFont(gothic(12, true));
    p.drawText(QRectF(2, caption.top(), margin - 2, caption.height()), Qt::AlignCenter, QStringLiteral("整理券"));

    const qreal top = board::cellRect(1).top();
    const qreal half = (board::cellRect(40).bottom() + 1 - top) / 2;
    p.setFont(gothic(34, true));
    p.drawText(QRectF(2, top, margin - 2, half), Qt::AlignCenter, QStringLiteral("運"));
    p.drawText(QRectF(2, top + half, margin - 2, half), Qt::AlignCenter, QStringLiteral("賃"));
}

void drawGrid(QPainter &p)
{
    const QRectF grid = QRectF(board::captionRect(1)).united(QRectF(board::cellRect(40))).adjusted(-3, -3, 3, 3);
    drawWindow(p, grid, 3);

    for (int n = 1; n <= 40; ++n) {
        p.fillRect(board::captionRect(n), kCaptionField);
        p.fillRect(board::cellRect(n), kCellField);
    }

    // Unlit eights in every cell, so an empty cell still reads as a digit
    // module. One outline of "8" is fitted into each 13 x 20 position with
    // the same small bezel margin the cells use.
    QFont digits(QStringLiteral("K_DegitA"));
    digits.setPixelSize(40);
    QPainterPath eight;
    eight.addText(0, 0, digits, QStringLiteral("8"));
    const QRectF bounds = eight.boundingRect();
    if (bounds.isEmpty())
        return;
    const qreal positionWidth = board::cellRect(1).width() / 4.0;
    const qreal height = board::cellRect(1).height();
    const qreal marginX = positionWidth * 0.14, marginY = height * 0.09;
    const qreal sx = (positionWidth - 2 * marginX) / bounds.width();
    const qreal sy = (height - 2 * marginY) / bounds.height();
    for (int n = 1; n <= 40; ++n) {
        const QRect cell = board::cellRect(n);
        for (int i = 0; i < 4; ++i) {
            QTransform t;
            t.translate(cell.left() + i * positionWidth + marginX, cell.top() + marginY);
            t.scale(sx, sy);
            t.translate(-bounds.left(), -bounds.top());
            p.fillPath(t.map(eight), kUnlitSegment);
        }
    }
}

} // namespace

QImage builtInPanelPicture(qreal devicePixelRatio)
{
    ensureFontSubstitutions();
    QImage image(board::kBoardSize * devicePixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawFace(p);
    drawWindow(p, QRectF(board::kStripRect).adjusted(-kFrame, -kFrame, kFrame, kFrame), 3);
    drawLegends(p);
    drawGrid(p);
    return image;
}

} // namespace mirtos

#include "base/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace mirtos {

namespace {

bool enoughOn(const QRect &frame, const QRect &screen)
{
    const QRect on = frame.intersected(screen);
    return !on.isEmpty() && on.width() >= std::min(kMinOnScreen, frame.width()) &&
           on.height() >= std::min(kMinOnScreen, frame.height());
}

// The gap between two rectangles, squared (0 when they touch or overlap).
qint64 gapSquared(const QRect &a, const QRect &b)
{
    const qint64 dx = std::max<qint64>({0, qint64(b.left()) - a.right(), qint64(a.left()) - b.right()});
    const qint64 dy = std::max<qint64>({0, qint64(b.top()) - a.bottom(), qint64(a.top()) - b.bottom()});
    return dx * dx + dy * dy;
}

qint64 overlapArea(const QRect &a, const QRect &b)
{
    const QRect on = a.intersected(b);
    return on.isEmpty() ? 0 : qint64(on.width()) * on.height();
}

int fitted(int start, int length, int areaStart, int areaLength)
{
    if (length >= areaLength)
        return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

} // namespace

QRect placeOnScreens(const QRect &frame, const QList<QRect> &screens)
{
    const QRect *nearest = nullptr;
    qint64 bestGap = std::numeric_limits<qint64>::max(), bestOverlap = -1;
    for (const QRect &screen : screens) {
        if (screen.isEmpty())
            continue;
        if (enoughOn(frame, screen))
            return frame;
        const qint64 gap = gapSquared(frame, screen), overlap = overlapArea(frame, screen);
        if (gap < bestGap || (gap == bestGap && overlap > bestOverlap)) {
            nearest = &screen;
            bestGap = gap;
            bestOverlap = overlap;
        }
    }
    if (!nearest)
        return frame;
    return QRect(fitted(frame.x(), frame.width(), nearest->x(), nearest->width()),
                 fitted(frame.y(), frame.height(), nearest->y(), nearest->height()), frame.width(), frame.height());
}

QPoint frameAtBottomRight(const QRect &area, const QSize &frameSize)
{
    return {area.right() + 1 - frameSize.width(), area.bottom() + 1 - frameSize.height()};
}

QRect clientForFrame(const QPoint &frameTopLeft, const QSize &client, const QMargins &margins)
{
    return {frameTopLeft + QPoint(margins.left(), margins.top()), client};
}

QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    return areas;
}

} // namespace mirtos

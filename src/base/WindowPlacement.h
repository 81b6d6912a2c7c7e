#pragma once
// Where a window goes on the screens there are: rules over plain rectangles
// (a window's outer frame, the screens' available areas), so that they hold
// the same for any set of monitors.

#include <QList>
#include <QMargins>
#include <QRect>

namespace mirtos {

// A frame counts as on a screen when at least this much of it (or all of
// it, in a smaller window) lies on that screen: enough to grab and use.
inline constexpr int kMinOnScreen = 48;

// `frame` as it stands when enough of it lies on one of `screens`;
// otherwise moved, keeping its size, fully onto the nearest screen (its
// top-left corner on the screen when it is larger than the screen). No
// screens: unchanged.
QRect placeOnScreens(const QRect &frame, const QList<QRect> &screens);

// The top-left corner of a frame of `frameSize` whose right and bottom
// edges lie on those of `area`.
QPoint frameAtBottomRight(const QRect &area, const QSize &frameSize);

// The client area of a window whose frame's top-left corner is
// `frameTopLeft`, given the window manager's frame `margins`.
QRect clientForFrame(const QPoint &frameTopLeft, const QSize &client, const QMargins &margins);

// The available areas of the screens attached now, primary screen first.
QList<QRect> availableScreenAreas();

} // namespace mirtos

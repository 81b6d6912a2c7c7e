#pragma once
// The screen a window is on, as rectangles: a window not yet shown is on
// the primary screen, and with no screen at all (tests without a display)
// a 1024 × 768 area stands in.

#include <QRect>

class QWidget;

namespace mirtos {

// The whole area of the window's screen.
QRect screenAreaOf(const QWidget &window);
// The part of it that windows may take (without task bars and docks).
QRect availableAreaOf(const QWidget &window);

} // namespace mirtos

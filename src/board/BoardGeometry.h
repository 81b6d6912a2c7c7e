#pragma once
// Where everything sits on the display window, in pixels from its top-left.

#include <QRect>

namespace mirtos::board {

inline constexpr QSize kBoardSize{614, 304};
inline constexpr int kCornerEllipse = 12; // the rounded outline's corner ellipse

// Fare cell n (1 to 40): ten columns, four rows.
constexpr QRect cellRect(int n)
{
    constexpr int xs[10] = {48, 103, 157, 212, 266, 321, 375, 430, 484, 539};
    constexpr int ys[4] = {143, 182, 220, 259};
    return QRect(xs[(n - 1) % 10], ys[(n - 1) / 10], 52, 20);
}

// Ticket-number caption n (1 to 40), just above its cell.
constexpr QRect captionRect(int n)
{
    constexpr int ys[4] = {126, 163, 202, 241};
    return QRect(cellRect(n).x(), ys[(n - 1) / 10], 52, 16);
}

// Clock cells: 0 hours, 1 minutes.
constexpr QRect clockRect(int i)
{
    return QRect(i == 0 ? 288 : 315, 4, 26, 20);
}

inline constexpr QRect kStripRect{143, 35, 432, 56};

// The late-night lamp 「深夜」: over the first column of cells, in the free
// band between the strip and the captions.
inline constexpr QRect kLateNightRect{48, 98, 52, 20};

// The fare-kind lamps (0 大人 / 小児, 1 現金 / IC): beside the late-night
// lamp, over the second and third columns, in the same band.
constexpr QRect fareKindRect(int i)
{
    return QRect(cellRect(2 + i).x(), kLateNightRect.y(), kLateNightRect.width(), kLateNightRect.height());
}

} // namespace mirtos::board

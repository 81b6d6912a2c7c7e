#pragma once
// The size of a board picture an address asks for (/board.png, /ws/board):
// `scale=N`, N board pixels a design pixel (a whole 1..8), or `width=W`
// and/or `height=H` in pixels, any size from scale 1 to scale 8 with the
// board's aspect (614:304, to within one pixel of the height, so a page can
// round its own size), the other side following from the one given. The
// scene draws anew at that size, so a fractional scale is as sharp as a
// whole one.

#include <QSize>
#include <QString>

class QUrlQuery;

namespace mirtos {

// The scales the smallest and largest pictures are at.
inline constexpr int kSmallestBoardScale = 1;
inline constexpr int kLargestBoardScale = 8;

struct AskedBoardSize {
    QSize size;    // the picture's pixels; empty when refused
    QString error; // why it is refused, in Japanese; empty when taken
};

// The size `query` asks for: the board's design size when it names none.
AskedBoardSize askedBoardSize(const QUrlQuery &query);

// The smallest and largest pictures taken.
QSize smallestBoardSize();
QSize largestBoardSize();
// Whether `size` lies within them and keeps the board's aspect.
bool boardSizeTaken(QSize size);

} // namespace mirtos

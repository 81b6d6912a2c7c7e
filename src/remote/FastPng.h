#pragma once
// A PNG written by libpng for speed rather than size: the board stream
// sends one for every frame of a scrolling name. A picture of at most 256
// colours (the strip has a handful) is written with a palette, one byte a
// pixel, the rest as 8-bit RGB or RGBA; rows go unfiltered into zlib's
// fastest level.

#include <QByteArray>
#include <QRect>

class QImage;

namespace mirtos {

// Appends the PNG of `rect` of `image` (the whole image by default) to
// `out`. Alpha is kept when the image has an alpha channel. Nothing is
// appended for an empty rectangle or when libpng fails.
void appendFastPng(QByteArray &out, const QImage &image, QRect rect = QRect());

} // namespace mirtos

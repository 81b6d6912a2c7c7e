#pragma once
// Reading a rendered cell's pixels: which positions show lit segments.

#include <QImage>

namespace mirtos::test {

// Lit segments are amber (red well above blue); unlit segments and the
// background are grey. Antialiased edges of lit segments stay amber-ish.
inline bool isLit(QRgb p)
{
    return qRed(p) - qBlue(p) > 50;
}

// Pixels in the device-pixel rectangle of one position that satisfy `pred`.
template <typename Pred> int countIn(const QImage &image, int position, int positionWidth, Pred pred)
{
    const qreal dpr = image.devicePixelRatio();
    const int x0 = qRound(position * positionWidth * dpr);
    const int x1 = qRound((position + 1) * positionWidth * dpr);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = x0; x < x1 && x < image.width(); ++x)
            if (pred(image.pixel(x, y)))
                ++n;
    return n;
}

inline int litIn(const QImage &image, int position, int positionWidth = 13)
{
    return countIn(image, position, positionWidth, isLit);
}

} // namespace mirtos::test

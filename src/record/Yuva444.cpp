#include "record/Yuva444.h"

#include <algorithm>
#include <cstring>

namespace mirtos {

namespace {

// BT.709 in 16-bit fixed point, scaled to the 8-bit limited range (Y 16..235,
// U and V 16..240); the 10-bit range is four times it, so two bits fewer
// are shifted away.
constexpr int kY4r = 11966, kY4g = 40254, kY4b = 4064;
constexpr int kU4r = -6596, kU4g = -22188, kU4b = 28784;
constexpr int kV4r = 28784, kV4g = -26145, kV4b = -2639;

void convertRow(const QRgb *from, int width, std::uint16_t *y, std::uint16_t *u, std::uint16_t *v, std::uint16_t *a)
{
    for (int x = 0; x < width; ++x) {
        const QRgb p = from[x];
        const int r = qRed(p), g = qGreen(p), b = qBlue(p);
        y[x] = static_cast<std::uint16_t>((kY4r * r + kY4g * g + kY4b * b + (16 << 16) + (1 << 13)) >> 14);
        u[x] = static_cast<std::uint16_t>((kU4r * r + kU4g * g + kU4b * b + (512 << 14) + (1 << 13)) >> 14);
        v[x] = static_cast<std::uint16_t>((kV4r * r + kV4g * g + kV4b * b + (512 << 14) + (1 << 13)) >> 14);
        const int alpha = qAlpha(p);
        a[x] = static_cast<std::uint16_t>((alpha << 2) | (alpha >> 6)); // 0..255 onto 0..1023
    }
}

} // namespace

ConvertedRows convertToYuva444p10(const QImage &picture, const Yuva444Planes &planes, QImage *previous, int rowBegin,
                                  int rowEnd)
{
    const int width = picture.width();
    const int end = std::min(rowEnd, picture.height());
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    // bits() of a QImage that is not shared neither copies nor moves it, so
    // calls on other rows may run beside this one.
    uchar *kept = previous ? previous->bits() : nullptr;
    ConvertedRows rows{end, end};
    for (int y = std::max(rowBegin, 0); y < end; ++y) {
        const uchar *line = picture.constScanLine(y);
        if (kept) {
            uchar *keptLine = kept + y * previous->bytesPerLine();
            if (std::memcmp(line, keptLine, rowBytes) == 0)
                continue;
            std::memcpy(keptLine, line, rowBytes);
        }
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * planes.stride;
        convertRow(reinterpret_cast<const QRgb *>(line), width, planes.y + at, planes.u + at, planes.v + at,
                   planes.a + at);
        rows.top = std::min(rows.top, y);
        rows.bottom = y + 1;
    }
    if (rows.bottom <= rows.top)
        return {};
    return rows;
}

} // namespace mirtos

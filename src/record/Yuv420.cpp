#include "record/Yuv420.h"

#include <algorithm>
#include <cstring>

namespace mirtos {

namespace {

// BT.709 in 16-bit fixed point, scaled to the limited range (Y 16..235,
// U and V 16..240).
constexpr int kYr = 11966, kYg = 40254, kYb = 4064;
constexpr int kUr = -6596, kUg = -22188, kUb = 28784;
constexpr int kVr = 28784, kVg = -26145, kVb = -2639;

void convertRowPair(const QRgb *top, const QRgb *bottom, int width, std::uint8_t *y0, std::uint8_t *y1, std::uint8_t *u,
                    std::uint8_t *v)
{
    const auto luma = [](QRgb p) {
        return static_cast<std::uint8_t>((kYr * qRed(p) + kYg * qGreen(p) + kYb * qBlue(p) + (16 << 16) + 32768) >> 16);
    };
    for (int x = 0; x < width; x += 2) {
        const QRgb a = top[x], b = top[x + 1], c = bottom[x], d = bottom[x + 1];
        y0[x] = luma(a);
        y0[x + 1] = luma(b);
        y1[x] = luma(c);
        y1[x + 1] = luma(d);
        const int r = qRed(a) + qRed(b) + qRed(c) + qRed(d);
        const int g = qGreen(a) + qGreen(b) + qGreen(c) + qGreen(d);
        const int bl = qBlue(a) + qBlue(b) + qBlue(c) + qBlue(d);
        // Sums of four pixels: two more bits to shift away.
        u[x / 2] = static_cast<std::uint8_t>((kUr * r + kUg * g + kUb * bl + (128 << 18) + (1 << 17)) >> 18);
        v[x / 2] = static_cast<std::uint8_t>((kVr * r + kVg * g + kVb * bl + (128 << 18) + (1 << 17)) >> 18);
    }
}

void copyAlpha(const QRgb *from, int width, std::uint8_t *a)
{
    for (int x = 0; x < width; ++x)
        a[x] = static_cast<std::uint8_t>(qAlpha(from[x]));
}

} // namespace

int convertToYuv420(const QImage &picture, const Yuv420Planes &planes, QImage *previous, int rowBegin, int rowEnd)
{
    const int width = picture.width();
    const int end = std::min(rowEnd, picture.height());
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    const uchar *bits = picture.constBits();
    const qsizetype stride = picture.bytesPerLine();
    // bits() of a QImage that is not shared neither copies nor moves it, so
    // calls on other rows may run beside this one.
    uchar *kept = previous ? previous->bits() : nullptr;
    const qsizetype keptStride = previous ? previous->bytesPerLine() : 0;
    int converted = 0;
    for (int y = rowBegin; y + 1 < end; y += 2) {
        const uchar *top = bits + y * stride;
        const uchar *bottom = top + stride;
        if (kept) {
            uchar *keptTop = kept + y * keptStride;
            uchar *keptBottom = keptTop + keptStride;
            if (std::memcmp(top, keptTop, rowBytes) == 0 && std::memcmp(bottom, keptBottom, rowBytes) == 0)
                continue;
            std::memcpy(keptTop, top, rowBytes);
            std::memcpy(keptBottom, bottom, rowBytes);
        }
        convertRowPair(reinterpret_cast<const QRgb *>(top), reinterpret_cast<const QRgb *>(bottom), width,
                       planes.y + y * planes.yStride, planes.y + (y + 1) * planes.yStride,
                       planes.u + (y / 2) * planes.uStride, planes.v + (y / 2) * planes.vStride);
        if (planes.a) {
            copyAlpha(reinterpret_cast<const QRgb *>(top), width, planes.a + y * planes.aStride);
            copyAlpha(reinterpret_cast<const QRgb *>(bottom), width, planes.a + (y + 1) * planes.aStride);
        }
        ++converted;
    }
    return converted;
}

} // namespace mirtos

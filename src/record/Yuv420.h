#pragma once
// RGB to limited-range BT.709 YUV 4:2:0, the form H.264 takes (with an
// alpha plane beside it, VP9's), for the rows of a picture that changed since
// the last one.

#include <QImage>

#include <cstdint>

namespace mirtos {

struct Yuv420Planes {
    std::uint8_t *y = nullptr;
    std::uint8_t *u = nullptr;
    std::uint8_t *v = nullptr;
    int yStride = 0;
    int uStride = 0;
    int vStride = 0;
    std::uint8_t *a = nullptr; // the alpha of every pixel, when wanted
    int aStride = 0;
};

// Converts rows [rowBegin, rowEnd) (both even) of `picture` (Format_RGB32,
// ARGB32 or ARGB32_Premultiplied; even width) into `planes`. The alpha goes
// to the alpha plane, if any, as it is (straight for ARGB32). With `previous` (same size and layout) only the row pairs
// that differ from it are converted, and `previous` takes their pixels: the planes must hold the conversion of
// `previous`. Returns the row pairs converted. Calls on rows that do not overlap may run at the same time.
int convertToYuv420(const QImage &picture, const Yuv420Planes &planes, QImage *previous, int rowBegin, int rowEnd);

} // namespace mirtos

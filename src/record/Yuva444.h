#pragma once
// ARGB to limited-range BT.709 YUV 4:4:4 with alpha, 10 bits a sample (the
// form ProRes 4444 takes), for the rows of a picture that changed since the
// last one.

#include <QImage>

#include <cstdint>

namespace mirtos {

struct Yuva444Planes {
    std::uint16_t *y = nullptr;
    std::uint16_t *u = nullptr;
    std::uint16_t *v = nullptr;
    std::uint16_t *a = nullptr;
    int stride = 0; // samples from one row to the next, the same in every plane
};

// The rows a conversion wrote, [top, bottom); empty when none.
struct ConvertedRows {
    int top = 0;
    int bottom = 0;
    bool empty() const { return top >= bottom; }
};

// Converts rows [rowBegin, rowEnd) of `picture` (Format_ARGB32, straight
// alpha, or Format_RGB32) into `planes`. With `previous` (same size and
// layout) only the rows that differ from it are converted, and `previous`
// takes their pixels: the planes must hold the conversion of `previous`.
// Calls on rows that do not overlap may run at the same time.
ConvertedRows convertToYuva444p10(const QImage &picture, const Yuva444Planes &planes, QImage *previous, int rowBegin,
                                  int rowEnd);

} // namespace mirtos

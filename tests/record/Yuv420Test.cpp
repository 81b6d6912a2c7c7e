#include "record/Yuv420.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mirtos::convertToYuv420;
using mirtos::Yuv420Planes;

struct YuvPicture {
    explicit YuvPicture(QSize size)
        : w(size.width()), h(size.height()), y(static_cast<std::size_t>(w * h)), u(static_cast<std::size_t>(w * h / 4)),
          v(static_cast<std::size_t>(w * h / 4))
    {}
    Yuv420Planes planes() { return {y.data(), u.data(), v.data(), w, w / 2, w / 2}; }
    bool operator==(const YuvPicture &) const = default;
    int w, h;
    std::vector<std::uint8_t> y, u, v;
};

TEST(Yuv420Test, ColoursTakeTheirLimitedRangeBt709Values)
{
    const struct {
        QColor rgb;
        int y, u, v;
    } cases[] = {
        {Qt::black, 16, 128, 128},        {Qt::white, 235, 128, 128},        {QColor(255, 0, 0), 63, 102, 240},
        {QColor(0, 255, 0), 173, 42, 26}, {QColor(0, 0, 255), 32, 240, 118},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rgb.name().toStdString());
        for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            QImage image(4, 2, f);
            image.fill(c.rgb);
            YuvPicture out(image.size());
            EXPECT_EQ(convertToYuv420(image, out.planes(), nullptr, 0, 2), 1);
            EXPECT_EQ(out.y[5], c.y);
            EXPECT_EQ(out.u[1], c.u);
            EXPECT_EQ(out.v[1], c.v);
        }
    }
}

// With an alpha plane, each pixel's alpha goes there as it is.
TEST(Yuv420Test, AnAlphaPlaneTakesEveryPixelsAlpha)
{
    QImage image(4, 2, QImage::Format_ARGB32);
    const int alphas[] = {0, 1, 128, 255, 255, 254, 7, 0};
    for (int i = 0; i < 8; ++i)
        image.setPixel(i % 4, i / 4, qRgba(200, 100, 50, alphas[i]));
    YuvPicture out(image.size());
    std::vector<std::uint8_t> alpha(8, 99);
    Yuv420Planes planes = out.planes();
    planes.a = alpha.data();
    planes.aStride = 4;
    EXPECT_EQ(convertToYuv420(image, planes, nullptr, 0, 2), 1);
    EXPECT_EQ(alpha, std::vector<std::uint8_t>(std::begin(alphas), std::end(alphas)));
}

// Converting only what changed since the last picture gives what converting
// the whole picture gives, in bands or at once.
TEST(Yuv420Test, ConvertingTheChangedRowsMatchesConvertingAll)
{
    const QSize size(64, 40);
    QImage first(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            first.setPixel(x, y, qRgb(x * 4, y * 6, (x ^ y) * 3));
    QImage second = first.copy();
    for (int x = 5; x < 30; ++x) {
        second.setPixel(x, 13, qRgb(250, 10, 10)); // the second row of the pair 12-13
        second.setPixel(x, 30, qRgb(10, 250, 10));
    }
    YuvPicture whole(size);
    convertToYuv420(second, whole.planes(), nullptr, 0, size.height());

    YuvPicture stepwise(size);
    QImage previous = first.copy();
    convertToYuv420(first, stepwise.planes(), nullptr, 0, size.height());
    EXPECT_EQ(convertToYuv420(second, stepwise.planes(), &previous, 0, 20) +
                  convertToYuv420(second, stepwise.planes(), &previous, 20, 40),
              2);
    EXPECT_TRUE(stepwise == whole);
    EXPECT_EQ(previous, second);
    EXPECT_EQ(convertToYuv420(second, stepwise.planes(), &previous, 0, 40), 0);
}

} // namespace

/*
 * Checks that appendFastPng writes data which Qt's own PNG reader turns back into the same pixels,
 * and that it picks the expected colour type. One loop encodes, decodes and compares each image of
 * a table. The type is read from the encoded bytes, since the pixel comparison would pass with any
 * of them.
 */
#include "remote/FastPng.h"

#include <QImage>

#include <functional>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

// The colour type in the PNG's header: 2 RGB, 3 palette, 6 RGBA.
int pngColourType(const QByteArray &png)
{
    // The signature (8 bytes), chunk length and name (4 + 4), width and height (4 + 4) and bit
    // depth (1) come first, so the type is byte 25. Shorter data gives -1, which no case expects.
    return png.size() > 25 ? static_cast<quint8>(png[25]) : -1;
}

QImage pictureOf(QSize size, QImage::Format format, const std::function<QRgb(int, int)> &pixel)
{
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, pixel(x, y));
    return image;
}

// Every picture, or part of one, reads back pixel for pixel; a few colours
// go as a palette.
TEST(FastPng, ReadsBackAsWritten)
{
    // A palette holds at most 256 colours, hence the 256 and 257 pair: column 256 gives (0, 1, 9),
    // which column 0's (0, 0, 9) is not. The part at (30, 10) has 20 x 7 = 140 colours of the
    // picture's 4800, so type 3 shows that the part alone is counted.
    const struct {
        const char *what;
        QImage image;
        int colourType;
        QRect rect = QRect(); // none: the whole image
    } cases[] = {
        {"a strip's few colours",
         pictureOf({300, 40}, QImage::Format_RGB32,
                   [](int x, int y) { return (x / 6 + y / 6) % 3 ? 0xff808080 : 0xffffc080; }),
         3},
        {"one pixel", pictureOf({1, 1}, QImage::Format_RGB32, [](int, int) { return 0xff010203; }), 3},
        {"256 colours", pictureOf({256, 3}, QImage::Format_RGB32, [](int x, int) { return qRgb(x, 255 - x, 7); }), 3},
        {"257 colours", pictureOf({257, 3}, QImage::Format_RGB32, [](int x, int) { return qRgb(x % 256, x / 256, 9); }),
         2},
        {"a photograph's many colours",
         pictureOf({64, 64}, QImage::Format_RGB32, [](int x, int y) { return qRgb(x * 4, y * 4, (x * y) % 256); }), 2},
        {"few colours, see-through corners",
         pictureOf({50, 20}, QImage::Format_ARGB32,
                   [](int x, int y) {
                       return x < 5 ? qRgba(0, 0, 0, 0) : y < 3 ? qRgba(10, 20, 30, 128) : 0xff00ff00;
                   }),
         3},
        {"many colours with alpha",
         pictureOf({40, 40}, QImage::Format_ARGB32,
                   [](int x, int y) { return qRgba(x * 6, y * 6, 50, (x * y) % 256); }),
         6},
        {"a part of a picture",
         pictureOf({80, 60}, QImage::Format_RGB32, [](int x, int y) { return qRgb(x, y, x < 40 ? 0 : 255); }), 3,
         QRect(30, 10, 20, 7)},
        {"a part at the far corner",
         pictureOf({80, 60}, QImage::Format_ARGB32, [](int x, int y) { return qRgba(x * 3, y * 4, 1, x + y); }), 6,
         QRect(50, 40, 30, 20)},
    };
    for (const auto &c : cases) {
        QByteArray png("head");
        appendFastPng(png, c.image, c.rect);
        ASSERT_TRUE(png.startsWith("head")) << c.what;
        png.remove(0, 4);
        EXPECT_EQ(pngColourType(png), c.colourType) << c.what;
        const QImage back = QImage::fromData(png, "PNG");
        ASSERT_FALSE(back.isNull()) << c.what;
        // A palette image decodes to an indexed format, so it is converted to the source's format
        // before comparing.
        EXPECT_EQ(back.convertToFormat(c.image.format()), c.rect.isNull() ? c.image : c.image.copy(c.rect)) << c.what;
    }
}

} // namespace
} // namespace mirtos

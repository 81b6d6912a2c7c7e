#include "record/Yuva444.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mirtos::ConvertedRows;
using mirtos::convertToYuva444p10;
using mirtos::Yuva444Planes;

struct Yuva444Picture {
    explicit Yuva444Picture(QSize size)
        : w(size.width()), y(static_cast<std::size_t>(w * size.height())), u(y.size()), v(y.size()), a(y.size())
    {}
    Yuva444Planes planes() { return {y.data(), u.data(), v.data(), a.data(), w}; }
    bool operator==(const Yuva444Picture &) const = default;
    int w;
    std::vector<std::uint16_t> y, u, v, a;
};

// Limited-range BT.709 at 10 bits (Y 64..940, U and V 64..960), and the
// alpha stretched onto 0..1023, its ends kept.
TEST(Yuva444Test, ColoursAndAlphaTakeTheirTenBitValues)
{
    const struct {
        QRgb argb;
        int y, u, v, a;
    } cases[] = {
        {qRgba(0, 0, 0, 255), 64, 512, 512, 1023},       {qRgba(255, 255, 255, 255), 940, 512, 512, 1023},
        {qRgba(255, 0, 0, 255), 250, 409, 960, 1023},    {qRgba(0, 255, 0, 255), 691, 167, 105, 1023},
        {qRgba(0, 0, 255, 255), 127, 960, 471, 1023},    {qRgba(0, 0, 0, 0), 64, 512, 512, 0},
        {qRgba(255, 255, 255, 128), 940, 512, 512, 514},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.argb);
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        image.setPixel(1, 1, c.argb);
        Yuva444Picture out(image.size());
        const ConvertedRows rows = convertToYuva444p10(image, out.planes(), nullptr, 0, 2);
        EXPECT_EQ(rows.top, 0);
        EXPECT_EQ(rows.bottom, 2);
        EXPECT_EQ(out.y[4], c.y);
        EXPECT_EQ(out.u[4], c.u);
        EXPECT_EQ(out.v[4], c.v);
        EXPECT_EQ(out.a[4], c.a);
        EXPECT_EQ(out.a[0], 0);
    }
}

// Converting only what changed since the last picture gives what converting
// the whole picture gives, and says which rows those were.
TEST(Yuva444Test, ConvertingTheChangedRowsMatchesConvertingAllAndNamesThem)
{
    const QSize size(24, 40);
    QImage first(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            first.setPixel(x, y, qRgba(x * 10, y * 6, (x ^ y) * 3, (x * y) % 256));
    const struct {
        const char *name;
        std::vector<int> rows; // the rows painted over
        int top, bottom;       // the rows converted, [top, bottom)
        int from, to;          // the rows looked at
    } cases[] = {
        {"none", {}, 0, 0, 0, 40},
        {"one", {13}, 13, 14, 0, 40},
        {"two apart", {3, 30}, 3, 31, 0, 40},
        {"the last", {39}, 39, 40, 0, 40},
        {"outside the rows looked at", {5, 30}, 30, 31, 20, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QImage second = first.copy();
        for (int row : c.rows)
            second.setPixel(7, row, qRgba(250, 10, 10, 40));
        QImage expected = first.copy();
        for (int row : c.rows)
            if (row >= c.from && row < c.to)
                expected.setPixel(7, row, qRgba(250, 10, 10, 40));
        Yuva444Picture whole(size);
        convertToYuva444p10(expected, whole.planes(), nullptr, 0, size.height());

        Yuva444Picture stepwise(size);
        QImage previous = first.copy();
        convertToYuva444p10(first, stepwise.planes(), nullptr, 0, size.height());
        const ConvertedRows rows = convertToYuva444p10(second, stepwise.planes(), &previous, c.from, c.to);
        EXPECT_EQ(rows.empty() ? 0 : rows.top, c.top);
        EXPECT_EQ(rows.empty() ? 0 : rows.bottom, c.bottom);
        EXPECT_TRUE(stepwise == whole);
        EXPECT_EQ(previous, expected);
    }
}

} // namespace

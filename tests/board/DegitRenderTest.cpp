#include "board/DegitRenderer.h"

#include "PixelProbe.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using test::litIn;

TEST(DegitRender, Value210LightsPositionsTwoToFourOverUnlitEights)
{
    DegitCell cell;
    cell.setValue(210);
    const QImage image = DegitRenderer::render(cell);
    ASSERT_EQ(image.size(), QSize(52, 20));

    EXPECT_EQ(litIn(image, 0), 0) << "position 1 shows only unlit segments";
    // Position 1 still shows its unlit eight: pixels clearly brighter than
    // the background, and grey.
    const QRgb back = toQColor(cell.BackColor()).rgb();
    const int unlit =
        test::countIn(image, 0, 13, [&](QRgb p) { return qGray(p) > qGray(back) + 12 && !test::isLit(p); });
    EXPECT_GT(unlit, 20);
    // "1" has fewer segments than "2" and "0"; every lit position has some.
    const int two = litIn(image, 1), one = litIn(image, 2), zero = litIn(image, 3);
    EXPECT_GT(two, 20);
    EXPECT_GT(one, 8);
    EXPECT_GT(zero, 20);
    EXPECT_LT(one, two);
    EXPECT_LT(one, zero);
}

TEST(DegitRender, LampTestLightsEveryPositionEqually)
{
    DegitCell cell;
    cell.ResetDegit(true, [] {});
    const QImage image = DegitRenderer::render(cell);
    const int first = litIn(image, 0);
    EXPECT_GT(first, 40);
    for (int p = 1; p < 4; ++p)
        EXPECT_EQ(litIn(image, p), first) << p;

    cell.ResetDegit(false, [] {});
    const QImage blank = DegitRenderer::render(cell);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(litIn(blank, p), 0) << p;
}

TEST(DegitRender, BlanksAndCharactersTheFaceLacksStayUnlit)
{
    DegitCell cell;
    cell.setValue(QStringLiteral("1あ 2"));
    const QImage image = DegitRenderer::render(cell);
    EXPECT_GT(litIn(image, 0), 0);
    EXPECT_EQ(litIn(image, 1), 0);
    EXPECT_EQ(litIn(image, 2), 0);
    EXPECT_GT(litIn(image, 3), 0);
}

TEST(DegitRender, ShiftMovesTheValueLeft)
{
    DegitCell cell;
    cell.setValue(1234);
    cell.setShift(1);
    const QImage image = DegitRenderer::render(cell);
    EXPECT_GT(litIn(image, 0), 0);
    EXPECT_EQ(litIn(image, 3), 0);
}

TEST(DegitRender, HighDensityPictureHasTwiceThePixels)
{
    DegitCell cell;
    cell.setValue(8);
    const QImage one = DegitRenderer::render(cell, 1.0);
    const QImage two = DegitRenderer::render(cell, 2.0);
    EXPECT_EQ(two.size(), QSize(104, 40));
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    // The same share of the last position is lit at both densities.
    const double a = litIn(one, 3) / (13.0 * 20), b = litIn(two, 3) / (26.0 * 40);
    EXPECT_NEAR(a, b, 0.05);
}

TEST(DegitRender, CachedPictureIsTheDrawnOne)
{
    DegitCell cell;
    cell.setValue(340);
    const QImage first = DegitRenderer::render(cell);
    EXPECT_EQ(first, DegitRenderer::renderUncached(cell));
    EXPECT_EQ(DegitRenderer::render(cell), first);
    // Anything that changes the picture changes the cache key.
    cell.setDegitForeColor(RGB(255, 0, 0));
    EXPECT_EQ(DegitRenderer::render(cell), DegitRenderer::renderUncached(cell));
    EXPECT_NE(DegitRenderer::render(cell), first);
    cell.setDegitForeColor(DegitCell::kDefaultDegitForeColor);
    cell.setShift(1);
    EXPECT_NE(DegitRenderer::render(cell), first);
}

TEST(DegitRender, SizeStepsAndFaces)
{
    DegitCell cell;
    cell.setKeta(2);
    EXPECT_EQ(DegitRenderer::cellSize(cell), QSize(26, 20));
    cell.setDegitSize(1);
    EXPECT_EQ(DegitRenderer::cellSize(cell), QSize(34, 26));

    const struct {
        int style;
        const char *family;
    } faces[] = {{0, "DSEG7 Classic"}, {1, "DSEG7 Modern"}, {2, "DSEG7 Classic Mini"}, {7, "DSEG7 Classic"}};
    for (const auto &f : faces) {
        cell.setDegitStyle(static_cast<std::int16_t>(f.style));
        const QFontInfo info(DegitRenderer::face(cell));
        EXPECT_EQ(info.family(), QString::fromLatin1(f.family)) << f.style;
        EXPECT_TRUE(info.bold());
    }
}

} // namespace
} // namespace mirtos

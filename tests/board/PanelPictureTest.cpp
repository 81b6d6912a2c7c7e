/*
 * Renders the built-in panel picture and checks it by sampling pixels against the places given by
 * the board geometry. The helpers take logical coordinates and scale them by the picture's device
 * pixel ratio, so one test can run at both densities. Colours are judged by grey level, which
 * leaves the exact shades free to change.
 */
#include "board/PanelPicture.h"

#include "board/BoardGeometry.h"

#include <QHash>

#include <gtest/gtest.h>

#include <functional>

namespace mirtos {
namespace {

using Pred = std::function<bool(QRgb)>;

// Greys from 70 to 180 are neither light nor dark, so blended edge pixels count for neither side.
bool isLight(QRgb p)
{
    return qGray(p) > 180;
}

bool isDark(QRgb p)
{
    return qGray(p) < 70;
}

// The pixel at a logical position, whatever the picture's density.
QRgb at(const QImage &image, QPointF logical)
{
    // Rounding down keeps the far edge inside the image: 613.5 becomes 613 at density 1 and 1227
    // at density 2, each the last column.
    const qreal dpr = image.devicePixelRatio();
    return image.pixel(qFloor(logical.x() * dpr), qFloor(logical.y() * dpr));
}

// Device pixels inside a logical rectangle that satisfy `pred`.
int countIn(const QImage &image, const QRect &logical, const Pred &pred)
{
    const qreal dpr = image.devicePixelRatio();
    int n = 0;
    // QRect's bottom() and right() are the last pixels inside, so one is added before scaling. A
    // 13 wide field at x 0 covers device columns 0 to 25 at density 2.
    for (int y = qRound(logical.top() * dpr); y < qRound((logical.bottom() + 1) * dpr); ++y)
        for (int x = qRound(logical.left() * dpr); x < qRound((logical.right() + 1) * dpr); ++x)
            if (pred(image.pixel(x, y)))
                ++n;
    return n;
}

// The colour covering most of a rectangle: a field's own colour, whatever is drawn on it.
QRgb commonColour(const QImage &image, const QRect &logical)
{
    QHash<QRgb, int> counts;
    // countIn() serves here just to visit the pixels: the predicate does the tallying and its
    // count is dropped.
    countIn(image, logical, [&](QRgb p) { return ++counts[p] > 0; });
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            best = it.key(), most = it.value();
    return best;
}

const qreal kDensities[] = {1.0, 2.0};

TEST(PanelPicture, HasTheBoardSize)
{
    EXPECT_EQ(builtInPanelPicture().size(), QSize(614, 304));
}

TEST(PanelPicture, HighDensityPictureHasTwiceThePixelsAndTheSameLogicalSize)
{
    const QImage image = builtInPanelPicture(2.0);
    EXPECT_EQ(image.size(), QSize(1228, 608));
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(614, 304));
}

TEST(PanelPicture, CornersOutsideTheRoundedOutlineAreNotFace)
{
    for (const qreal dpr : kDensities) {
        const QImage image = builtInPanelPicture(dpr);
        // Open face above the strip's frame, under 次は, and right of the grid.
        for (const QPointF face : {QPointF(300, 15), QPointF(120, 110), QPointF(605, 200)})
            EXPECT_TRUE(isLight(at(image, face))) << dpr << " face at " << face.x() << "," << face.y();
        const int faceGrey = qGray(at(image, QPointF(300, 15)));
        // The corners are compared with the face of the same picture, so what lies outside the
        // outline may be darker or lighter as long as it differs by more than 40.
        for (const QPointF corner : {QPointF(0, 0), QPointF(613.5, 0), QPointF(0, 303.5), QPointF(613.5, 303.5)})
            EXPECT_GT(qAbs(qGray(at(image, corner)) - faceGrey), 40)
                << dpr << " corner " << corner.x() << "," << corner.y();
    }
}

TEST(PanelPicture, StripIsFramedInDarkJustBeyondItsRect)
{
    const QImage image = builtInPanelPicture();
    const QRect strip = board::kStripRect;
    const QPoint mid = strip.center();
    struct Side {
        const char *name;
        QPoint justOutside; // inside the frame
        QPoint wellOutside; // on the face again
    };
    // The outer sample on the left is taken at y 20 and not at mid height, because the legend 次は
    // is printed beside the strip.
    const Side sides[] = {
        {"top", {mid.x(), strip.top() - 2}, {mid.x(), strip.top() - 12}},
        {"bottom", {mid.x(), strip.bottom() + 2}, {mid.x(), strip.bottom() + 12}},
        {"left", {strip.left() - 2, mid.y()}, {strip.left() - 12, 20}},
        {"right", {strip.right() + 2, mid.y()}, {strip.right() + 12, mid.y()}},
    };
    for (const Side &s : sides) {
        EXPECT_TRUE(isDark(at(image, s.justOutside))) << s.name;
        EXPECT_TRUE(isLight(at(image, s.wellOutside))) << s.name;
    }
}

TEST(PanelPicture, EveryCellShowsFourUnlitEightsOnADarkField)
{
    for (const qreal dpr : kDensities) {
        const QImage image = builtInPanelPicture(dpr);
        for (int n = 1; n <= 40; ++n) {
            const QRect cell = board::cellRect(n);
            const int field = qGray(commonColour(image, cell));
            EXPECT_GT(field, 20) << n;
            EXPECT_LT(field, 90) << n;
            // Faint: a little lighter than the field, nowhere near a lit or printed colour.
            const auto segment = [&](QRgb p) { return qGray(p) >= field + 8 && qGray(p) < field + 60; };
            // With a field of grey 40, segments are 48 to 99, and a single pixel of 100 or more
            // fails the cell.
            EXPECT_EQ(countIn(image, cell, [&](QRgb p) { return qGray(p) >= field + 60; }), 0) << n;
            for (int i = 0; i < 4; ++i) {
                const QRect position(cell.left() + i * 13, cell.top(), 13, cell.height());
                // The required pixel count grows with the square of the density: over 20 at
                // density 1, over 80 at density 2.
                EXPECT_GT(countIn(image, position, segment), 20 * dpr * dpr) << dpr << " cell " << n << " digit " << i;
            }
        }
    }
}

TEST(PanelPicture, CaptionFieldsArePlainDark)
{
    const QImage image = builtInPanelPicture(2.0);
    for (int n = 1; n <= 40; ++n) {
        const QRect caption = board::captionRect(n);
        const QRgb field = commonColour(image, caption);
        EXPECT_TRUE(isDark(field)) << n;
        // One differing pixel is enough to fail, so neither text nor a blended edge may reach into
        // the field.
        EXPECT_EQ(countIn(image, caption, [&](QRgb p) { return p != field; }), 0) << n;
    }
}

TEST(PanelPicture, PrintedLegendsAreBlackOnTheFace)
{
    struct Legend {
        const char *name;
        QRect area;
        int minInk; // logical pixels of ink, at least
    };
    const QRect strip = board::kStripRect;
    // The span from the first cell's top to the last cell's bottom is halved, the upper half for 運
    // and the lower for 賃.
    const int row1 = board::cellRect(1).top(), row4End = board::cellRect(40).bottom();
    const Legend legends[] = {
        {"次は", QRect(QPoint(4, strip.top()), QPoint(strip.left() - 8, strip.bottom())), 400},
        {"整理券", QRect(QPoint(0, board::captionRect(1).top()), QPoint(45, board::captionRect(1).bottom())), 40},
        {"運", QRect(QPoint(0, row1), QPoint(45, (row1 + row4End) / 2)), 150},
        {"賃", QRect(QPoint(0, (row1 + row4End) / 2), QPoint(45, row4End)), 150},
        {"小児は半額", QRect(QPoint(strip.center().x(), strip.bottom() + 6), QPoint(strip.right(), 121)), 150},
    };
    const auto ink = [](QRgb p) { return qGray(p) < 60; };
    for (const qreal dpr : kDensities) {
        const QImage image = builtInPanelPicture(dpr);
        for (const Legend &l : legends) {
            // The area in device pixels, the unit countIn() counts in. More than half of it must
            // be light, which a legend on a dark field would fail.
            const int area = l.area.width() * l.area.height() * dpr * dpr;
            EXPECT_GT(countIn(image, l.area, ink), l.minInk * dpr * dpr) << dpr << " " << l.name;
            // Printed on the face, not on a dark field.
            EXPECT_GT(countIn(image, l.area, isLight), area / 2) << dpr << " " << l.name;
        }
    }
}

} // namespace
} // namespace mirtos

#include "board/BoardScene.h"

#include "../TestSupport.h"
#include "PixelProbe.h"
#include "base/Clock.h"
#include "board/BoardGeometry.h"
#include "board/BoardPaintCache.h"
#include "board/BoardSnapshot.h"
#include "board/ChimeiStrip.h"
#include "board/DegitRenderer.h"
#include "board/PanelPicture.h"
#include "board/ui/Form1.h"

#include <QDeadlineTimer>
#include <QFontInfo>
#include <QPainter>
#include <QThread>
#include <QtMath>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

QImage paintScene(const BoardScene &scene, qreal scale, const QColor &under = Qt::black)
{
    QImage image(QSize(qRound(614 * scale), qRound(304 * scale)), QImage::Format_RGB32);
    image.fill(under);
    QPainter p(&image);
    scene.paint(p, QRectF(image.rect()));
    return image;
}

// A board with fares in some cells and a short name on the strip.
class BoardSceneScaled : public ::testing::Test {
protected:
    void SetUp() override
    {
        board.ResetAllCells();
        board.Degit(12)->setValue(210);
        board.Degit(40)->setValue(8888);
        board.ChimeiCtl()->SetChimei(QStringLiteral("森林公園"));
    }
    Form1 board;
};

// At three times the size the digits are drawn at that size: lit segments
// stand where the design-size picture has them, and their edges are finer
// than a design pixel.
TEST_F(BoardSceneScaled, DigitsAreDrawnAtTheTargetsSize)
{
    const BoardScene scene = board.scene();
    const QImage one = paintScene(scene, 1), three = paintScene(scene, 3);
    for (const int n : {12, 40}) {
        const QRect r = board::cellRect(n);
        int lit = 0, agree = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const bool a = test::isLit(one.pixel(x, y)), b = test::isLit(three.pixel(3 * x + 1, 3 * y + 1));
                lit += a;
                agree += a == b;
            }
        EXPECT_GT(lit, 40) << n;
        EXPECT_GE(agree, r.width() * r.height() * 95 / 100) << n;
        // The cell's own picture at three times, not an enlarged one.
        const QImage cell = DegitRenderer::render(board.Degit(n)->shownCell(), 3);
        EXPECT_EQ(three.copy(QRect(r.topLeft() * 3, cell.size())), cell.copy().convertToFormat(QImage::Format_RGB32))
            << n;
    }
    // Blank cells show no lit segment at any size.
    const QRect blank(board::cellRect(13).topLeft() * 3, board::cellRect(13).size() * 3);
    int lit = 0;
    for (int y = blank.top(); y <= blank.bottom(); ++y)
        for (int x = blank.left(); x <= blank.right(); ++x)
            lit += test::isLit(three.pixel(x, y));
    EXPECT_EQ(lit, 0);
}

// Every design pixel of the strip becomes a solid block: a dot is a 6 x 6
// square of the dot colour on a pitch of 9, the gaps the strip's background.
TEST_F(BoardSceneScaled, StripDotsAreSolidSquaresAtEveryScale)
{
    const QRgb dot = toQColor(board.ChimeiCtl()->strip().properties().ForeColor).rgb();
    const QRgb back = toQColor(board.ChimeiCtl()->strip().properties().BackColor).rgb();
    const BoardScene scene = board.scene();
    const QImage one = paintScene(scene, 1);
    for (const int scale : {2, 3, 4}) {
        const QImage big = paintScene(scene, scale);
        int dots = 0, wrong = 0;
        const QRect s = board::kStripRect;
        for (int y = s.top(); y <= s.bottom(); ++y)
            for (int x = s.left(); x <= s.right(); ++x) {
                const QRgb want = one.pixel(x, y);
                ASSERT_TRUE(want == dot || want == back) << x << "," << y;
                dots += want == dot;
                for (int j = 0; j < scale; ++j)
                    for (int i = 0; i < scale; ++i)
                        wrong += big.pixel(scale * x + i, scale * y + j) != want;
            }
        EXPECT_GT(dots, 400) << scale;
        EXPECT_EQ(wrong, 0) << scale;
    }
    // The first dot of a row at scale 3: 6 x 6 of the dot colour, then 3 of background.
    const QImage three = paintScene(scene, 3);
    QPoint first(-1, -1);
    for (int y = 3 * board::kStripRect.top(); y < 3 * (board::kStripRect.bottom() + 1) && first.x() < 0; ++y)
        for (int x = 3 * board::kStripRect.left(); x < 3 * (board::kStripRect.right() + 1); ++x)
            if (three.pixel(x, y) == dot) {
                first = {x, y};
                break;
            }
    ASSERT_GE(first.x(), 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(three.pixel(first.x() + i, first.y() + 2) == dot, i < 6) << i;
}

// Painting under a clip leaves everything outside the clip as it was: a
// frame of the strip alone touches only the strip.
TEST_F(BoardSceneScaled, PaintsOnlyWithinTheClip)
{
    const BoardScene scene = board.scene();
    const QImage whole = paintScene(scene, 4);
    QImage image(whole.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    const QRect strip(board::kStripRect.topLeft() * 4, board::kStripRect.size() * 4);
    {
        QPainter p(&image);
        p.setClipRect(strip);
        scene.paint(p, QRectF(image.rect()));
    }
    EXPECT_EQ(image.copy(strip), whole.copy(strip));
    EXPECT_EQ(image.pixel(strip.left() - 1, strip.top()), QColor(Qt::magenta).rgb());
    EXPECT_EQ(image.pixel(0, 0), QColor(Qt::magenta).rgb());
}

// A moving name repaints only the strip's pixels; frame after frame the
// picture stays what a whole repaint gives, at whole and broken sizes
// alike (a window at 1.3 times, full screen on 1920 x 1080).
TEST_F(BoardSceneScaled, StripFramesAloneMatchAWholeRepaint)
{
    using namespace std::chrono_literals;
    ManualClock time;
    ScopedClock useTime(time);
    board.ChimeiCtl()->setScrollStartWait(0);
    board.ChimeiCtl()->SetChimei(QStringLiteral("県立ミルトス記念公園・美術館前"));
    for (const QRectF target : {QRectF(0, 0, 614, 304), QRectF(0, 0, 614 * 1.3, 304 * 1.3),
                                QRectF(0, 0, 614 * 4, 304 * 4), QRectF(0, 4.5, 1920, 1920 * 304 / 614.0)}) {
        const QSize size(qCeil(target.right()), qCeil(target.bottom()));
        const auto whole = [&] {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::black);
            QPainter p(&image);
            board.scene().paint(p, target);
            return image;
        };
        QImage frames = whole();
        const QRect strip = BoardScene::stripPixels(target);
        int differing = 0;
        for (int frame = 0; frame < 12; ++frame) {
            time.advance(70ms);
            {
                QPainter p(&frames);
                p.setClipRect(strip);
                board.scene().paint(p, target);
            }
            const QImage want = whole();
            differing += frames != want;
            frames = want;
        }
        EXPECT_EQ(differing, 0) << target.width();
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(strip));
    }
}

// A recording repaints the strip alone while nothing else changed; any
// other change must be seen, and the scroll alone must not count.
TEST_F(BoardSceneScaled, TellsAChangeBesideTheStrip)
{
    using namespace std::chrono_literals;
    ManualClock time;
    ScopedClock useTime(time);
    board.ChimeiCtl()->setScrollStartWait(0);
    board.ChimeiCtl()->SetChimei(QStringLiteral("県立ミルトス記念公園・美術館前"));
    const BoardScene before = board.scene();
    time.advance(500ms);
    EXPECT_TRUE(before.sameBesideStrip(board.scene())) << "the name scrolled on";
    board.ChimeiCtl()->SetChimei(QStringLiteral("森林公園"));
    EXPECT_TRUE(before.sameBesideStrip(board.scene())) << "a new name is the strip's";

    const struct {
        const char *change;
        std::function<void()> apply;
    } changes[] = {
        {"a fare", [&] { board.Degit(12)->setValue(230); }},
        {"a cell blanked", [&] { board.ResetAllCells(); }},
        {"the captions", [&] { board.SeirikenNumSet(2, 0); }},
        {"the caption colour", [&] { board.setCaptionColor(QColor(1, 2, 3)); }},
        {"the picture", [&] { board.setPicture(QImage(board.picture()).mirrored()); }},
        {"the late-night lamp", [&] { board.setLateNightLamp(!board.lateNightLamp()); }},
        {"a fare-kind lamp",
         [&] {
             board.setFareKindLamps({QStringLiteral("小児"), QString()});
         }},
    };
    for (const auto &c : changes) {
        const BoardScene was = board.scene();
        c.apply();
        EXPECT_FALSE(was.sameBesideStrip(board.scene())) << c.change;
    }
}

// A still scene painted on another thread, with a cache of its own, is the
// board as it stood: the name scrolling on and a new name here change
// nothing of it.
TEST_F(BoardSceneScaled, StillScenePaintsOnAnotherThreadAsItStood)
{
    using namespace std::chrono_literals;
    using Background = BoardScene::Background;
    ManualClock time;
    ScopedClock useTime(time);
    board.setPicture(builtInPanelPicture());
    board.ChimeiCtl()->setScrollStartWait(0);
    board.ChimeiCtl()->SetChimei(QStringLiteral("県立ミルトス記念公園・美術館前"));
    time.advance(300ms);
    const struct {
        int scale;
        Background background;
    } cases[] = {{1, Background::Face}, {3, Background::Chroma}, {4, Background::Transparent}};
    const QColor chroma(0, 0, 255);
    std::vector<QImage> want;
    for (const auto &c : cases)
        want.push_back(boardSnapshot(board.scene(), c.scale, c.background, chroma));
    const BoardScene still = board.scene().still();
    ASSERT_TRUE(still.hasStrip());
    EXPECT_EQ(still.strip, nullptr);

    time.advance(400ms);
    board.Degit(12)->setValue(990);
    board.ChimeiCtl()->SetChimei(QStringLiteral("森林公園"));
    std::vector<QImage> got(std::size(cases));
    std::unique_ptr<QThread> thread(QThread::create([&] {
        BoardPaintCache cache;
        for (std::size_t i = 0; i < std::size(cases); ++i)
            got[i] = boardSnapshot(still, cases[i].scale, cases[i].background, chroma, cache);
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(QDeadlineTimer(60000)));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(got[i], want[i]) << cases[i].scale;
    EXPECT_NE(boardSnapshot(board.scene(), 1, Background::Face, chroma), want[0]) << "the board moved on";
}

// Cut to its outline, the board leaves the corners to what is under it.
TEST(BoardSceneOutline, CornersStayUntouched)
{
    Form1 board;
    board.applyOutline();
    const BoardScene scene = board.scene();
    ASSERT_TRUE(scene.outline);
    for (const int scale : {1, 3}) {
        const QImage image = paintScene(scene, scale, Qt::magenta);
        const int w = image.width() - 1, h = image.height() - 1;
        for (const QPoint p : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h), QPoint(scale, scale)})
            EXPECT_EQ(image.pixel(p), QColor(Qt::magenta).rgb()) << scale << ": " << p.x() << "," << p.y();
        for (const QPoint p : {QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(6 * scale, 0), QPoint(w / 2, h / 2)})
            EXPECT_NE(image.pixel(p), QColor(Qt::magenta).rgb()) << scale << ": " << p.x() << "," << p.y();
    }
}

// Outside the rounded outline a chroma key or nothing replaces the face;
// inside it every pixel is the face's, cut or not, at any size.
TEST(BoardSceneBackground, OnlyTheOutsideChanges)
{
    Form1 board;
    board.Degit(1)->setValue(170);
    board.ChimeiCtl()->SetChimei(QStringLiteral("森林公園"));
    using Background = BoardScene::Background;
    const struct {
        Background background;
        QColor chroma;
        QRgb outside;
    } cases[] = {
        {Background::Chroma, QColor(0, 255, 0), qRgba(0, 255, 0, 255)},
        {Background::Chroma, QColor(0x12, 0x34, 0xAB), qRgba(0x12, 0x34, 0xAB, 255)},
        {Background::Transparent, QColor(0, 255, 0), qRgba(0, 0, 0, 0)},
    };
    const auto paint = [](const BoardScene &scene, int scale) {
        QImage image(BoardScene::logicalSize() * scale, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        scene.paint(p, QRectF(image.rect()));
        return image;
    };
    for (const bool cut : {false, true}) {
        BoardScene face = board.scene();
        face.outline = cut;
        for (const int scale : {1, 3}) {
            const QImage want = paint(face, scale);
            const QRegion inside = BoardScene::outlineRegion(want.size(), scale);
            for (const auto &c : cases) {
                SCOPED_TRACE(testing::Message()
                             << "cut " << cut << ", scale " << scale << ", colour " << c.chroma.name().toStdString());
                BoardScene scene = face;
                scene.background = c.background;
                scene.chroma = c.chroma;
                const QImage image = paint(scene, scale);
                int outside = 0, wrong = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        const bool in = inside.contains(QPoint(x, y));
                        outside += !in;
                        wrong += image.pixel(x, y) != (in ? want.pixel(x, y) : c.outside);
                    }
                EXPECT_GT(outside, 20 * scale * scale);
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

// The outside is replaced only within the painter's clip.
TEST(BoardSceneBackground, KeepsToTheClip)
{
    Form1 board;
    BoardScene scene = board.scene();
    scene.background = BoardScene::Background::Chroma;
    for (const int scale : {1, 2}) {
        QImage image(BoardScene::logicalSize() * scale, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            QPainter p(&image);
            p.setClipRect(QRect(0, 0, 307 * scale, 304 * scale)); // the left half
            scene.paint(p, QRectF(image.rect()));
        }
        const int w = image.width() - 1, h = image.height() - 1;
        EXPECT_EQ(image.pixel(0, 0), qRgb(0, 255, 0)) << scale;
        EXPECT_EQ(image.pixel(0, h), qRgb(0, 255, 0)) << scale;
        EXPECT_EQ(image.pixel(w, 0), QColor(Qt::magenta).rgb()) << scale;
        EXPECT_EQ(image.pixel(w, h), QColor(Qt::magenta).rgb()) << scale;
    }
}

// The board's pixels against what is known without the scene's code: a
// hand-made scene whose picture has two flat halves, with a row of one-digit
// cells (0 to 9) in colours of their own, checked at segment centres written
// out by hand.
namespace pixels {

constexpr QRgb kLeft = qRgb(10, 90, 10), kRight = qRgb(90, 10, 90); // halves meet at x 307
constexpr OleColor kLit = RGB(250, 40, 20), kUnlit = RGB(20, 40, 250), kBack = RGB(30, 30, 30);

// Digit d's cell, 13 x 20 at zoom 1; the one never drawn and the hidden one.
QPoint digitCorner(int d)
{
    return {100 + 20 * d, 150};
}
constexpr QPoint kNeverDrawn{100, 200}, kHidden{130, 200};

BoardScene scene()
{
    BoardScene scene;
    scene.picture = QImage(614, 304, QImage::Format_RGB32);
    scene.picture.fill(kLeft);
    QPainter(&scene.picture).fillRect(307, 0, 307, 304, QColor(kRight));
    const auto place = [&](int i, QPoint corner, int value) {
        BoardScene::Cell &c = scene.cells[static_cast<std::size_t>(i)];
        c.rect = QRect(corner, QSize(13, 20));
        c.fill = RGB(255, 0, 255); // seen only where the picture leaves a gap
        c.shown.setKeta(1);
        c.shown.setZeroMode(1); // 0 shows as 0
        c.shown.setValue(value);
        c.shown.setDegitForeColor(kLit);
        c.shown.setBaseForeColor(kUnlit);
        c.shown.setBackColor(kBack);
        c.drawn = true;
    };
    for (int d = 0; d < 10; ++d)
        place(d, digitCorner(d), d);
    place(10, kNeverDrawn, 8);
    scene.cells[10].drawn = false;
    place(11, kHidden, 8);
    scene.cells[11].visible = false;
    return scene;
}

// The pixel at a point given in design pixels, at `zoom`.
QRgb at(const QImage &image, QPointF design, int zoom)
{
    return image.pixel(qFloor(design.x() * zoom), qFloor(design.y() * zoom));
}

} // namespace pixels

// Each digit lights its segments in the lit colour and leaves the others
// in the unlit one; the holes of the eight and the margins are the cell's
// background, at every zoom.
TEST(BoardScenePixels, DigitsLightTheirSegmentsInTheCellsColours)
{
    // The face's 7 has its upper-left segment, the 6 and 9 their tails.
    const char *const lights[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                    "acdfg",  "acdefg", "abcf",  "abcdefg", "abcdfg"};
    // Segment centres in the 13 x 20 cell: a top, then clockwise, g middle.
    const struct {
        char segment;
        QPointF at;
    } segments[] = {{'a', {6.5, 2.5}}, {'b', {9.5, 6}}, {'c', {9.5, 14}}, {'d', {6.5, 17.5}},
                    {'e', {2.5, 14}},  {'f', {2.5, 6}}, {'g', {6.5, 9.8}}};
    const QPointF background[] = {{6.5, 6}, {6.5, 14}, {6.5, 0.5}, {6.5, 19.5}, {0.5, 10}, {12.5, 10}};
    const QRgb lit = toQColor(pixels::kLit).rgb(), unlit = toQColor(pixels::kUnlit).rgb(),
               back = toQColor(pixels::kBack).rgb();
    for (const int zoom : {1, 2, 3}) {
        const QImage image = boardSnapshot(pixels::scene(), zoom, BoardScene::Background::Face, Qt::green);
        for (int d = 0; d < 10; ++d) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", digit " << d);
            const QPointF corner = pixels::digitCorner(d);
            for (const auto &s : segments) {
                const bool on = std::strchr(lights[d], s.segment) != nullptr;
                EXPECT_EQ(pixels::at(image, corner + s.at, zoom), on ? lit : unlit) << "segment " << s.segment;
            }
            for (const QPointF p : background)
                EXPECT_EQ(pixels::at(image, corner + p, zoom), back) << p.x() << "," << p.y();
        }
    }
}

// Each cell covers exactly its rectangle times the zoom, the picture is
// stretched over the whole image, and the image grows with the zoom.
TEST(BoardScenePixels, CellsAndPictureStandWhereTheyAreDrawn)
{
    const QRgb back = toQColor(pixels::kBack).rgb();
    const struct {
        int zoom;
        QSize size;
    } zooms[] = {{1, {614, 304}}, {2, {1228, 608}}, {3, {1842, 912}}};
    for (const auto &z : zooms) {
        SCOPED_TRACE(testing::Message() << "zoom " << z.zoom);
        const QImage image = boardSnapshot(pixels::scene(), z.zoom, BoardScene::Background::Face, Qt::green);
        ASSERT_EQ(image.size(), z.size);
        const int n = z.zoom;

        // Just inside each corner the cell's background, just outside the picture.
        for (int d = 0; d < 10; ++d) {
            const QPoint first = pixels::digitCorner(d) * n, last = first + QPoint(13 * n - 1, 20 * n - 1);
            for (const QPoint p : {first, last, QPoint(first.x(), last.y()), QPoint(last.x(), first.y())})
                EXPECT_EQ(image.pixel(p), back) << d << ": " << p.x() << "," << p.y();
            for (const QPoint p :
                 {first - QPoint(1, 0), first - QPoint(0, 1), last + QPoint(1, 0), last + QPoint(0, 1)})
                EXPECT_EQ(image.pixel(p), pixels::kLeft) << d << ": " << p.x() << "," << p.y();
        }
        // A cell never drawn shows only its background; a hidden one, the picture.
        for (int y = 0; y < 20 * n; ++y)
            for (int x = 0; x < 13 * n; ++x) {
                ASSERT_EQ(image.pixel(pixels::kNeverDrawn * n + QPoint(x, y)), back) << x << "," << y;
                ASSERT_EQ(image.pixel(pixels::kHidden * n + QPoint(x, y)), pixels::kLeft) << x << "," << y;
            }

        const struct {
            QPointF at;
            QRgb colour;
        } picture[] = {
            {{0, 0}, pixels::kLeft},        {{305.5, 150}, pixels::kLeft}, {{0, 303.9}, pixels::kLeft},
            {{308.5, 150}, pixels::kRight}, {{613.9, 0}, pixels::kRight},  {{613.9, 303.9}, pixels::kRight},
        };
        for (const auto &p : picture)
            EXPECT_EQ(pixels::at(image, p.at, n), p.colour) << p.at.x() << "," << p.at.y();
    }
}

// The widest run of empty pixel columns between the first and the last
// column holding ink (any channel above 64 on black) inside `r`; -1 when
// nothing is drawn there.
int widestInnerGap(const QImage &image, const QRect &r)
{
    std::vector<bool> inked;
    for (int x = r.left(); x <= r.right(); ++x) {
        bool any = false;
        for (int y = r.top(); y <= r.bottom() && !any; ++y) {
            const QRgb p = image.pixel(x, y);
            any = qRed(p) > 64 || qGreen(p) > 64 || qBlue(p) > 64;
        }
        inked.push_back(any);
    }
    const auto first = std::find(inked.begin(), inked.end(), true);
    if (first == inked.end())
        return -1;
    const auto last = std::find(inked.rbegin(), inked.rend(), true).base();
    int widest = 0, run = 0;
    for (auto it = first; it != last; ++it) {
        run = *it ? 0 : run + 1;
        widest = std::max(widest, run);
    }
    return widest;
}

// Two-digit captions are drawn tight, as one number: no gap between their
// digits wider than the gap the caption face itself leaves inside a pair of
// its (half-width) digits, "11" against "１１" and "１ １"; at the design
// size and at three times it, and the number stays centred over its cell.
TEST(BoardSceneCaptions, TwoDigitNumbersAreDrawnAsOneNumber)
{
    Form1 board;
    QImage black(board::kBoardSize, QImage::Format_RGB32);
    black.fill(Qt::black);
    board.setPicture(black);
    board.setCaptionColor(Qt::white);
    for (int n = 1; n <= 40; ++n)
        board.Degit(n)->hide();
    const QFont face = board.lblSeiriNum(11)->font();
    // The face the project installs for the caption face's name.
    ASSERT_EQ(QFontInfo(face).family(), QStringLiteral("IPAGothic"));
    for (const int scale : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        // The face's own pair, drawn as any text is.
        QImage pair(QSize(52, 16) * scale, QImage::Format_RGB32);
        pair.fill(Qt::black);
        {
            QPainter p(&pair);
            p.scale(scale, scale);
            p.setFont(face);
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, 52, 16), Qt::AlignCenter, QStringLiteral("11"));
        }
        const int faceGap = widestInnerGap(pair, pair.rect());
        ASSERT_GT(faceGap, 0) << "the face leaves a gap inside its own pair";

        const struct {
            int caption;
            bool zeroPad;
        } cases[] = {{11, false}, {40, false}, {18, false}, {1, true}, {10, false}};
        for (const auto &c : cases) {
            SCOPED_TRACE(board.lblSeiriNum(c.caption)->text().toStdString());
            board.SeirikenNumSet(0, c.zeroPad ? 1 : 0);
            const QImage image = paintScene(board.scene(), scale);
            const QRect r(board::captionRect(c.caption).topLeft() * scale,
                          board::captionRect(c.caption).size() * scale);
            EXPECT_LE(widestInnerGap(image, r), faceGap);
            // Centred: the ink's margins to the left and right differ by a
            // design pixel or two at most.
            int left = -1, right = -1;
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    if (qRed(image.pixel(x, y)) > 64) {
                        if (left < 0)
                            left = x;
                        right = x;
                    }
            ASSERT_GE(left, 0);
            EXPECT_LE(std::abs((left - r.left()) - (r.right() - right)), 2 * scale);
        }
    }
}

// The 「深夜」 lamp paints in its place only while it is lit, a small cell in
// the cells' own colours; unlit, its place shows the picture, and nothing
// else of the board changes either way.
TEST(BoardSceneLamp, TheLateNightLampPaintsOnlyWhileLit)
{
    Form1 board;
    QImage picture(board::kBoardSize, QImage::Format_RGB32);
    picture.fill(QColor(200, 200, 200));
    board.setPicture(picture);
    for (int n = 1; n <= 40; ++n) {
        board.Degit(n)->setBackColor(RGB(10, 10, 10));
        board.Degit(n)->setDegitForeColor(RGB(255, 140, 0));
    }
    const auto count = [](const QImage &image, const QRect &r, const QColor &c) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += image.pixelColor(x, y) == c;
        return n;
    };
    for (const int scale : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const QRect lamp(board::kLateNightRect.topLeft() * scale, board::kLateNightRect.size() * scale);
        board.setLateNightLamp(false);
        const QImage off = paintScene(board.scene(), scale);
        EXPECT_EQ(count(off, lamp, QColor(200, 200, 200)), lamp.width() * lamp.height()) << "the picture alone";

        board.setLateNightLamp(true);
        EXPECT_TRUE(board.lateNightLamp());
        const QImage on = paintScene(board.scene(), scale);
        EXPECT_GT(count(on, lamp, QColor(10, 10, 10)), lamp.width() * lamp.height() / 3) << "the lamp's face";
        EXPECT_GT(count(on, lamp, QColor(255, 140, 0)), 20 * scale * scale) << "「深夜」 lit";
        // Nothing beyond its place.
        for (int y = 0; y < on.height(); ++y)
            for (int x = 0; x < on.width(); ++x)
                if (!lamp.contains(x, y) && on.pixel(x, y) != off.pixel(x, y))
                    FAIL() << "changed outside the lamp at " << x << "," << y;
    }
    // The window draws the scene: the lamp shows there too, and goes.
    board.setLateNightLamp(true);
    const QImage window = board.grab().toImage();
    EXPECT_GT(count(window, board::kLateNightRect, QColor(255, 140, 0)), 20);
    board.setLateNightLamp(false);
    EXPECT_EQ(count(board.grab().toImage(), board::kLateNightRect, QColor(255, 140, 0)), 0);
}

// The fare-kind lamps paint beside 「深夜」 only with a text, in the cells'
// colours, and at a fractional scale their face still ends on whole pixels:
// the row through the middle goes from the picture straight to the face.
TEST(BoardSceneLamp, TheFareKindLampsPaintBesideTheLateNightLampOnlyWithAText)
{
    Form1 board;
    QImage picture(board::kBoardSize, QImage::Format_RGB32);
    picture.fill(QColor(200, 200, 200));
    board.setPicture(picture);
    for (int n = 1; n <= 40; ++n) {
        board.Degit(n)->setBackColor(RGB(10, 10, 10));
        board.Degit(n)->setDegitForeColor(RGB(255, 140, 0));
    }
    const QColor face(10, 10, 10), ink(255, 140, 0), bare(200, 200, 200);
    for (const qreal scale : {1.0, 3.0, 1.37, 2.5}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        board.setFareKindLamps({});
        const QImage off = paintScene(board.scene(), scale);
        board.setFareKindLamps({QStringLiteral("小児"), QStringLiteral("IC")});
        const QImage on = paintScene(board.scene(), scale);
        QRect both;
        for (int i = 0; i < 2; ++i) {
            const QRectF r(board::fareKindRect(i));
            const QRect at(QPoint(qRound(r.left() * scale), qRound(r.top() * scale)),
                           QPoint(qRound(r.right() * scale) - 1, qRound(r.bottom() * scale) - 1));
            both |= at;
            int lit = 0;
            for (int y = at.top(); y <= at.bottom(); ++y)
                for (int x = at.left(); x <= at.right(); ++x)
                    lit += on.pixelColor(x, y) == ink;
            EXPECT_GT(lit, 10 * scale * scale) << "lamp " << i << " lit";
            // Through the middle row: picture up to the edge, face from it.
            const int y = at.center().y();
            EXPECT_EQ(on.pixelColor(at.left() - 1, y), bare) << "lamp " << i;
            EXPECT_EQ(on.pixelColor(at.left(), y), face) << "lamp " << i;
            EXPECT_EQ(on.pixelColor(at.right(), y), face) << "lamp " << i;
            EXPECT_EQ(on.pixelColor(at.right() + 1, y), bare) << "lamp " << i;
        }
        for (int y = 0; y < on.height(); ++y)
            for (int x = 0; x < on.width(); ++x)
                if (!both.contains(x, y) && on.pixel(x, y) != off.pixel(x, y))
                    FAIL() << "changed outside the lamps at " << x << "," << y;
    }
    // One lamp alone leaves the other's place to the picture.
    board.setFareKindLamps({QStringLiteral("大人"), QString()});
    const QImage one = paintScene(board.scene(), 1);
    EXPECT_EQ(one.pixelColor(board::fareKindRect(1).center()), bare);
    EXPECT_EQ(one.pixelColor(board::fareKindRect(0).topLeft() + QPoint(10, 1)), face);
    EXPECT_EQ(board::fareKindRect(0).left(), board::cellRect(2).left());
    EXPECT_FALSE(board::fareKindRect(1).intersects(board::kStripRect));
    EXPECT_FALSE(board::fareKindRect(1).intersects(board::captionRect(3)));
    // The window shows them too.
    EXPECT_EQ(board.grab().toImage().pixelColor(board::fareKindRect(0).topLeft() + QPoint(10, 1)), face);
}

} // namespace
} // namespace mirtos

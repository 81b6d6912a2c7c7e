/*
 * Drives the board window from outside, through its menu, synthetic mouse, wheel and key events
 * and its setters, and checks the picture it paints, its size, position and mask, and the settings
 * that reach its cells, captions, clock and strip. Layout tests compare a grabbed picture with
 * coordinates at the 614 x 304 design size; scaled ones multiply such coordinates by the zoom.
 * Hooks such as startSystemMove, chooseChroma and setPanelEnabled are replaced, so no real window
 * drag or colour dialog is needed. Where a repaint or a full-screen change must arrive, the event
 * queue is run before the result is read.
 */
#include "board/ui/Form1.h"

#include "../PaintedPlace.h"
#include "../TestFiles.h"
#include "../TestSupport.h"
#include "DialogProbe.h"
#include "PixelProbe.h"
#include "board/BoardGeometry.h"
#include "board/ui/DegitSettingsDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSpinBox>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTime>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using test::openDegitDialog;

} // namespace
namespace {

// The painted window is read at each element's design rectangle: its own
// background fills the rectangle's inner corners and stops right outside them.
// Empty when every corner is right, else the first corner that is not.
std::string paintedAt(const QImage &shot, QRgb inside, const QRect &r)
{
    {
        // Each corner is checked with its neighbours beside it and above or below it. For the
        // strip, QRect(143, 35, 432, 56), the top-left pair is (142, 35) and (143, 34), and the
        // last filled pixel is (574, 90), since a QRect's right and bottom lie inside it. The
        // rectangle therefore needs a margin of one pixel within the picture.
        const struct {
            QPoint in, outX, outY;
        } corners[] = {
            {r.topLeft(), r.topLeft() + QPoint(-1, 0), r.topLeft() + QPoint(0, -1)},
            {r.topRight(), r.topRight() + QPoint(1, 0), r.topRight() + QPoint(0, -1)},
            {r.bottomLeft(), r.bottomLeft() + QPoint(-1, 0), r.bottomLeft() + QPoint(0, 1)},
            {r.bottomRight(), r.bottomRight() + QPoint(1, 0), r.bottomRight() + QPoint(0, 1)},
        };
        const auto at = [&](QPoint p) { return shot.pixel(p) & 0xFFFFFF; };
        for (const auto &c : corners) {
            const auto where = [](QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); };
            if (at(c.in) != (inside & 0xFFFFFF))
                return "not filled at " + where(c.in);
            if (at(c.outX) == (inside & 0xFFFFFF))
                return "filled past " + where(c.outX);
            if (at(c.outY) == (inside & 0xFFFFFF))
                return "filled past " + where(c.outY);
        }
        return {};
    }
}

TEST(Form1Layout, EveryElementPaintsAtItsPlace)
{
    // The expected places are written out instead of being taken from the board's own geometry, so
    // an error there cannot agree with itself. Columns are alternately 55 and 54 pixels apart,
    // which leaves a gap of 3 or 2 beside a 52-pixel cell.
    constexpr int cellX[10] = {48, 103, 157, 212, 266, 321, 375, 430, 484, 539};
    constexpr int cellY[4] = {143, 182, 220, 259};
    constexpr int captionY[4] = {126, 163, 202, 241};
    // The colours have to differ where elements touch: the first row of cells ends at y = 162 and
    // the second row of captions starts at 163, so one's outside pixel is the other's inside.
    const QColor cellBack(128, 128, 128), captionMark(255, 0, 255), stripBack(0, 0, 255), clockBack(0, 255, 255);

    Form1 board;
    EXPECT_EQ(board.size(), QSize(614, 304));
    EXPECT_TRUE(board.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(board.TimeDegit(0)->isHidden());
    EXPECT_TRUE(board.TimeDegit(1)->isHidden());
    // Captions are transparent and the clock hidden: mark them so their places show.
    test::SolidPaint marker(captionMark);
    for (int n = 1; n <= 40; ++n)
        board.lblSeiriNum(n)->installEventFilter(&marker);
    board.ChimeiCtl()->setBackColor(RGB(0, 0, 255));
    for (int i = 0; i < 2; ++i) {
        board.TimeDegit(i)->setBackColor(RGB(0, 255, 255));
        board.TimeDegit(i)->show();
    }
    const QImage shot = board.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(614, 304));

    for (int n = 1; n <= 40; ++n) {
        // Cells are numbered from 1, ten to a row: cell 23 gives column 22 % 10 = 2 and row 22 /
        // 10 = 2, hence (157, 220), with its caption at y = 202.
        const int x = cellX[(n - 1) % 10], y = cellY[(n - 1) / 10];
        EXPECT_EQ(paintedAt(shot, cellBack.rgb(), QRect(x, y, 52, 20)), "") << "cell " << n;
        EXPECT_EQ(paintedAt(shot, captionMark.rgb(), QRect(x, captionY[(n - 1) / 10], 52, 16)), "") << "caption " << n;
    }
    EXPECT_EQ(paintedAt(shot, stripBack.rgb(), QRect(143, 35, 432, 56)), "") << "strip";
    EXPECT_EQ(paintedAt(shot, clockBack.rgb(), QRect(288, 4, 26, 20)), "") << "hours";
    EXPECT_EQ(paintedAt(shot, clockBack.rgb(), QRect(315, 4, 26, 20)), "") << "minutes";
}

// Each caption's full-width number stands centred in its own rectangle, in green.
TEST(Form1Layout, CaptionsShowTheirNumbersCentredInGreen)
{
    const struct {
        int n;
        QString text;
        QRect rect;
    } captions[] = {
        {1, QStringLiteral("１"), {48, 126, 52, 16}},     {9, QStringLiteral("９"), {484, 126, 52, 16}},
        {10, QStringLiteral("１０"), {539, 126, 52, 16}}, {27, QStringLiteral("２７"), {375, 202, 52, 16}},
        {40, QStringLiteral("４０"), {539, 241, 52, 16}},
    };
    Form1 board;
    const QImage shot = board.grab().toImage();
    const QRgb green = qRgb(0, 128, 0);
    for (const auto &c : captions) {
        EXPECT_EQ(board.lblSeiriNum(c.n)->text(), c.text) << c.n;
        // Green pixels around the caption, a margin wider than it on every side.
        QRect box;
        // The scan reaches 4 pixels past the rectangle: green found there widens the box beyond
        // the caption and fails the containment check, where a scan of the rectangle alone would
        // miss it.
        for (int y = c.rect.top() - 4; y <= c.rect.bottom() + 4; ++y)
            for (int x = c.rect.left() - 4; x <= c.rect.right() + 4; ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == (green & 0xFFFFFF))
                    box |= QRect(x, y, 1, 1);
        ASSERT_FALSE(box.isEmpty()) << c.n;
        EXPECT_TRUE(c.rect.contains(box)) << c.n;
        // The free space left and right may differ by 3 pixels at the most. For caption 1, from x
        // = 48 to 99, a digit filling 65 to 80 leaves 17 and 19, a difference of 2.
        EXPECT_LE(std::abs((box.left() - c.rect.left()) - (c.rect.right() - box.right())), 3) << c.n;
    }
}

TEST(Form1Layout, StripColourAndClockTimerAsDesigned)
{
    Form1 board;
    EXPECT_EQ(board.ChimeiCtl()->strip().properties().ForeColor, RGB(255, 192, 128));
    EXPECT_FALSE(board.clockTimer().enabled());
    EXPECT_EQ(board.clockTimer().interval(), std::chrono::milliseconds(1000));
}

TEST(Form1Layout, CellsAndStripPaintAtTheirPlaces)
{
    Form1 board;
    board.ResetAllCells();
    // Cell 12 stands between 11 and 13 in its row. Those two were just reset, so a lit pixel in
    // either would mean that the drawing spilled over or landed in the wrong cell.
    board.Degit(12)->setValue(210);
    board.ChimeiCtl()->SetChimei(QStringLiteral("森"));
    const QImage shot = board.grab().toImage();
    const auto litIn = [&](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += test::isLit(shot.pixel(x, y));
        return n;
    };
    EXPECT_GT(litIn(board::cellRect(12)), 20);
    EXPECT_EQ(litIn(board::cellRect(11)), 0);
    EXPECT_EQ(litIn(board::cellRect(13)), 0);
    // "森" stands in the middle of the strip: x = 143 + 188.
    const QRgb dot = toQColor(RGB(255, 192, 128)).rgb();
    // Splits the strip's dots into the 54 columns from 331 to 384, where the one character stands,
    // and the remainder. The first count shows that the character was drawn at all; without it an
    // empty strip would pass the second.
    int inMiddle = 0, elsewhere = 0;
    for (int y = 35; y < 91; ++y)
        for (int x = 143; x < 575; ++x)
            if (shot.pixel(x, y) == dot)
                ++(x >= 331 && x < 385 ? inMiddle : elsewhere);
    EXPECT_GT(inMiddle, 50);
    EXPECT_EQ(elsewhere, 0);
}

// The window draws the whole board itself: its own painting, without its
// children, is what it shows.
TEST(Form1Scene, TheWindowAloneDrawsTheWholeBoard)
{
    Form1 board;
    board.ResetAllCells();
    board.Degit(12)->setValue(210);
    board.TimeDegit(0)->show();
    board.ChimeiCtl()->SetChimei(QStringLiteral("森"));
    // Starts transparent, so a spot the window leaves to a child stays at alpha 0 and differs from
    // the grab. The flags passed to render leave out DrawChildren, and both pictures are in the
    // same format because QImage compares unequal across formats.
    QImage alone(board.size(), QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::transparent);
    board.render(&alone, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    EXPECT_TRUE(alone == board.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// Records the regions a widget repaints.
class PaintRegions : public QObject {
public:
    QRegion painted;

protected:
    // Only listens: returning false lets the event go on, so the board still paints itself.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// What changes on the board is painted anew by the board, at its place at
// every size: a cell's new value, a caption's new colour, each frame of a
// moving name.
TEST(Form1Scene, ChangesRepaintTheirPlaceOnTheBoard)
{
    using namespace std::chrono_literals;
    for (int k : {1, 2}) {
        // The manual clock is in place before the board is built and outlives it, as locals are
        // destroyed in reverse order.
        ManualClock time;
        ScopedClock useTime(time);
        Form1 board;
        board.setScale(k);
        board.show();
        // Lets the first full paint pass before any regions are recorded; it would otherwise count
        // as painting outside the changed place.
        QCoreApplication::processEvents();
        const struct {
            const char *what;
            std::function<void()> change;
            QRect place;
            bool alone; // nothing else changes, so nothing else is painted
        } cases[] = {
            {"a cell", [&] { board.Degit(5)->setValue(3); }, board::cellRect(5), true},
            {"a caption", [&] { board.setCaptionColor(Qt::red); }, board::captionRect(9), false},
            {"a moving name",
             [&] {
                 // The new name's own paint is flushed inside the change, before recording starts,
                 // so that what is recorded comes from moving the clock on by one second.
                 board.ChimeiCtl()->setScrollStartWait(0);
                 board.ChimeiCtl()->SetChimei(QStringLiteral("県立ミルトス記念公園・美術館前"));
                 QCoreApplication::processEvents();
                 time.advance(1s);
             },
             board::kStripRect, true},
        };
        for (const auto &c : cases) {
            PaintRegions regions;
            c.change();
            // The recorder goes on after the change itself. This counts on changes only scheduling
            // a repaint, which Qt delivers in the processEvents below; a picture painted at once
            // would go unrecorded and fail the coverage check.
            board.installEventFilter(&regions);
            QCoreApplication::processEvents();
            board.removeEventFilter(&regions);
            // Position and size both scale from the window's origin: a cell at (266, 143) of 52 x
            // 20 becomes (532, 286) of 104 x 40.
            const QRect place(c.place.topLeft() * k, c.place.size() * k);
            EXPECT_TRUE((QRegion(place) - regions.painted).isEmpty()) << c.what << " at " << k;
            // Nothing else: not where the child widget lies at its design place.
            if (c.alone) {
                EXPECT_TRUE((regions.painted - QRegion(place.adjusted(-1, -1, 1, 1))).isEmpty())
                    << c.what << " at " << k << ": " << regions.painted.boundingRect().x() << ","
                    << regions.painted.boundingRect().y() << " " << regions.painted.boundingRect().width() << "x"
                    << regions.painted.boundingRect().height();
            }
        }
    }
}

// The board's menu sizes the window by whole multiples of the board; the
// scene fills it, the outline scales with it and input reaches what lies
// under the pointer.
class Form1Scaled : public ::testing::Test {
protected:
    // Triggers the first item of that exact text at the top level of the menu. A missing item
    // marks the test as failed but does not stop it, so the checks that follow still run on the
    // unchanged board.
    void choose(const QString &text)
    {
        for (QAction *a : board.boardMenu()->actions())
            if (a->text() == text)
                return a->trigger();
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }
    // The left button pressed, moved with or released at `at`.
    void send(QEvent::Type type, QPointF at)
    {
        // As in Qt's own events, the first button is the one that caused the event and the second
        // the set held afterwards: a move has no cause but keeps Left held, a release is caused by
        // Left and holds nothing.
        const bool move = type == QEvent::MouseMove, release = type == QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, board.mapToGlobal(at), move ? Qt::NoButton : Qt::LeftButton,
                          release ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&board, &event);
    }
    // The order Qt itself delivers: the second press comes as the double-click event, followed by
    // a release of its own.
    void doubleClick(QPointF at)
    {
        send(QEvent::MouseButtonPress, at);
        send(QEvent::MouseButtonRelease, at);
        send(QEvent::MouseButtonDblClick, at);
        send(QEvent::MouseButtonRelease, at);
    }

    Form1 board;
};

TEST_F(Form1Scaled, MenuSizesTheWindowAndTheSceneFillsIt)
{
    const QStringList texts{QStringLiteral("等倍"), QStringLiteral("2倍"), QStringLiteral("3倍"),
                            QStringLiteral("4倍")};
    QStringList shown;
    for (QAction *a : board.boardMenu()->actions())
        shown << a->text();
    EXPECT_EQ(shown, (texts + QStringList{QStringLiteral("画面に合わせる"), QString(), QStringLiteral("全画面表示"),
                                          QStringLiteral("全画面表示の画面"), QString(), QStringLiteral("背景")}));

    board.applyOutline();
    board.ResetAllCells();
    board.Degit(12)->setValue(210);
    board.ChimeiCtl()->SetChimei(QStringLiteral("森"));
    // The first masked column of the top row: the corner's depth.
    const auto cornerDepth = [this] {
        // Walks right along the top row until the mask begins, so the mask has to reach that row
        // or the loop would not end. The result is the number of columns cut off.
        int x = 0;
        while (!board.mask().contains(QPoint(x, 0)))
            ++x;
        return x;
    };
    const int depthAtOne = cornerDepth();
    // With a depth of 1, an unscaled corner would pass the check below, since 1 is within 1 of 2;
    // from 2 on it fails.
    ASSERT_GT(depthAtOne, 1);

    choose(QStringLiteral("2倍"));
    ASSERT_EQ(board.size(), QSize(1228, 608));
    EXPECT_EQ(board.mask().boundingRect(), board.rect());
    EXPECT_NEAR(cornerDepth(), 2 * depthAtOne, 1);
    EXPECT_FALSE(board.mask().contains(QPoint(1227, 607)));

    // The expected picture is the scene painted straight into a black image of the window's size.
    // What the grab holds outside the mask is blacked out likewise, so the comparison is of the
    // visible board. The inner blocks end each painter before its image is compared.
    QImage scene(1228, 608, QImage::Format_RGB32);
    scene.fill(Qt::black);
    {
        QPainter p(&scene);
        board.scene().paint(p, QRectF(0, 0, 1228, 608));
    }
    QImage shot = board.grab().toImage().convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&shot);
        for (const QRect &r : QRegion(shot.rect()) - board.mask())
            p.fillRect(r, Qt::black);
    }
    EXPECT_TRUE(shot == scene);

    choose(QStringLiteral("等倍"));
    EXPECT_EQ(board.size(), QSize(614, 304));
    EXPECT_EQ(cornerDepth(), depthAtOne);
}

TEST_F(Form1Scaled, DoubleClickOpensTheCellUnderThePointer)
{
    for (int k : {2, 3}) {
        choose(QStringLiteral("%1倍").arg(k));
        for (int n : {1, 23, 40}) {
            std::vector<int> done;
            // The list belongs to this round of the loop, so the connection that refers to it is
            // cut below before it goes.
            QObject::connect(&board, &Form1::cellSettingsDone, &board,
                             [&done](int cell, int) { done.push_back(cell); });
            doubleClick(QRectF(board::cellRect(n)).center() * k);
            DegitSettingsDialog *dialog = openDegitDialog();
            ASSERT_NE(dialog, nullptr) << n << " at " << k;
            // The dialog does not block, so the test can close it itself. Rejecting it reports the
            // cell all the same, and the list must hold that one number once.
            dialog->reject();
            QObject::disconnect(&board, &Form1::cellSettingsDone, &board, nullptr);
            EXPECT_EQ(done, std::vector<int>{n}) << " at " << k;
        }
    }
}

TEST_F(Form1Scaled, BackgroundDragsTheWindowAndACellDoesNot)
{
    const int d = QGuiApplication::styleHints()->startDragDistance();
    int moves = 0;
    board.startSystemMove = [&moves] { ++moves; };
    choose(QStringLiteral("2倍"));
    board.show();
    // The points lie on four different elements of the board at 2, and the same travel of twice
    // the drag distance is applied to each. (300, 110) is bare background, below the strip, which
    // ends at y = 90, and above the captions, which begin at 126.
    const struct {
        const char *what;
        QPointF at;
        int moves;
    } cases[] = {
        {"the background", QPointF(300, 110) * 2, 1},
        {"a cell", QRectF(board::cellRect(12)).center() * 2, 0},
        {"the strip", QPointF(board::kStripRect.center()) * 2, 0},
        {"a caption", QPointF(board::captionRect(3).center()) * 2, 0},
    };
    for (const auto &c : cases) {
        moves = 0;
        send(QEvent::MouseButtonPress, c.at);
        send(QEvent::MouseMove, c.at + QPointF(2 * d, 0));
        send(QEvent::MouseButtonRelease, c.at + QPointF(2 * d, 0));
        EXPECT_EQ(moves, c.moves) << c.what;
    }
}

// Full screen, the board fits the screen with its aspect kept, centred on
// black; input reaches its cells there, and Esc gives back the window.
TEST_F(Form1Scaled, FullScreenFitsTheBoardCentredOnBlack)
{
    board.applyOutline();
    board.ResetAllCells();
    board.Degit(12)->setValue(210);
    choose(QStringLiteral("2倍"));
    board.show();
    QCoreApplication::processEvents();
    choose(QStringLiteral("全画面表示"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(board.isFullScreen());
    const QSize screen = board.screen()->geometry().size();
    ASSERT_EQ(board.size(), screen);
    // The smaller ratio makes the whole board fit. On an 800 x 800 screen f is 800 / 614, about
    // 1.303, so the board fills the width, is about 396 high and leaves bars of about 202 above
    // and below.
    const qreal f = qMin(screen.width() / 614.0, screen.height() / 304.0);
    const QRectF fit((screen.width() - 614 * f) / 2, (screen.height() - 304 * f) / 2, 614 * f, 304 * f);
    // Were the board to fill the screen exactly, there would be no bars and the comparison below
    // would say nothing of the centring.
    ASSERT_NE(fit, QRectF(board.rect())) << "the screen's aspect is another";

    QImage want(screen, QImage::Format_RGB32);
    want.fill(Qt::black);
    {
        QPainter p(&want);
        board.scene().paint(p, fit);
    }
    EXPECT_TRUE(board.grab().toImage().convertToFormat(QImage::Format_RGB32) == want);

    std::vector<int> done;
    QObject::connect(&board, &Form1::cellSettingsDone, &board, [&done](int cell, int) { done.push_back(cell); });
    // The pointer has to be shifted by the bar as well as scaled: the centre of cell 31, (74,
    // 269), lands near (96, 552) on the 800 x 800 screen.
    doubleClick(fit.topLeft() + QRectF(board::cellRect(31)).center() * f);
    DegitSettingsDialog *dialog = openDegitDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_EQ(done, std::vector<int>{31});

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&board, &esc);
    QCoreApplication::processEvents();
    EXPECT_FALSE(board.isFullScreen());
    EXPECT_EQ(board.size(), QSize(1228, 608));
    EXPECT_FALSE(board.mask().contains(QPoint(0, 0))) << "cut to its outline again";

    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    QApplication::sendEvent(&board, &f11);
    QCoreApplication::processEvents();
    EXPECT_TRUE(board.isFullScreen());
}

// The window grows and shrinks by its bottom-right corner and by Ctrl +
// wheel, always with the board's aspect, never below the design size and
// never past its screen (the offscreen screen is 800 x 800).
TEST_F(Form1Scaled, CornerDragAndCtrlWheelResizeKeepingTheAspect)
{
    board.applyOutline();
    board.move(0, 0);
    // The zoom follows whichever of width and height grew more in proportion. 154 wider and 10
    // taller asks for 768 / 614, about 1.25, against 314 / 304, about 1.03, so the first wins and
    // the height becomes 380. The last two rows meet the limits: the design size below, and 800 /
    // 614 of it above.
    const struct {
        const char *what;
        QPointF by;
        QSize size;
    } drags[] = {
        {"wider", {184, 0}, {798, 395}},
        {"taller", {0, 91}, {798, 395}},
        {"more wide than tall", {154, 10}, {768, 380}},
        {"smaller than the design", {-300, -300}, {614, 304}},
        {"past the screen", {900, 900}, {800, 396}},
    };
    for (const auto &d : drags) {
        board.setScale(1);
        const QPointF corner(611, 301);
        send(QEvent::MouseButtonPress, corner);
        // Two steps: the second counts from where the drag began.
        for (const QPointF at : {corner + d.by / 2, corner + d.by}) {
            // Were the offsets added up instead, the first row would ask for 92 and then 184 more,
            // 890 in all, and stop at the screen's 800 in place of 798.
            QMouseEvent move(QEvent::MouseMove, at, board.mapToGlobal(QPointF(0, 0)) + at, Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(&board, &move);
        }
        send(QEvent::MouseButtonRelease, corner + d.by);
        EXPECT_EQ(board.size(), d.size) << d.what;
        EXPECT_EQ(board.mask().boundingRect(), board.rect()) << d.what << ": the outline follows";
    }
    // A press away from the corner drags the window, not its size.
    board.setScale(1);
    board.startSystemMove = [] {};
    send(QEvent::MouseButtonPress, {560, 290});
    send(QEvent::MouseMove, {660, 390});
    send(QEvent::MouseButtonRelease, {660, 390});
    EXPECT_EQ(board.size(), QSize(614, 304));

    const auto wheel = [this](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(300, 150), board.mapToGlobal(QPointF(300, 150)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&board, &event);
    };
    // The rows build on one another. A notch is a quarter: 614 x 1.25 is 767.5, rounded to 768.
    // The two half notches add up to the next quarter, 1.5. Three notches down from there would
    // give 0.75, which is held at 1.
    const struct {
        int delta;
        Qt::KeyboardModifiers modifiers;
        QSize size;
    } wheels[] = {
        {120, Qt::ControlModifier, {768, 380}},  // 1.25
        {60, Qt::ControlModifier, {768, 380}},   // half a notch waits
        {60, Qt::ControlModifier, {921, 456}},   // 1.5
        {120, Qt::NoModifier, {921, 456}},       // the wheel alone sizes nothing
        {-360, Qt::ControlModifier, {614, 304}}, // not below the design size
    };
    for (const auto &w : wheels) {
        wheel(w.delta, w.modifiers);
        EXPECT_EQ(board.size(), w.size) << w.delta;
    }
    // Between quarters, a notch lands on the next quarter.
    board.setZoom(1.6);
    // Down from 1.6 gives 1.5, not 1.35: the step goes to the nearest quarter in its direction.
    wheel(-120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(board.zoom(), 1.5);
}

// 画面に合わせる: the largest board that fits the screen, moved onto it.
TEST_F(Form1Scaled, FitScreenFillsTheScreensWidthAndStaysOnIt)
{
    // Placed so that the fitted board would hang over both the right and the bottom edge.
    board.move(500, 500);
    choose(QStringLiteral("画面に合わせる"));
    const QRect area = board.screen()->availableGeometry();
    ASSERT_EQ(area, QRect(0, 0, 800, 800));
    EXPECT_EQ(board.size(), QSize(799, 396));
    EXPECT_TRUE(area.contains(board.geometry())) << board.geometry().x() << "," << board.geometry().y();
    // Moved back only as far as needed: 800 - 799 = 1 and 800 - 396 = 404.
    EXPECT_EQ(board.pos(), QPoint(1, 404));
    EXPECT_FALSE(board.boardMenu()->actions()[0]->isChecked()) << "no whole size is checked";
}

// The outside of the outline, chosen from the menu: the face cut by the
// outline; a chroma colour over the corners, the window whole; nothing
// (alpha 0) in a translucent window. Full screen, the same colour fills
// around the board.
TEST_F(Form1Scaled, BackgroundFromTheMenuShowsOutsideTheOutline)
{
    board.applyOutline();
    board.ResetAllCells();
    board.show();
    QCoreApplication::processEvents();
    QMenu *outside = nullptr;
    for (QAction *a : board.boardMenu()->actions())
        if (a->text() == QStringLiteral("背景"))
            outside = a->menu();
    ASSERT_NE(outside, nullptr);
    const auto pick = [outside](const QString &text) {
        for (QAction *a : outside->actions())
            if (a->text() == text)
                return a->trigger();
        ADD_FAILURE() << "no item " << text.toStdString();
    };
    const auto corner = [this] { return board.grab().toImage().pixelColor(0, 0); };
    // Bare face between strip and captions, remembered before the first switch; changing the
    // outside must not alter it.
    const QColor inside = board.grab().toImage().pixelColor(300, 110);

    pick(QStringLiteral("クロマキー"));
    EXPECT_EQ(board.scene().background, BoardScene::Background::Chroma);
    EXPECT_TRUE(board.mask().isEmpty()) << "the window is whole";
    EXPECT_EQ(corner(), QColor(0, 255, 0));
    EXPECT_EQ(board.grab().toImage().pixelColor(300, 110), inside);

    QColor offered;
    // Answers at once with a colour in place of opening a dialog, and notes which colour it was
    // offered as the current one.
    board.chooseChroma = [&offered](const QColor &current, std::function<void(const QColor &)> chosen) {
        offered = current;
        chosen(QColor(0, 0, 255, 10)); // the alpha is dropped: a key colour is opaque
    };
    pick(QStringLiteral("クロマキーの色..."));
    EXPECT_EQ(offered, QColor(0, 255, 0));
    EXPECT_EQ(corner(), QColor(0, 0, 255));
    EXPECT_EQ(board.view().chroma, QColor(0, 0, 255));

    board.setFullScreenBoard(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(corner(), QColor(0, 0, 255)) << "around the board in full screen";
    board.setFullScreenBoard(false);
    QCoreApplication::processEvents();

    pick(QStringLiteral("透過"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(board.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(board.isVisible()) << "made anew, shown again";
    EXPECT_EQ(corner().alpha(), 0);
    EXPECT_EQ(board.grab().toImage().pixelColor(300, 110), inside);

    pick(QStringLiteral("盤面"));
    EXPECT_FALSE(board.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(board.mask().contains(QPoint(0, 0))) << "cut to its outline again";
    EXPECT_TRUE(outside->actions()[0]->isChecked());
}

// The view handed out is the one set, clamped, and setting it sizes the
// window and chooses the outside.
TEST(Form1View, SetTakesSizeAndBackgroundAndGivesThemBack)
{
    Form1 board;
    BoardView v;
    v.zoom = 2.5;
    v.background = BoardScene::Background::Chroma;
    v.chroma = QColor(255, 0, 255);
    v.screen = QStringLiteral("no such screen");
    board.setView(v);
    EXPECT_EQ(board.size(), QSize(1535, 760));
    EXPECT_EQ(board.view(), v);
    // Beyond the upper limit: the zoom is cut to kMaxZoom instead of the view being refused.
    v.zoom = 50;
    board.setView(v);
    EXPECT_EQ(board.view().zoom, BoardView::kMaxZoom);
}

TEST(Form1Outline, MaskCutsTheCorners)
{
    Form1 board;
    board.applyOutline();
    const QRegion mask = board.mask();
    // The cut is deeper than a single pixel, as (1, 1) is gone, but along both edges of the
    // top-left corner the outline is reached by index 6.
    for (const QPoint p : {QPoint(0, 0), QPoint(613, 0), QPoint(0, 303), QPoint(613, 303), QPoint(1, 1)})
        EXPECT_FALSE(mask.contains(p)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(307, 152), QPoint(6, 0), QPoint(0, 6), QPoint(307, 0), QPoint(613, 152)})
        EXPECT_TRUE(mask.contains(p)) << p.x() << "," << p.y();
}

TEST(Form1Position, KeptInTwips)
{
    Form1 board;
    board.move(10, 20);
    // The numbers below hold only at 15 twips to the pixel, 1440 to the inch at 96 dots: 10 x 15 =
    // 150 and 20 x 15 = 300. The way back divides: 1500 / 15 = 100 and -300 / 15 = -20.
    ASSERT_DOUBLE_EQ(board.twipsPerPixel(), 15.0);
    EXPECT_EQ(board.GetFormInfo(), QPoint(150, 300));
    board.SetFormInfo(1500, -300); // off the screen: restored as it stands
    EXPECT_EQ(board.pos(), QPoint(100, -20));
}

// The board moves with the pointer only once the left button, held down, has
// gone past the drag distance: a short click starts nothing that could
// outlive its release.
TEST(Form1Drag, MovesOnlyWhenTheHeldLeftButtonTravelsPastTheDragDistance)
{
    const int d = QGuiApplication::styleHints()->startDragDistance();
    ASSERT_GT(d, 1);
    const QPoint at(300, 110); // the background between the strip and the captions
    enum Step { Press, Move, Release };
    // The third case sends two moves past the distance and expects one start, so a drag under way
    // is not started again. The fourth moves three times the distance with nothing held, and the
    // earlier press must no longer count.
    const struct {
        const char *what;
        Qt::MouseButton button;
        std::vector<std::pair<Step, QPoint>> steps; // offsets from `at`
        int moves;
    } cases[] = {
        {"a short click", Qt::LeftButton, {{Press, {}}, {Release, {}}}, 0},
        {"a wobble within the distance", Qt::LeftButton, {{Press, {}}, {Move, {d - 1, 0}}, {Release, {d - 1, 0}}}, 0},
        {"past the distance", Qt::LeftButton, {{Press, {}}, {Move, {d, d}}, {Move, {2 * d, d}}}, 1},
        {"past the distance after a release", Qt::LeftButton, {{Press, {}}, {Release, {}}, {Move, {3 * d, 0}}}, 0},
        {"a second press and drag",
         Qt::LeftButton,
         {{Press, {}}, {Release, {}}, {Press, {}}, {Move, {0, 2 * d}}, {Release, {0, 2 * d}}},
         1},
        {"the right button", Qt::RightButton, {{Press, {}}, {Move, {3 * d, 0}}, {Release, {3 * d, 0}}}, 0},
    };
    for (const auto &c : cases) {
        // A new board for each case, so that a press left unreleased, as in the third case, does
        // not reach into the next.
        Form1 board;
        int moves = 0;
        board.startSystemMove = [&moves] { ++moves; };
        board.show();
        Qt::MouseButtons held;
        for (const auto &[step, offset] : c.steps) {
            const QPointF p = at + offset;
            const QPointF global = board.mapToGlobal(p);
            if (step == Press)
                held |= c.button;
            else if (step == Release)
                held &= ~c.button;
            const QEvent::Type type = step == Press     ? QEvent::MouseButtonPress
                                      : step == Release ? QEvent::MouseButtonRelease
                                                        : QEvent::MouseMove;
            QMouseEvent event(type, p, global, step == Move ? Qt::NoButton : c.button, held, Qt::NoModifier);
            QApplication::sendEvent(&board, &event);
        }
        EXPECT_EQ(moves, c.moves) << c.what;
    }
}

TEST(Form1Clock, HoursAndMinutesAsNumbers)
{
    Form1 board;
    // The 59 seconds neither show nor round the minute up, and the digits get plain numbers: 5,
    // not 05.
    board.showClock(QTime(9, 5, 59));
    EXPECT_EQ(board.TimeDegit(0)->Value(), DegitValue(9));
    EXPECT_EQ(board.TimeDegit(1)->Value(), DegitValue(5));
}

// The options and the backlight are the board's own: the built-in slot or
// the user's picture by state, the caption colour of that state, and a
// picture that cannot be read told once per batch, every time outside one.
TEST(Form1Options, BacklightPicturesColoursAndOneReportPerBatch)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file that exists but does not decode, against missing.bmp below, which is not there at
    // all. Only the first kind is reported.
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(test::writeFile(broken, "this is not a picture"));
    test::RecordingMessages messages;
    Form1 board;
    QImage slot(614, 304, QImage::Format_RGB32);
    for (int i = 0; i < 3; ++i) {
        slot.fill(QColor(10 * i, 0, 0));
        board.imgRes[static_cast<std::size_t>(i)] = slot;
    }
    BoardOptions o;
    o.captionColours = {RGB(1, 0, 0), RGB(0, 2, 0), RGB(0, 0, 3)};
    const auto caption = [&board] { return board.lblSeiriNum(40)->palette().color(QPalette::WindowText); };
    // Out of order, and ending at 1: the picture in that slot is what the failing pictures below
    // have to leave standing.
    for (int i : {2, 0, 1}) {
        board.setBacklight(o, i);
        EXPECT_EQ(board.picture(), board.imgRes[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(caption(), toQColor(o.captionColours[static_cast<std::size_t>(i)])) << i;
    }

    o.ownPicture = {true, true, true};
    o.picturePath = {broken, broken, dir.filePath(QStringLiteral("missing.bmp"))};
    board.beginPictureBatch();
    // States 0 and 1 share one broken file and both fail, through setBacklight and through
    // applyOptions; inside the batch that makes a single message.
    board.setBacklight(o, 0);
    board.applyOptions(o, 1);
    board.setBacklight(o, 2); // missing: kept, silently
    EXPECT_EQ(messages.shown.size(), 1u) << "once for the whole batch";
    EXPECT_EQ(board.picture(), board.imgRes[1]) << "a failing picture keeps the one shown";
    EXPECT_EQ(caption(), QColor(0, 0, 3)) << "the colour changes all the same";
    board.endPictureBatch();
    // Outside the batch the same two failures are told one by one, which brings the total from 1
    // to 3.
    board.setBacklight(o, 0);
    board.setBacklight(o, 1);
    ASSERT_EQ(messages.shown.size(), 3u) << "each switch outside a batch";
    EXPECT_EQ(messages.shown[2].title, QStringLiteral("エラー"));
    EXPECT_EQ(messages.shown[2].kind, MessageKind::Error);
}

TEST(Form1Options, ApplyOptionsReachesCaptionsCellsClockAndStrip)
{
    Form1 board;
    BoardOptions o;
    o.captionsShown = false;
    o.captionStyle = 0;
    o.cellBack = RGB(1, 2, 3);
    o.cellBase = RGB(4, 5, 6);
    o.cellLit = RGB(7, 8, 9);
    o.stripBack = RGB(5, 5, 5);
    o.stripFore = RGB(6, 6, 6);
    o.tsugiwaColour = RGB(7, 7, 7);
    o.stripBold = true;
    o.tsugiwaBold = true;
    board.applyOptions(o, 0);
    for (int n : {1, 40})
        EXPECT_TRUE(board.lblSeiriNum(n)->isHidden()) << n;
    EXPECT_EQ(board.lblSeiriNum(1)->text(), QStringLiteral("１"));
    // The first and last cell stand for the forty; the two clock digits take the cell colours too.
    for (K_Degit *cell : {board.Degit(1), board.Degit(40), board.TimeDegit(0), board.TimeDegit(1)}) {
        EXPECT_EQ(cell->BackColor(), RGB(1, 2, 3));
        EXPECT_EQ(cell->BaseForeColor(), RGB(4, 5, 6));
        EXPECT_EQ(cell->DegitForeColor(), RGB(7, 8, 9));
    }
    const ChimeiProperties &strip = board.ChimeiCtl()->strip().properties();
    EXPECT_EQ(strip.BackColor, RGB(5, 5, 5));
    EXPECT_EQ(strip.ForeColor, RGB(6, 6, 6));
    EXPECT_EQ(strip.TsugiwaColor, RGB(7, 7, 7));
    EXPECT_TRUE(strip.FontBold);
    EXPECT_TRUE(strip.TsugiwaBold);
}

class Form1CellSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records each switch in order, so a test can tell false while the dialog is open from
        // true once it has closed.
        board.setPanelEnabled = [this](bool on) { panelStates.push_back(on); };
        // Cell 7 alone holds 0, so the rules for zero show there, while the others have 10, 20 and
        // so on up to 400.
        for (int n = 1; n <= 40; ++n)
            board.Degit(n)->setValue(n == 7 ? DegitValue(0) : DegitValue(n * 10));
    }
    // Sent from the cell itself, without mouse events; the way from the pointer to the cell is
    // tested with Form1Scaled.
    void doubleClick(int n) { Q_EMIT board.Degit(n)->DblClick(); }

    Form1 board;
    std::vector<bool> panelStates;
};

TEST_F(Form1CellSettings, ConfirmedRulesGoToEveryCellAndRedrawTheirValues)
{
    // Taken before the dialog opens, because the value stays 0 and only the picture can show that
    // the cell was drawn again under the new rules.
    const QImage zeroBefore = board.Degit(7)->picture();
    doubleClick(5);
    DegitSettingsDialog *dialog = openDegitDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(panelStates, std::vector<bool>{false}) << "the panel takes no input meanwhile";
    dialog->zeroModeGroup()->button(1)->setChecked(true);
    dialog->shiftBox()->setValue(1);
    dialog->fillZeroBox()->setValue(3);
    dialog->accept();
    for (int n = 1; n <= 40; ++n) {
        EXPECT_EQ(board.Degit(n)->ZeroMode(), 1) << n;
        EXPECT_EQ(board.Degit(n)->Shift(), 1) << n;
        EXPECT_EQ(board.Degit(n)->FillZero(), 3) << n;
    }
    EXPECT_EQ(board.Degit(7)->Value(), DegitValue(0));
    EXPECT_NE(board.Degit(7)->picture(), zeroBefore) << "0 now shows as 000 and was redrawn";
    EXPECT_EQ(panelStates, (std::vector<bool>{false, true}));
}

TEST_F(Form1CellSettings, CancelledDialogChangesNoOtherCell)
{
    doubleClick(5);
    DegitSettingsDialog *dialog = openDegitDialog();
    ASSERT_NE(dialog, nullptr);
    // An edit made before the cancel; cell 5, whose dialog it was, is among those that must stay
    // at 0.
    dialog->shiftBox()->setValue(2);
    dialog->reject();
    for (int n = 1; n <= 40; ++n)
        EXPECT_EQ(board.Degit(n)->Shift(), 0) << n;
    EXPECT_EQ(panelStates, (std::vector<bool>{false, true}));
}

TEST_F(Form1CellSettings, CellsThatForbidTheDialogIgnoreTheDoubleClick)
{
    board.Degit(3)->setUserSet(false);
    doubleClick(3);
    EXPECT_EQ(openDegitDialog(), nullptr);
    // Not even a false: a panel switched off here would have no closing dialog to switch it on
    // again.
    EXPECT_TRUE(panelStates.empty());
}

} // namespace
} // namespace mirtos

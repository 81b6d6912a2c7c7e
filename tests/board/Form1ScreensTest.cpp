// The board on a desk of three screens (tests/board/screens.json): full
// screen on the screen the user chose, and sharp on a screen of twice the
// pixel density.
#include "board/ui/Form1.h"

#include "board/BoardGeometry.h"
#include "board/DegitRenderer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

// Null when no connected screen bears the name, so a comparison with a real screen then fails
// instead of passing by chance.
QScreen *screenNamed(const QString &name)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

// Looks among the top-level items by exact text. Null means either that the item is absent or that
// it has no submenu; the caller's assertion stops the test in both cases.
QMenu *screensMenuOf(Form1 &board)
{
    for (QAction *a : board.boardMenu()->actions())
        if (a->text() == QStringLiteral("全画面表示の画面"))
            return a->menu();
    return nullptr;
}

class Form1Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the fixed screen names and
        // coordinates below are only used on the three-screen desk.
        ASSERT_EQ(QGuiApplication::screens().size(), 3) << "run with the three-screen platform";
        board.move(100, 100);
        board.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(board.screen()->name(), QStringLiteral("eDP-1"));
    }
    Form1 board;
};

TEST_F(Form1Screens, FullScreenCoversTheChosenScreenAndLeavesItWhereItWas)
{
    QMenu *screens = screensMenuOf(board);
    ASSERT_NE(screens, nullptr);
    // The menu is not opened in this test, so the signal that opening it would send is sent by
    // hand before the items are read.
    Q_EMIT board.boardMenu()->aboutToShow();
    QStringList items, checked;
    for (QAction *a : screens->actions()) {
        // Drops what stands before the first space. Of the remainder, such as "eDP-1 (1280×800)",
        // the checked list takes only the first word, eDP-1.
        items << a->text().section(u' ', 1);
        if (a->isChecked())
            checked << a->text().section(u' ', 1, 1);
    }
    items.sort();
    EXPECT_EQ(items, (QStringList{QStringLiteral("DP-2 (2560×1440)"), QStringLiteral("HDMI-1 (1920×1080)"),
                                  QStringLiteral("eDP-1 (1280×800)")}));
    EXPECT_EQ(checked, QStringList{QStringLiteral("eDP-1")}) << "the board's own screen until one is chosen";

    for (QAction *a : screens->actions())
        if (a->text().contains(QStringLiteral("HDMI-1")))
            a->trigger();
    EXPECT_EQ(board.view().screen, QStringLiteral("HDMI-1"));
    board.setScale(2);
    board.setFullScreenBoard(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(board.isFullScreen());
    EXPECT_EQ(board.screen(), screenNamed(QStringLiteral("HDMI-1")));
    EXPECT_EQ(board.geometry(), QRect(1280, 0, 1920, 1080));

    // Another screen chosen while full screen: the board goes there.
    board.setFullScreenScreen(QStringLiteral("eDP-1"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(board.isFullScreen());
    EXPECT_EQ(board.geometry(), QRect(0, 0, 1280, 800));

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&board, &esc);
    QCoreApplication::processEvents();
    EXPECT_FALSE(board.isFullScreen());
    // The board has been full screen on two different screens since; at scale 2 it must still come
    // back to the (100, 100) given in SetUp.
    EXPECT_EQ(board.geometry(), QRect(100, 100, 1228, 608)) << "its place and size again";
}

TEST_F(Form1Screens, AScreenThatIsGoneMeansTheBoardsOwn)
{
    BoardView v = board.view();
    // No such screen is on the desk, so full screen falls back to eDP-1, where SetUp put the
    // board.
    v.screen = QStringLiteral("HDMI-9");
    v.fullScreen = true;
    board.setView(v);
    QCoreApplication::processEvents();
    EXPECT_TRUE(board.isFullScreen());
    EXPECT_EQ(board.geometry(), QRect(0, 0, 1280, 800));
    EXPECT_EQ(board.view().screen, QStringLiteral("HDMI-9")) << "kept for when it comes back";
}

// At a device pixel ratio of 2 the window's pixels are the board drawn at
// twice its size: every dot of the strip a solid 2 x 2 block, every digit
// drawn at that density, nothing enlarged or blurred.
TEST_F(Form1Screens, SharpOnAScreenOfTwiceThePixelDensity)
{
    board.ResetAllCells();
    board.Degit(12)->setValue(210);
    board.ChimeiCtl()->SetChimei(QStringLiteral("森林公園"));
    // Taken before the move, at one device pixel per dot, as the measure for the second picture;
    // RGB32 leaves alpha out of the comparison.
    const QImage one = board.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(one.size(), QSize(614, 304));

    board.move(3300, 100);
    QCoreApplication::processEvents();
    ASSERT_EQ(board.screen()->name(), QStringLiteral("DP-2"));
    ASSERT_DOUBLE_EQ(board.devicePixelRatioF(), 2.0);
    const QImage two = board.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(two.size(), QSize(1228, 608));

    const QRgb dot = toQColor(board.ChimeiCtl()->strip().properties().ForeColor).rgb();
    const QRect s = board::kStripRect;
    int dots = 0, wrong = 0;
    for (int y = s.top(); y <= s.bottom(); ++y)
        for (int x = s.left(); x <= s.right(); ++x) {
            // A blank strip would match its enlargement too; the count of name-coloured dots rules
            // that out. Pixel (143, 35) here answers for (286, 70) to (287, 71) there.
            dots += one.pixel(x, y) == dot;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    wrong += two.pixel(2 * x + i, 2 * y + j) != one.pixel(x, y);
        }
    EXPECT_GT(dots, 400);
    EXPECT_EQ(wrong, 0);

    const QRect r = board::cellRect(12);
    // Rendered afresh at density 2, so its size is already in device pixels; only the cell's
    // top-left has to be doubled to find it in the window.
    const QImage cell = DegitRenderer::render(board.Degit(12)->shownCell(), 2);
    EXPECT_EQ(two.copy(QRect(r.topLeft() * 2, cell.size())), cell.copy().convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace mirtos

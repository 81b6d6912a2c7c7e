#include "board/ui/Form1.h"

#include "DialogProbe.h"
#include "PixelProbe.h"
#include "board/BoardGeometry.h"
#include "supportlib/ui/DegitSettingsDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStyleHints>
#include <QTime>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using test::openDegitDialog;

TEST(Form1Layout, EveryElementAtItsPlace)
{
    Form1 board;
    EXPECT_EQ(board.size(), QSize(614, 304));
    EXPECT_TRUE(board.windowFlags() & Qt::FramelessWindowHint);
    const struct {
        int n, x, y;
    } corners[] = {{1, 48, 143}, {10, 539, 143}, {11, 48, 182}, {25, 266, 220}, {31, 48, 259}, {40, 539, 259}};
    for (const auto &c : corners) {
        EXPECT_EQ(board.Degit(c.n)->geometry(), QRect(c.x, c.y, 52, 20)) << c.n;
        EXPECT_EQ(board.lblSeiriNum(c.n)->geometry().topLeft().x(), c.x) << c.n;
    }
    const int captionY[4] = {126, 163, 202, 241};
    for (int n = 1; n <= 40; ++n) {
        EXPECT_EQ(board.Degit(n)->geometry(), board::cellRect(n));
        const QLabel *caption = board.lblSeiriNum(n);
        EXPECT_EQ(caption->geometry(), QRect(board::cellRect(n).x(), captionY[(n - 1) / 10], 52, 16)) << n;
        EXPECT_EQ(caption->text().size(), n < 10 ? 1 : 2);
        EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    }
    EXPECT_EQ(board.lblSeiriNum(1)->text(), QStringLiteral("１"));
    EXPECT_EQ(board.lblSeiriNum(40)->text(), QStringLiteral("４０"));
    EXPECT_EQ(board.TimeDegit(0)->geometry(), QRect(288, 4, 26, 20));
    EXPECT_EQ(board.TimeDegit(1)->geometry(), QRect(315, 4, 26, 20));
    EXPECT_TRUE(board.TimeDegit(0)->isHidden());
    EXPECT_TRUE(board.TimeDegit(1)->isHidden());
    EXPECT_EQ(board.ChimeiCtl()->geometry(), QRect(143, 35, 432, 56));
    EXPECT_EQ(board.ChimeiCtl()->strip().properties().ForeColor, RGB(255, 192, 128));
    EXPECT_FALSE(board.Timer1().enabled());
    EXPECT_EQ(board.Timer1().interval(), std::chrono::milliseconds(1000));
}

TEST(Form1Layout, CellsAndStripPaintAtTheirPlaces)
{
    Form1 board;
    board.ResetAllCells();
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
    int inMiddle = 0, elsewhere = 0;
    for (int y = 35; y < 91; ++y)
        for (int x = 143; x < 575; ++x)
            if (shot.pixel(x, y) == dot)
                ++(x >= 331 && x < 385 ? inMiddle : elsewhere);
    EXPECT_GT(inMiddle, 50);
    EXPECT_EQ(elsewhere, 0);
}

TEST(Form1Outline, MaskCutsTheCorners)
{
    Form1 board;
    board.applyOutline();
    const QRegion mask = board.mask();
    for (const QPoint p : {QPoint(0, 0), QPoint(613, 0), QPoint(0, 303), QPoint(613, 303), QPoint(1, 1)})
        EXPECT_FALSE(mask.contains(p)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(307, 152), QPoint(6, 0), QPoint(0, 6), QPoint(307, 0), QPoint(613, 152)})
        EXPECT_TRUE(mask.contains(p)) << p.x() << "," << p.y();
}

TEST(Form1Position, KeptInTwips)
{
    Form1 board;
    board.move(10, 20);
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
    board.showClock(QTime(9, 5, 59));
    EXPECT_EQ(board.TimeDegit(0)->Value(), DegitValue(9));
    EXPECT_EQ(board.TimeDegit(1)->Value(), DegitValue(5));
}

class Form1CellSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        board.setPanelEnabled = [this](bool on) { panelStates.push_back(on); };
        for (int n = 1; n <= 40; ++n)
            board.Degit(n)->setValue(n == 7 ? DegitValue(0) : DegitValue(n * 10));
    }
    void doubleClick(int n) { Q_EMIT board.Degit(n)->DblClick(); }

    Form1 board;
    std::vector<bool> panelStates;
};

TEST_F(Form1CellSettings, ConfirmedRulesGoToEveryCellAndRedrawTheirValues)
{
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
    EXPECT_TRUE(panelStates.empty());
}

} // namespace
} // namespace mirtos

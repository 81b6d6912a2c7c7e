/*
 * Puts a K_Degit cell through its setters, a mouse event and its settings dialog, and reads the
 * outcome from its size and the pixels of its picture. A cell starts with four positions of 13
 * pixels each, which is how litIn() finds the digit at a position. Setting a rule stores it
 * without drawing; the next setValue() or an accepted dialog draws with it.
 */
#include "board/ui/K_Degit.h"

#include "DialogProbe.h"
#include "PixelProbe.h"
#include "board/ui/DegitSettingsDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using test::openDegitDialog;

TEST(K_DegitWidget, NewCellShowsOnlyItsBackgroundUntilTheFirstRedraw)
{
    K_Degit cell;
    EXPECT_EQ(cell.size(), QSize(52, 20));
    const QImage &before = cell.picture();
    const QRgb back = toQColor(cell.BackColor()).rgb();
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            ASSERT_EQ(before.pixel(x, y), back);
    // One digit is set against the right edge, so 5 lights position 3, the last of four.
    cell.setValue(5);
    EXPECT_GT(test::litIn(cell.picture(), 3), 0);
}

TEST(K_DegitWidget, RuleWritesWaitForTheNextRedraw)
{
    K_Degit cell;
    cell.setValue(5);
    // The QImage copy keeps these pixels even when the cell draws again, so it can be compared
    // later.
    const QImage drawn = cell.picture();
    cell.setFillZero(3);
    cell.setShift(1);
    cell.setZeroMode(1);
    EXPECT_EQ(cell.picture(), drawn);
    cell.setValue(5); // "005 " lights positions 1 to 3
    EXPECT_GT(test::litIn(cell.picture(), 0), 0);
    EXPECT_EQ(test::litIn(cell.picture(), 3), 0);
}

TEST(K_DegitWidget, KetaAndSizeResizeTheCell)
{
    K_Degit cell;
    cell.setKeta(2);
    // 52 pixels for four positions make 13 each, so two take 26. At size 2 a position is 19 wide,
    // giving 38.
    EXPECT_EQ(cell.size(), QSize(26, 20));
    cell.setDegitSize(2);
    EXPECT_EQ(cell.size(), QSize(38, 29));
    // Zero positions is not kept: the cell goes back to four, 4 * 19 = 76, and its size stays 2.
    cell.setKeta(0);
    EXPECT_EQ(cell.size(), QSize(76, 29));
}

TEST(K_DegitWidget, DoubleClickOnlyRaisesTheEvent)
{
    K_Degit cell;
    QSignalSpy spy(&cell, &K_Degit::DblClick);
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&cell, &event);
    EXPECT_EQ(spy.count(), 1);
}

TEST(K_DegitWidget, SettingsDialogConfirmsAndStoresTheRules)
{
    K_Degit cell;
    cell.setZeroMode(2);
    cell.setValue(7);
    // The callback gives 1 or 0, so -1 shows that it has not run yet.
    int result = -1;
    cell.ShowSetDlg([&](int r) { result = r; });
    DegitSettingsDialog *dialog = openDegitDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->zeroModeGroup()->checkedId(), 2);
    // A shift must leave one of the four positions for a digit, so it ends at 3, while zeros may
    // fill all 4.
    EXPECT_EQ(dialog->shiftBox()->maximum(), 3);
    EXPECT_EQ(dialog->fillZeroBox()->maximum(), 4);
    EXPECT_EQ(result, -1) << "the caller is not blocked";

    dialog->zeroModeGroup()->button(3)->setChecked(true);
    dialog->shiftBox()->setValue(1);
    dialog->fillZeroBox()->setValue(3);
    dialog->accept();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(cell.ZeroMode(), 3);
    EXPECT_EQ(cell.Shift(), 1);
    EXPECT_EQ(cell.FillZero(), 3);
    // Redrawn at once: "007 " leaves the last position unlit.
    EXPECT_EQ(test::litIn(cell.picture(), 3), 0);
    EXPECT_GT(test::litIn(cell.picture(), 2), 0);
}

TEST(K_DegitWidget, CancelledDialogKeepsTheRules)
{
    K_Degit cell;
    cell.setShift(2);
    int result = -1;
    cell.ShowSetDlg([&](int r) { result = r; });
    DegitSettingsDialog *dialog = openDegitDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->shiftBox()->setValue(0);
    dialog->reject();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(cell.Shift(), 2);
}

// The dialog's line for each zero mode says, in full, what that mode draws.
TEST(K_DegitWidget, EveryZeroModeLineSaysWhatItDoes)
{
    const QString lines[4] = {
        QStringLiteral("0: 0 と空欄は何も表示しない"),
        QStringLiteral("1: 0 と空欄は「0」と表示する"),
        QStringLiteral("2: -1 は「0」と表示し、0 は何も表示しない"),
        QStringLiteral("3: -1・0・空欄はすべて「0」と表示する"),
    };
    DegitSettingsDialog dialog(4, DegitRules{});
    for (int mode = 0; mode <= 3; ++mode) {
        EXPECT_EQ(DegitSettingsDialog::zeroModeText(mode), lines[mode]) << mode;
        QAbstractButton *button = dialog.zeroModeGroup()->button(mode);
        ASSERT_NE(button, nullptr) << mode;
        EXPECT_EQ(button->text(), lines[mode]) << mode;
    }
}

} // namespace
} // namespace mirtos

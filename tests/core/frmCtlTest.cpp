#include "core/ui/frmCtl.h"

#include "core/ui/EntryWidgets.h"

#include "../PaintedPlace.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(frmCtlWindow, CaptionFrameAndSizes)
{
    frmCtl panel;
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("集中操作盤"));
    EXPECT_EQ(panel.size(), QSize(353, 173));
    EXPECT_EQ(panel.outerWidth(), 359);
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(panel.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(panel.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ((panel.windowFlags() & Qt::WindowType_Mask), Qt::Tool) << "not in the task bar";
    EXPECT_EQ(panel.palette().color(QPalette::Window), QColor(Qt::black));

    panel.cmdPreview()->click();
    EXPECT_EQ(panel.outerWidth(), 600);
    EXPECT_EQ(panel.height(), 173);
    EXPECT_EQ(panel.state().PreviewOpen, 1);
    panel.cmdPreview()->click();
    EXPECT_EQ(panel.outerWidth(), 359);
    EXPECT_EQ(panel.state().PreviewOpen, 0);
}

TEST(frmCtlWindow, EveryControlPaintsAtItsPlaceWithItsText)
{
    frmCtl panel;
    panel.setPreviewOpen(true); // the preview pane's controls show only while it is open
    panel.show();
    // Positions in the panel's client area; controls inside a group or box
    // sit at the group's place plus their own.
    const QPoint tape(139, 84), light(231, 4), box(230, 52);
    const struct {
        const char *what;
        const char16_t *text; // found by it; nullptr: by `widget`
        QWidget *widget;
        QRect design;
        bool enabled;
    } controls[] = {
        {"blank", u"表示消去", nullptr, {142, 5, 85, 25}, false},
        {"back", u"データ\n戻し", nullptr, {138, 33, 43, 50}, false},
        {"next", u"データ\n送り", nullptr, {182, 33, 46, 50}, false},
        {"tape group", u"音合使用不可", nullptr, {139, 84, 86, 85}, false},
        {"tape back", u"戻し", nullptr, {tape + QPoint(5, 15), QSize(39, 46)}, false},
        {"tape next", u"送り", nullptr, {tape + QPoint(44, 15), QSize(38, 46)}, false},
        {"tape stop", u"■", nullptr, {tape + QPoint(5, 62), QSize(39, 20)}, false},
        {"tape set", u"調整", nullptr, {tape + QPoint(44, 62), QSize(38, 20)}, false},
        {"backlight frame", u"バックライト", nullptr, {231, 4, 113, 48}, true},
        {"OFF", u"OFF", nullptr, {light + QPoint(5, 22), QSize(34, 22)}, true},
        {"ON1", u"ON1", nullptr, {light + QPoint(41, 22), QSize(34, 22)}, true},
        {"ON2", u"ON2", nullptr, {light + QPoint(76, 22), QSize(34, 22)}, true},
        {"scroll box", nullptr, panel.scrollBox(), {230, 52, 115, 94}, true},
        {"late night", u"深夜料金", nullptr, {box + QPoint(7, 75), QSize(101, 18)}, true},
        {"options", u"設定...", nullptr, {230, 150, 56, 20}, true},
        {"version", u"ﾊﾞｰｼﾞｮﾝ", nullptr, {286, 150, 58, 20}, true},
        {"preview", u"<<", nullptr, {329, 3, 22, 20}, true},
        {"preview label", u"整理券プレビュー", nullptr, {358, 9, 90, 15}, true},
        {"preview picture", nullptr, panel.picPreview(), {361, 26, 220, 93}, true},
        {"companies", nullptr, panel.cboCorp(), {362, 144, 200, 20}, true},
        {"entry 0", nullptr, panel.entryFrame(0), {2, -4, 133, 175}, true},
        {"entry 1", nullptr, panel.entryFrame(1), {2, -4, 133, 175}, true},
    };
    for (const auto &c : controls) {
        QWidget *w = c.text ? test::withText(&panel, QString::fromUtf16(c.text)) : c.widget;
        ASSERT_NE(w, nullptr) << c.what;
        EXPECT_EQ(w->isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(test::paintsAt(&panel, w, c.design), "") << c.what;
    }
    panel.setPreviewOpen(false);
    EXPECT_EQ(panel.cmdPreview()->text(), QStringLiteral(">>"));
    for (QPushButton *toggle : {panel.cmdBlank(), panel.backlightButton(0), panel.backlightButton(1),
                                panel.backlightButton(2), panel.cmdLateNight(), panel.cmdPreview()})
        EXPECT_TRUE(toggle->isCheckable()) << toggle->text().toStdString();
    EXPECT_TRUE(panel.backlightButton(0)->isChecked());
    EXPECT_FALSE(panel.cmdLateNight()->isChecked());
    EXPECT_EQ(panel.cmdPreview()->toolTip(), QStringLiteral("整理券プレビューを開きます"));
    EXPECT_FALSE(panel.cboCorp()->isEditable());
    ASSERT_EQ(panel.previewMenu()->actions().size(), 1);
    EXPECT_EQ(panel.previewMenu()->actions()[0]->text(), QStringLiteral("コピー(&C)"));
    EXPECT_EQ(panel.picPreview()->image().pixel(5, 5), qRgb(255, 255, 255));
}

// The pairing code and the recording mark share the strip above the scroll
// controls: the code fits its text and covers no control, the mark beside
// it included.
TEST(frmCtlWindow, TheRemoteCodeShowsFitsAndHides)
{
    frmCtl panel;
    panel.show();
    QLabel *code = panel.remoteCodeLabel();
    EXPECT_FALSE(code->isVisibleTo(&panel)) << "hidden at start";
    panel.setRemoteCode(QStringLiteral("12345678"));
    panel.recordingMark()->show();
    EXPECT_TRUE(code->isVisibleTo(&panel));
    EXPECT_EQ(code->text(), QStringLiteral("リモート 12345678"));
    const QSize needs = code->fontMetrics().size(0, code->text());
    EXPECT_LE(needs.width(), code->width());
    EXPECT_LE(needs.height(), code->height());
    EXPECT_TRUE(code->parentWidget()->rect().contains(code->geometry()));
    QLabel *mark = panel.recordingMark();
    EXPECT_LE(mark->fontMetrics().horizontalAdvance(mark->text()), mark->width()) << "the mark beside it still fits";
    for (QWidget *other : code->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (other != code) {
            EXPECT_FALSE(code->geometry().intersects(other->geometry())) << other->metaObject()->className();
        }
    EXPECT_FALSE(code->geometry().intersects(panel.recordingMark()->geometry()));
    EXPECT_EQ(test::paintsAt(&panel, code, {QPoint(230, 52) + code->pos(), code->size()}), "");

    panel.setRemoteCode(QString());
    EXPECT_FALSE(code->isVisibleTo(&panel));
    EXPECT_TRUE(panel.recordingMark()->isVisibleTo(&panel)) << "the mark is not the code's";
}

// The announcement group's title, 「音合使用不可」 or 「音合使用可」, stands
// whole above the box's top edge: the edge runs under it, not through it.
TEST(frmCtlWindow, TheTapeGroupsTitleStandsClearOfItsEdge)
{
    frmCtl panel;
    panel.show();
    QGroupBox *group = panel.grpK_Tape();
    for (const char16_t *title : {u"音合使用不可", u"音合使用可"}) {
        SCOPED_TRACE(QString::fromUtf16(title).toStdString());
        group->setTitle(QString::fromUtf16(title));
        group->setEnabled(title[3] == u'可');
        const QImage shot = panel.grab().toImage();
        const QRect box = group->geometry();
        // The top edge: the first row of the edge's colour at the box's right
        // end, away from the title.
        int edge = -1;
        for (int y = box.top(); y <= box.bottom() && edge < 0; ++y)
            if (shot.pixelColor(box.right(), y) == QColor(0xd0, 0xd0, 0xd0))
                edge = y;
        ASSERT_GE(edge, box.top());
        QRect ink;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 160 && c.green() > 160 && c.blue() < 100) // the title's yellow
                    ink |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_LT(ink.bottom(), edge) << "the title ends above the edge";
        EXPECT_GE(ink.top(), box.top());
        // The box's buttons stay below the edge.
        EXPECT_GT(box.top() + panel.cmdTapeBack()->y(), edge);
    }
}

TEST(frmCtlState, StartValuesAndSwitches)
{
    frmCtl panel;
    EXPECT_EQ(panel.state(), PanelState{});
    EXPECT_EQ(panel.entry().front(), 0) << "the digit lists in front";
    EXPECT_EQ(panel.state().EntryMode, 1) << "what is saved names the frame behind, the keypad";
    EXPECT_EQ(panel.state().CorpIndex, -1);
    EXPECT_EQ(panel.state().ScrollSpeed, 1);
    // The switch decides nothing itself: its command's handler sets the state.
    panel.cmdLateNight()->click();
    EXPECT_EQ(panel.state().LateNight, 0);
    panel.backlightButton(2)->click();
    EXPECT_FALSE(panel.backlightButton(0)->isChecked()) << "one backlight at a time";
    panel.cboCorp()->addItems({QStringLiteral("A社"), QStringLiteral("B社")});
    panel.cboCorp()->setCurrentIndex(1);
    EXPECT_EQ(panel.state().CorpIndex, 1);
}

TEST(frmCtlEntry, ThePanelHoldsItsEntryWidgets)
{
    // The entry's widgets fill the panel's own frames: no one else builds
    // them, and a second set would stack over the first.
    frmCtl panel;
    EntryWidgets &entry = panel.entry();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(entry.frame(i), panel.entryFrame(i)) << i;
    EXPECT_EQ(entry.speedBar()->parentWidget(), panel.scrollBox());
    EXPECT_EQ(entry.pauseBar()->parentWidget(), panel.scrollBox());
    EXPECT_EQ(entry.key(10)->parentWidget(), panel.entryFrame(1));
    EXPECT_EQ(panel.findChildren<EntryWidgets *>().size(), 1);
}

} // namespace
} // namespace mirtos

#include "core/ui/frmCtl.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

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

TEST(frmCtlWindow, EveryControlAtItsPlaceWithItsText)
{
    frmCtl panel;
    const struct {
        const char *what;
        QWidget *w;
        QRect geometry;
        const char16_t *text;
        bool enabled;
    } controls[] = {
        {"blank", panel.cmdBlank(), {142, 5, 85, 25}, u"表示消去", false},
        {"back", panel.cmdBack(), {138, 33, 43, 50}, u"データ\n戻し", false},
        {"next", panel.cmdNext(), {182, 33, 46, 50}, u"データ\n送り", false},
        {"tape group", panel.grpK_Tape(), {139, 84, 86, 85}, u"音合使用不可", false},
        {"tape back", panel.cmdTapeBack(), {5, 15, 39, 46}, u"戻し", false},
        {"tape next", panel.cmdTapeNext(), {44, 15, 38, 46}, u"送り", false},
        {"tape stop", panel.cmdTapeStop(), {5, 62, 39, 20}, u"■", false},
        {"tape set", panel.cmdTapeSet(), {44, 62, 38, 20}, u"調整", false},
        {"OFF", panel.Option4(0), {5, 22, 34, 22}, u"OFF", true},
        {"ON1", panel.Option4(1), {41, 22, 34, 22}, u"ON1", true},
        {"ON2", panel.Option4(2), {76, 22, 34, 22}, u"ON2", true},
        {"scroll box", panel.scrollBox(), {230, 52, 115, 94}, nullptr, true},
        {"late night", panel.cmdLateNight(), {7, 75, 101, 18}, u"深夜料金", true},
        {"options", panel.cmdOptions(), {230, 150, 56, 20}, u"設定...", true},
        {"version", panel.cmdVersion(), {286, 150, 58, 20}, u"ﾊﾞｰｼﾞｮﾝ", true},
        {"preview", panel.cmdPreview(), {329, 3, 22, 20}, u">>", true},
        {"preview label", panel.previewLabel(), {358, 9, 90, 15}, u"整理券プレビュー", true},
        {"preview picture", panel.picPreview(), {361, 26, 220, 93}, nullptr, true},
        {"companies", panel.cboCorp(), {362, 144, 200, 20}, nullptr, true},
        {"entry 0", panel.entryFrame(0), {2, -4, 133, 175}, nullptr, true},
        {"entry 1", panel.entryFrame(1), {2, -4, 133, 175}, nullptr, true},
    };
    for (const auto &c : controls) {
        EXPECT_EQ(c.w->geometry(), c.geometry) << c.what;
        EXPECT_EQ(c.w->isEnabled(), c.enabled) << c.what;
        if (!c.text)
            continue;
        QString text;
        if (auto *b = qobject_cast<QPushButton *>(c.w))
            text = b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(c.w))
            text = g->title();
        else if (auto *l = qobject_cast<QLabel *>(c.w))
            text = l->text();
        EXPECT_EQ(text, QString::fromUtf16(c.text)) << c.what;
    }
    for (QPushButton *toggle : {panel.cmdBlank(), panel.Option4(0), panel.Option4(1), panel.Option4(2),
                                panel.cmdLateNight(), panel.cmdPreview()})
        EXPECT_TRUE(toggle->isCheckable()) << toggle->text().toStdString();
    EXPECT_TRUE(panel.Option4(0)->isChecked());
    EXPECT_FALSE(panel.cmdLateNight()->isChecked());
    EXPECT_EQ(panel.cmdPreview()->toolTip(), QStringLiteral("整理券プレビューを開きます"));
    EXPECT_FALSE(panel.cboCorp()->isEditable());
    ASSERT_EQ(panel.previewMenu()->actions().size(), 1);
    EXPECT_EQ(panel.previewMenu()->actions()[0]->text(), QStringLiteral("コピー(&C)"));
    EXPECT_EQ(panel.picPreview()->image().pixel(5, 5), qRgb(255, 255, 255));
}

TEST(frmCtlState, StartValuesAndSwitches)
{
    frmCtl panel;
    EXPECT_EQ(panel.state(), PanelState{});
    EXPECT_EQ(panel.state().CorpIndex, -1);
    EXPECT_EQ(panel.state().ScrollSpeed, 1);
    panel.cmdLateNight()->click();
    EXPECT_EQ(panel.state().LateNight, 1);
    panel.Option4(2)->click();
    EXPECT_FALSE(panel.Option4(0)->isChecked()) << "one backlight at a time";
    panel.cboCorp()->addItems({QStringLiteral("A社"), QStringLiteral("B社")});
    panel.cboCorp()->setCurrentIndex(1);
    EXPECT_EQ(panel.state().CorpIndex, 1);
}

} // namespace
} // namespace mirtos

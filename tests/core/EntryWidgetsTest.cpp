/*
 * Builds the digit lists, the keypad and the scroll bars of EntryWidgets in three frames laid out
 * as on the panel, then checks how they look and what they report. Input is sent as Qt events or
 * through the widgets themselves, and the results are read from signal spies, digit strings and
 * pixels. The list frame and the keypad frame lie on the same spot, numbered 0 and 1, and the one
 * stacked in front is the one in use. Each list keeps one digit chosen, the one it shows. Signals
 * are sent after the state has changed, so a slot can read the new digits or labels.
 */
#include "core/ui/EntryWidgets.h"

#include "../PaintedPlace.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace mirtos {
namespace {

// The three frames at the control panel's places and sizes.
class EntryWidgetsTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the frames get their places after
    // EntryWidgets has filled them. Both entry frames have the same geometry, and raising the list
    // frame makes it the one in front at the start of each test.
    EntryWidgetsTest()
    {
        panel_.resize(353, 173);
        listFrame_->setGeometry(2, -4, 133, 175);
        keypadFrame_->setGeometry(2, -4, 133, 175);
        scrollBox_->setGeometry(230, 52, 115, 94);
        listFrame_->raise();
        panel_.show();
    }

    // Returns the first label whose text matches exactly, or nullptr, which callers check before
    // use. The search stays inside `parent`.
    QLabel *labelWithText(QWidget *parent, const char16_t *text) const
    {
        for (QLabel *l : parent->findChildren<QLabel *>())
            if (l->text() == QString::fromUtf16(text))
                return l;
        return nullptr;
    }

    // The five route lists come first, then the three section lists, each set from left to right.
    std::vector<QListWidget *> allLists() const
    {
        std::vector<QListWidget *> lists;
        for (int i = 0; i < 5; ++i)
            lists.push_back(widgets_.routeList(i));
        for (int i = 0; i < 3; ++i)
            lists.push_back(widgets_.sectionList(i));
        return lists;
    }

    // The row a list shows: one item fills it.
    static int shownRow(QListWidget *list) { return list->indexAt(QPoint(3, list->height() / 2)).row(); }

    // Sends the event to the viewport, where a real wheel event over a list arrives. A delta of
    // 120 is one notch; a negative one turns towards the user and moves to higher digits.
    static void wheel(QListWidget *list, int delta)
    {
        const QPointF at(3, 10);
        QWheelEvent event(at, list->viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &event);
    }

    // Sends the double click alone, without the presses and releases that come with a real one, so
    // a signal seen afterwards was caused by the double click itself.
    static void doubleClick(QWidget *target, const QPoint &at)
    {
        QMouseEvent event(QEvent::MouseButtonDblClick, at, target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

    // The panel owns the three frames as their parent and deletes them. `widgets_` is declared
    // last and so is destroyed first, while the frames it was given still exist.
    QWidget panel_;
    QFrame *listFrame_ = new QFrame(&panel_);
    QFrame *keypadFrame_ = new QFrame(&panel_);
    QFrame *scrollBox_ = new QFrame(&panel_);
    EntryWidgets widgets_{listFrame_, keypadFrame_, scrollBox_};
};

TEST_F(EntryWidgetsTest, EveryElementPaintsAtItsPlaceInItsFrame)
{
    EntryWidgets &w = widgets_;
    // Design places are in the frame's pixels; the frames lie at these places in the panel.
    const QPoint entry(2, -4), box(230, 52);
    // Keys are whole here: the panel cuts their outline when it loads.
    const auto key = [](int x, int y, int h = 26) { return QRect(x, y, 30, h); };
    // The separator bar and the display box have no accessor and no text:
    // found by a point only they cover, then placed by their pixels.
    QWidget *separator = listFrame_->childAt(76, 58);
    QWidget *displayBox = keypadFrame_->childAt(119, 31);
    const struct {
        const char *what;
        const char16_t *text; // found by it in `frame`; nullptr: by `widget`
        QWidget *widget;
        QFrame *frame;
        // Where the frame lies in the panel. Added to the design place it gives panel coordinates:
        // the title at (15, 17) is expected at (17, 13).
        QPoint origin;
        QRect design;
    } elements[] = {
        {"title", u"系統設定", nullptr, listFrame_, entry, {15, 17, 102, 25}},
        {"route caption", u"系\u3000統", nullptr, listFrame_, entry, {16, 47, 47, 16}},
        {"section caption", u"区間", nullptr, listFrame_, entry, {95, 47, 24, 16}},
        {"route list 0", nullptr, w.routeList(0), listFrame_, entry, {6, 61, 31, 21}},
        {"route list 1", nullptr, w.routeList(1), listFrame_, entry, {19, 61, 31, 21}},
        {"route list 2", nullptr, w.routeList(2), listFrame_, entry, {32, 61, 31, 21}},
        {"route list 3", nullptr, w.routeList(3), listFrame_, entry, {45, 61, 31, 21}},
        {"route list 4", nullptr, w.routeList(4), listFrame_, entry, {58, 61, 31, 21}},
        {"separator", nullptr, separator, listFrame_, entry, {71, 55, 11, 31}},
        {"section list 0", nullptr, w.sectionList(0), listFrame_, entry, {82, 61, 15, 21}},
        {"section list 1", nullptr, w.sectionList(1), listFrame_, entry, {98, 61, 15, 21}},
        {"section list 2", nullptr, w.sectionList(2), listFrame_, entry, {114, 61, 15, 21}},
        {"list reset", u"リセット", nullptr, listFrame_, entry, {7, 97, 123, 21}},
        {"display box", nullptr, displayBox, keypadFrame_, entry, {17, 11, 103, 22}},
        {"route field", nullptr, w.routeField(), keypadFrame_, entry, {15, 12, 54, 21}},
        {"dash", u"-", nullptr, keypadFrame_, entry, {75, 12, 10, 10}},
        {"section field", nullptr, w.sectionField(), keypadFrame_, entry, {86, 12, 31, 18}},
        {"key 7", u"7", nullptr, keypadFrame_, entry, key(22, 38)},
        {"key 8", u"8", nullptr, keypadFrame_, entry, key(54, 38)},
        {"key 9", u"9", nullptr, keypadFrame_, entry, key(86, 38)},
        {"key 4", u"4", nullptr, keypadFrame_, entry, key(22, 65)},
        {"key 5", u"5", nullptr, keypadFrame_, entry, key(54, 65)},
        {"key 6", u"6", nullptr, keypadFrame_, entry, key(86, 65)},
        {"key 1", u"1", nullptr, keypadFrame_, entry, key(22, 93)},
        {"key 2", u"2", nullptr, keypadFrame_, entry, key(54, 93)},
        {"key 3", u"3", nullptr, keypadFrame_, entry, key(86, 93)},
        {"key 0", u"0", nullptr, keypadFrame_, entry, key(22, 121, 27)},
        {"route key", u"系統", nullptr, keypadFrame_, entry, key(54, 121)},
        {"section key", u"区間", nullptr, keypadFrame_, entry, key(86, 121)},
        {"keypad reset", u"リセット", nullptr, keypadFrame_, entry, {22, 150, 92, 21}},
        {"speed caption", u"ｽｸﾛｰﾙ速度", nullptr, scrollBox_, box, {4, 10, 65, 14}},
        {"speed value", u"1", nullptr, scrollBox_, box, {70, 9, 38, 16}},
        {"speed bar", nullptr, w.speedBar(), scrollBox_, box, {8, 27, 96, 12}},
        {"pause caption", u"ｽｸﾛｰﾙ間隔", nullptr, scrollBox_, box, {4, 43, 64, 14}},
        {"pause value", u"0", nullptr, scrollBox_, box, {70, 41, 38, 16}},
        {"pause bar", nullptr, w.pauseBar(), scrollBox_, box, {9, 60, 94, 12}},
    };
    for (const auto &e : elements) {
        // The search is limited to one frame because some texts occur in both: リセット is on two
        // buttons, and 区間 is a caption among the lists but a key on the keypad.
        QWidget *widget = e.text ? test::withText(e.frame, QString::fromUtf16(e.text)) : e.widget;
        ASSERT_NE(widget, nullptr) << e.what;
        EXPECT_TRUE(e.frame->isAncestorOf(widget)) << e.what;
        // An empty string means the widget paints where it should. Comparing strings rather than a
        // bool puts the returned text into the failure message.
        EXPECT_EQ(test::paintsAt(&panel_, widget, e.design.translated(e.origin)), "") << e.what;
    }
    EXPECT_EQ(w.routeField()->text(), QString());
    EXPECT_EQ(w.sectionField()->text(), QString());
    EXPECT_EQ(w.frame(0), listFrame_);
    EXPECT_EQ(w.frame(1), keypadFrame_);
}

TEST_F(EntryWidgetsTest, FacesColoursAndAlignment)
{
    EntryWidgets &w = widgets_;
    const QString gothic = QStringLiteral("ＭＳ ゴシック");
    const QString pGothic = QStringLiteral("ＭＳ Ｐゴシック");
    const struct {
        const char *what;
        QWidget *widget;
        // font().family() gives the family that was asked for, not the one found, so the check
        // holds on a machine without these fonts.
        QString family;
        int pixelSize;
        bool bold;
    } faces[] = {
        {"title", labelWithText(listFrame_, u"系統設定"), pGothic, 19, false},
        {"route list", w.routeList(0), gothic, 17, false},
        {"section list", w.sectionList(2), gothic, 17, false},
        {"route field", w.routeField(), gothic, 19, false},
        {"dash", labelWithText(keypadFrame_, u"-"), gothic, 19, false},
        {"section field", w.sectionField(), gothic, 19, false},
        {"digit key", w.key(0), pGothic, 21, true},
        {"digit key", w.key(9), pGothic, 21, true},
        {"route key", w.key(10), pGothic, 11, false},
        {"section key", w.key(11), pGothic, 11, false},
    };
    for (const auto &f : faces) {
        ASSERT_NE(f.widget, nullptr) << f.what;
        EXPECT_EQ(f.widget->font().family(), f.family) << f.what;
        EXPECT_EQ(f.widget->font().pixelSize(), f.pixelSize) << f.what;
        EXPECT_EQ(f.widget->font().bold(), f.bold) << f.what;
    }

    const QColor orange(255, 128, 0);
    for (QLabel *field : {w.routeField(), w.sectionField()}) {
        EXPECT_EQ(field->palette().color(QPalette::WindowText), orange);
        // Tests the one flag, so the vertical alignment is left open.
        EXPECT_TRUE(field->alignment() & Qt::AlignRight);
        // The fields lie on top of the display box, and filling their own background would cover
        // it.
        EXPECT_FALSE(field->autoFillBackground());
    }
    for (QLabel *value : {w.speedValue(), w.pauseValue()}) {
        EXPECT_EQ(value->palette().color(QPalette::WindowText), QColor(255, 192, 128));
        EXPECT_TRUE(value->alignment() & Qt::AlignRight);
        EXPECT_NE(value->frameShape(), QFrame::NoFrame);
    }

    // The key colours come from style sheets: look at what is drawn, in a
    // corner of the face away from the text.
    for (int k = 0; k < 12; ++k) {
        // Keys 0 to 9 are the digits; 10 is the route key and 11 the section key, both yellow.
        const QColor face = k < 10 ? QColor(224, 224, 224) : QColor(255, 255, 0);
        EXPECT_EQ(w.key(k)->grab().toImage().pixelColor(5, 21), face) << "key " << k;
    }
}

TEST_F(EntryWidgetsTest, ListsHoldTenDigitsWithTheShownOneChosen)
{
    for (QListWidget *list : allLists()) {
        ASSERT_EQ(list->count(), 10);
        for (int d = 0; d < 10; ++d)
            EXPECT_EQ(list->item(d)->text(), QString::number(d));
        // An assertion that stops the test, because first() on an empty selection is not allowed.
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->row(list->selectedItems().first()), 0) << "what shows is what is sent";
        EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // One item fills the whole list and the next one lies below it.
        EXPECT_EQ(list->viewport()->geometry(), list->rect());
        // The viewport has no frame or margin and an item is as large as the list, so exactly one
        // digit is visible at a time.
        EXPECT_EQ(list->visualItemRect(list->item(0)), list->rect());
        EXPECT_GE(list->visualItemRect(list->item(1)).top(), list->height());
        EXPECT_EQ(shownRow(list), 0);
    }
    EXPECT_EQ(widgets_.routeListDigits(), QStringLiteral("00000"));
    EXPECT_EQ(widgets_.sectionListDigits(), QStringLiteral("000"));

    // Each list lies on the one to its left and the bar on the last route
    // list, so the left 13 pixels of each route list are what shows.
    auto listAt = [this](int x) -> QWidget * {
        // The height 70 runs through the lists and the bar alike. childAt() gives the innermost
        // widget, which for a list is its viewport, hence the ancestor check. Anything else that
        // is hit, such as the bar, is returned as it is.
        QWidget *hit = listFrame_->childAt(x, 70);
        for (QListWidget *list : allLists())
            if (list == hit || list->isAncestorOf(hit))
                return list;
        return hit;
    };
    for (int i = 0; i < 5; ++i) {
        // The first and the last of the 13 visible columns are probed. For list 1 these are x 19
        // and 31, and list 2 starts at 32.
        EXPECT_EQ(listAt(6 + 13 * i), widgets_.routeList(i)) << "route list " << i;
        EXPECT_EQ(listAt(6 + 13 * i + 12), widgets_.routeList(i)) << "route list " << i;
    }
    // List 4 reaches from x 58 to 88, but the bar starts at 71 and lies above it.
    EXPECT_EQ(listAt(75), listFrame_->childAt(76, 58)) << "the bar covers the last route list";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(listAt(82 + 16 * i + 7), widgets_.sectionList(i)) << "section list " << i;
}

TEST_F(EntryWidgetsTest, DigitsJoinTheChosenListsLeftToRight)
{
    // Row and digit are the same number, as the items run from 0 to 9. Rows 1, 0, 2, 0, 0
    // therefore read "10200".
    widgets_.routeList(0)->setCurrentRow(1);
    widgets_.routeList(2)->setCurrentRow(2);
    EXPECT_EQ(widgets_.routeListDigits(), QStringLiteral("10200"));
    widgets_.routeList(4)->setCurrentRow(7);
    EXPECT_EQ(widgets_.routeListDigits(), QStringLiteral("10207"));

    // A list left alone sends the "0" it shows: 1 0 1 is section 101.
    widgets_.sectionList(0)->setCurrentRow(1);
    widgets_.sectionList(2)->setCurrentRow(1);
    EXPECT_EQ(widgets_.sectionListDigits(), QStringLiteral("101"));
    EXPECT_EQ(widgets_.routeListDigits(), QStringLiteral("10207")) << "the two sets are apart";

    // What is chosen is what shows, however it was chosen.
    EXPECT_EQ(shownRow(widgets_.routeList(2)), 2);
    EXPECT_EQ(shownRow(widgets_.sectionList(0)), 1);
    // Selecting an item by itself does not go through setCurrentRow(), yet the list must still
    // scroll to it and report it: 1, 7, 1.
    widgets_.sectionList(1)->item(7)->setSelected(true);
    EXPECT_EQ(shownRow(widgets_.sectionList(1)), 7);
    EXPECT_EQ(widgets_.sectionListDigits(), QStringLiteral("171"));
}

TEST_F(EntryWidgetsTest, AListNeverLosesTheDigitItShows)
{
    QListWidget *list = widgets_.routeList(3);
    list->setCurrentRow(4);
    const struct {
        const char *what;
        std::function<void()> deselect;
    } ways[] = {
        {"cleared", [list] { list->clearSelection(); }},
        {"item deselected", [list] { list->item(4)->setSelected(false); }},
        {"control-click",
         [list] {
             // In Qt a control-click on a selected item takes it out of the selection, which would
             // leave the list without a digit.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, {4, 10});
         }},
    };
    // The ways run one after another on the same list, so each starts from the digit restored
    // after the one before.
    for (const auto &w : ways) {
        w.deselect();
        ASSERT_EQ(list->selectedItems().size(), 1) << w.what;
        EXPECT_EQ(list->row(list->selectedItems().first()), 4) << w.what;
        EXPECT_EQ(shownRow(list), 4) << w.what;
        EXPECT_EQ(widgets_.routeListDigits(), QStringLiteral("00040")) << w.what;
    }
}

TEST_F(EntryWidgetsTest, WheelAndArrowKeysStepTheChosenDigit)
{
    QListWidget *list = widgets_.routeList(1);
    QSignalSpy clicks(&widgets_, &EntryWidgets::routeListClicked);
    const struct {
        const char *what;
        int wheelDelta; // 0: the key instead
        Qt::Key key;
        // The row expected after the step. The steps build on each other from row 0: half a notch
        // leaves row 2 as it is, and the second half completes the 120 and gives row 3.
        int row;
    } steps[] = {
        {"wheel towards the user", -120, Qt::Key_unknown, 1},
        {"again", -120, Qt::Key_unknown, 2},
        {"half a notch", -60, Qt::Key_unknown, 2},
        {"the other half", -60, Qt::Key_unknown, 3},
        {"away", 120, Qt::Key_unknown, 2},
        {"two notches at once", 240, Qt::Key_unknown, 0},
        {"away at the top", 120, Qt::Key_unknown, 0},
        {"down key", 0, Qt::Key_Down, 1},
        {"down key", 0, Qt::Key_Down, 2},
        {"up key", 0, Qt::Key_Up, 1},
    };
    for (const auto &s : steps) {
        // A delta of 0 marks a key step; the other steps leave `key` unknown and never send it.
        if (s.wheelDelta != 0)
            wheel(list, s.wheelDelta);
        else
            QTest::keyClick(list, s.key);
        ASSERT_EQ(list->selectedItems().size(), 1) << s.what;
        EXPECT_EQ(list->row(list->selectedItems().first()), s.row) << s.what;
        EXPECT_EQ(shownRow(list), s.row) << s.what;
    }
    // The last step left row 1, so nine notches would lead to row 10; the list stops at 9.
    for (int d = 0; d < 9; ++d)
        wheel(list, -120);
    EXPECT_EQ(widgets_.routeListDigits(), QStringLiteral("09000")) << "stops at the last digit";
    EXPECT_EQ(clicks.count(), 0) << "the wheel and keys are not clicks";
}

TEST_F(EntryWidgetsTest, AClickChoosesTheShownDigitAndIsReported)
{
    QSignalSpy routeClicks(&widgets_, &EntryWidgets::routeListClicked);
    QSignalSpy sectionClicks(&widgets_, &EntryWidgets::sectionListClicked);

    // Four notches in one event, taking the list from 0 to 4 without a click.
    wheel(widgets_.routeList(3), -120 * 4); // shows "4", chosen

    // The digit is read in the slot, so the click must have chosen first.
    QStringList seen;
    // The slot runs during the click, so `seen` records the digits as they stand when the signal
    // is sent, not after the event is over.
    QObject::connect(&widgets_, &EntryWidgets::routeListClicked, &widgets_,
                     [&] { seen.append(widgets_.routeListDigits()); });
    QTest::mouseClick(widgets_.routeList(3)->viewport(), Qt::LeftButton, {}, QPoint(4, 10));
    EXPECT_EQ(routeClicks.count(), 1);
    EXPECT_EQ(seen, QStringList{QStringLiteral("00040")});
    QTest::mouseClick(widgets_.routeList(3)->viewport(), Qt::LeftButton, {}, QPoint(4, 10));
    EXPECT_EQ(routeClicks.count(), 2) << "a click that changes nothing still counts";
    EXPECT_EQ(sectionClicks.count(), 0);

    QTest::mouseClick(widgets_.sectionList(1)->viewport(), Qt::LeftButton, {}, QPoint(4, 10));
    EXPECT_EQ(sectionClicks.count(), 1);
    EXPECT_EQ(routeClicks.count(), 2);
    // The click chose the 0 that was already showing, so the section digits do not change.
    EXPECT_EQ(widgets_.sectionListDigits(), QStringLiteral("000"));
}

TEST_F(EntryWidgetsTest, KeysAndResetsReportThemselves)
{
    QSignalSpy keys(&widgets_, &EntryWidgets::keyPressed);
    for (int k = 0; k < 12; ++k) {
        // click() needs an enabled button, not a visible one, so the keypad's keys answer although
        // the list frame is in front.
        widgets_.key(k)->click();
        ASSERT_EQ(keys.count(), k + 1);
        EXPECT_EQ(keys.last().at(0).toInt(), k);
    }
    QSignalSpy resets(&widgets_, &EntryWidgets::resetClicked);
    // The argument is the number of the frame the button belongs to, 1 for the keypad and 0 for
    // the lists. takeFirst() empties the spy, so each round reads its own signal.
    for (int source : {1, 0}) {
        widgets_.resetButton(source)->click();
        EXPECT_EQ(resets.takeFirst().at(0).toInt(), source);
    }
    EXPECT_EQ(keys.count(), 12);
}

TEST_F(EntryWidgetsTest, ShapedKeysAreRoundedAndOnlyTheirShapeIsHit)
{
    // An empty mask means that none is set and the whole rectangle takes clicks.
    EXPECT_TRUE(widgets_.key(5)->mask().isEmpty()) << "whole until the panel shapes them";
    widgets_.shapeKeys();
    for (int k = 0; k < 12; ++k) {
        QPushButton *key = widgets_.key(k);
        const QRegion mask = key->mask();
        EXPECT_FALSE(mask.contains(QPoint(0, 0))) << "key " << k;
        EXPECT_TRUE(mask.contains(QPoint(15, 13))) << "key " << k;
        // Both corners are inclusive, so the shape is 26 by 23 pixels. Key 0 is one pixel taller
        // than the others but gets the same shape.
        EXPECT_EQ(mask.boundingRect(), QRect(QPoint(2, 2), QPoint(27, 24))) << "key " << k;
        EXPECT_FALSE(mask.contains(QPoint(2, 2))) << "the corner is rounded off, key " << k;
        EXPECT_TRUE(mask.contains(QPoint(3, 2))) << "key " << k;
        // A press outside the shape falls on the frame.
        EXPECT_NE(keypadFrame_->childAt(key->pos() + QPoint(1, 1)), key) << "key " << k;
        EXPECT_EQ(keypadFrame_->childAt(key->pos() + QPoint(15, 13)), key) << "key " << k;
    }
}

TEST_F(EntryWidgetsTest, DoubleClickOnlyOnTheFrameBackground)
{
    QSignalSpy frames(&widgets_, &EntryWidgets::frameDoubleClicked);
    const struct {
        const char *what;
        QWidget *target;
        QPoint at;
        // A double click on a label or a field counts as one on the frame beneath it. Keys, lists
        // and reset buttons keep theirs, so that quick repeated input does not count as a double
        // click on the frame.
        int frame; // -1: none
    } clicks[] = {
        {"list frame background", listFrame_, {3, 140}, 0},
        {"keypad frame background", keypadFrame_, {5, 100}, 1},
        {"title label", labelWithText(listFrame_, u"系統設定"), {50, 12}, 0},
        {"route caption", labelWithText(listFrame_, u"系\u3000統"), {20, 8}, 0},
        {"route field", widgets_.routeField(), {20, 10}, 1},
        {"key", widgets_.key(5), {15, 13}, -1},
        {"route key", widgets_.key(10), {15, 13}, -1},
        {"route list", widgets_.routeList(2), {4, 10}, -1},
        {"route list viewport", widgets_.routeList(2)->viewport(), {4, 10}, -1},
        {"section list", widgets_.sectionList(0), {4, 10}, -1},
        {"list reset", widgets_.resetButton(0), {60, 10}, -1},
        {"keypad reset", widgets_.resetButton(1), {40, 10}, -1},
    };
    for (const auto &c : clicks) {
        ASSERT_NE(c.target, nullptr) << c.what;
        // Each case must see its own signal and not one left over from the case before.
        frames.clear();
        doubleClick(c.target, c.at);
        if (c.frame < 0) {
            EXPECT_EQ(frames.count(), 0) << c.what;
        } else {
            ASSERT_EQ(frames.count(), 1) << c.what;
            EXPECT_EQ(frames.first().at(0).toInt(), c.frame) << c.what;
        }
    }
}

TEST_F(EntryWidgetsTest, OnlyTheFrameInFrontTakesFocusAndKeys)
{
    QSignalSpy keys(&widgets_, &EntryWidgets::keyPressed);
    QSignalSpy resets(&widgets_, &EntryWidgets::resetClicked);
    // Walks the Tab chain twice round from the list frame's reset, with a
    // Space on every stop, and gives the frames the stops fell in.
    const auto tabRound = [this] {
        std::set<QWidget *> reached;
        // A hidden button cannot take the focus, so when the lists are behind, the walk starts at
        // key 7 instead of their reset.
        widgets_.resetButton(0)->isVisible() ? widgets_.resetButton(0)->setFocus() : widgets_.key(7)->setFocus();
        // A fixed number of steps, since the Tab chain is a ring without an end. Sixty is well
        // over twice the 13 stops of the keypad.
        for (int i = 0; i < 60; ++i) {
            // The panel's own focusWidget() answers even when the window is not active, so the
            // walk does not depend on the desktop's focus.
            QWidget *focus = panel_.focusWidget();
            if (!focus)
                break;
            reached.insert(focus);
            QTest::keyClick(focus, Qt::Key_Space);
            // The focus is asked for again because the Space just sent may have moved it.
            QTest::keyClick(panel_.focusWidget(), Qt::Key_Tab);
        }
        return reached;
    };
    // The set holds each widget once, so this counts different stops and not visits.
    const auto inside = [](const std::set<QWidget *> &reached, QWidget *frame) {
        return std::count_if(reached.begin(), reached.end(), [frame](QWidget *w) { return frame->isAncestorOf(w); });
    };

    EXPECT_EQ(widgets_.front(), 0);
    std::set<QWidget *> reached = tabRound();
    EXPECT_EQ(inside(reached, keypadFrame_), 0) << "the keypad behind takes no focus";
    EXPECT_GE(inside(reached, listFrame_), 1);
    EXPECT_EQ(keys.count(), 0) << "nor a Space";
    EXPECT_TRUE(keypadFrame_->isHidden());

    // Nothing but the stacking order changes here. EntryWidgets has to notice it, hide the list
    // frame and show the keypad.
    listFrame_->lower(); // the keypad to the front
    EXPECT_EQ(widgets_.front(), 1);
    keys.clear();
    resets.clear();
    reached = tabRound();
    EXPECT_EQ(inside(reached, listFrame_), 0) << "the lists behind take no focus";
    EXPECT_EQ(inside(reached, keypadFrame_), 13) << "twelve keys and the reset";
    EXPECT_GT(keys.count(), 0) << "Space presses the keypad's keys in front";
    // The walk may press the keypad's reset, which reports 1; a 0 would mean that the hidden list
    // reset was pressed.
    for (const QList<QVariant> &reset : resets)
        EXPECT_EQ(reset.at(0).toInt(), 1);
    EXPECT_TRUE(listFrame_->isHidden());
    EXPECT_FALSE(keypadFrame_->isHidden());
}

TEST_F(EntryWidgetsTest, BarsRunFromTheRightAndStartThere)
{
    const struct {
        const char *what;
        QScrollBar *bar;
        QLabel *value;
        int minimum, maximum;
    } bars[] = {
        {"speed", widgets_.speedBar(), widgets_.speedValue(), 1, 2000},
        {"pause", widgets_.pauseBar(), widgets_.pauseValue(), 0, 3000},
    };
    for (const auto &b : bars) {
        EXPECT_EQ(b.bar->orientation(), Qt::Horizontal) << b.what;
        EXPECT_EQ(b.bar->minimum(), b.minimum) << b.what;
        EXPECT_EQ(b.bar->maximum(), b.maximum) << b.what;
        EXPECT_EQ(b.bar->singleStep(), 1) << b.what;
        // Inverted appearance puts the minimum at the right end, so each bar starts with its thumb
        // on the right.
        EXPECT_TRUE(b.bar->invertedAppearance()) << b.what;
        EXPECT_EQ(b.bar->value(), b.minimum) << b.what;
        EXPECT_EQ(b.value->text(), QString::number(b.minimum)) << b.what;
        // The large end is the left one, so the left arrow key goes up.
        QTest::keyClick(b.bar, Qt::Key_Left);
        EXPECT_EQ(b.bar->value(), b.minimum + 1) << b.what;
        QTest::keyClick(b.bar, Qt::Key_Right);
        EXPECT_EQ(b.bar->value(), b.minimum) << b.what;
    }
}

// Where a part of a bar lies, as its style places it.
QRect barPart(QScrollBar *bar, QStyle::SubControl part)
{
    // initFrom() fills in the general fields such as the rectangle and the state. The range, the
    // position and the steps have to be copied from the bar, or the style would place the parts
    // for a different bar.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    // Without this the style would compute the thumb at the mirrored end of the track, and the
    // clicks aimed by this rectangle would land elsewhere.
    opt.upsideDown = bar->invertedAppearance();
    opt.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

TEST_F(EntryWidgetsTest, ArrowsAndTrackClicksMoveTheThumbTowardsTheClick)
{
    for (QScrollBar *bar : {widgets_.speedBar(), widgets_.pauseBar()}) {
        const int low = bar->minimum(), high = bar->maximum(), page = bar->pageStep();
        const struct {
            const char *what;
            int from;
            QStyle::SubControl part;
            // The value after the click. The left arrow raises it and the right one lowers it: on
            // the speed bar 1 becomes 2 and 6 becomes 5. At either end it stays.
            int to;
        } clicks[] = {
            {"left arrow", low, QStyle::SC_ScrollBarSubLine, low + 1},
            {"right arrow", low + 5, QStyle::SC_ScrollBarAddLine, low + 4},
            {"right arrow at the right end", low, QStyle::SC_ScrollBarAddLine, low},
            {"left arrow at the left end", high, QStyle::SC_ScrollBarSubLine, high},
        };
        for (const auto &c : clicks) {
            bar->setValue(c.from);
            QTest::mouseClick(bar, Qt::LeftButton, {}, barPart(bar, c.part).center());
            // The bar's maximum, 2000 or 3000, tells in the message which of the two bars failed.
            EXPECT_EQ(bar->value(), c.to) << c.what << " on " << high;
        }

        // The thumb at the right end (the smallest value): the track left of
        // it pages towards the large end, so the thumb moves left.
        bar->setValue(low);
        const QRect thumbBefore = barPart(bar, QStyle::SC_ScrollBarSlider);
        // Three pixels left of the thumb is on the track, clear of the thumb itself. Such a click
        // moves by a whole page step, not to the point clicked.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(thumbBefore.left() - 3, bar->height() / 2));
        EXPECT_EQ(bar->value(), low + page) << "track left of the thumb, " << high;

        bar->setValue(high);
        // Worked out again because the thumb has moved: barPart() reads the value the bar has at
        // the time of the call.
        const QRect thumbAtLeft = barPart(bar, QStyle::SC_ScrollBarSlider);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(thumbAtLeft.right() + 3, bar->height() / 2));
        EXPECT_EQ(bar->value(), high - page) << "track right of the thumb, " << high;
        EXPECT_LT(thumbAtLeft.left(), thumbBefore.left()) << "larger values lie further left, " << high;
        bar->setValue(low);
    }
}

TEST_F(EntryWidgetsTest, ScrollChangedOnlyWhenAValueReallyChanges)
{
    // The label is read in the slot: it must be up to date by then.
    std::vector<std::pair<int, QString>> seen;
    // Index 0 is the speed bar and 1 the pause bar; the slot reads the label that belongs to the
    // bar reported.
    QObject::connect(&widgets_, &EntryWidgets::scrollChanged, &widgets_, [&](int index) {
        seen.emplace_back(index, (index == 0 ? widgets_.speedValue() : widgets_.pauseValue())->text());
    });
    using Seen = std::vector<std::pair<int, QString>>;

    widgets_.speedBar()->setValue(2);
    EXPECT_EQ(seen, (Seen{{0, QStringLiteral("2")}}));
    widgets_.speedBar()->setValue(2);
    EXPECT_EQ(seen.size(), 1u) << "the same value again";

    widgets_.pauseBar()->setValue(3000);
    widgets_.pauseBar()->setValue(5000); // clamped to 3000: no change
    widgets_.speedBar()->setValue(1);
    // Five calls to setValue() gave three signals: the repeated 2 and the clamped 5000 left their
    // bars as they were.
    EXPECT_EQ(seen, (Seen{{0, QStringLiteral("2")}, {1, QStringLiteral("3000")}, {0, QStringLiteral("1")}}));
    EXPECT_EQ(widgets_.pauseValue()->text(), QStringLiteral("3000"));
    EXPECT_EQ(widgets_.speedValue()->text(), QStringLiteral("1"));
}

} // namespace
} // namespace mirtos

#include "core/ui/EntryWidgets.h"

#include "base/Fonts.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "core/ui/PanelButtons.h"
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <utility>

namespace mirtos {

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kFieldColour(255, 128, 0);
const QColor kValueColour(255, 192, 128);

// A colour as it shows on a disabled control: half as bright, an unlit lamp.
QColor dimmed(const QColor &c)
{
    return QColor(c.red() / 2, c.green() / 2, c.blue() / 2);
}

QString gothic()
{
    return QStringLiteral("ＭＳ ゴシック");
}

QString pGothic()
{
    return QStringLiteral("ＭＳ Ｐゴシック");
}

QFont faceAt(const QString &family, int pixelSize, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QLabel *label(QWidget *parent, const QString &text, const QRect &geometry, Qt::Alignment alignment,
              const QColor &colour = kWhite)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setAlignment(alignment);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, dimmed(colour));
    pal.setColor(QPalette::Window, kBlack);
    l->setPalette(pal);
    return l;
}

QLabel *blackLabel(QWidget *parent, const QString &text, const QRect &geometry, Qt::Alignment alignment,
                   const QColor &colour = kWhite)
{
    QLabel *l = label(parent, text, geometry, alignment, colour);
    l->setAutoFillBackground(true);
    return l;
}

// A digit wheel: ten items, exactly one of them in view and always chosen.
// The wheel and the arrow keys step the selection, and a list is never left
// without one, so what shows is always what the route set reads.
class DigitList final : public QListWidget {
public:
    DigitList(QWidget *parent, const QRect &geometry) : QListWidget(parent)
    {
        setGeometry(geometry);
        setFont(faceAt(gothic(), 17));  // 12.75 pt
        setFrameShape(QFrame::NoFrame); // the viewport is the whole list, so an item can fill it
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setUniformItemSizes(true);
        // Autoscroll would roll a one-item view under a held mouse and change
        // the selection behind the click's back.
        setAutoScroll(false);
        for (int d = 0; d <= 9; ++d) {
            auto *item = new QListWidgetItem(QString::number(d), this);
            item->setSizeHint(geometry.size());
            // The next list covers all but the left 13 pixels.
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
        connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row >= 0)
                scrollToItem(item(row), QAbstractItemView::PositionAtTop);
        });
        connect(this, &QListWidget::itemSelectionChanged, this, [this] {
            const QList<QListWidgetItem *> selected = selectedItems();
            if (!selected.isEmpty())
                scrollToItem(selected.first(), QAbstractItemView::PositionAtTop);
            else // a control-click or a clear: the shown digit stays chosen
                item(std::max(indexAt(QPoint(0, 0)).row(), 0))->setSelected(true);
        });
        setCurrentRow(0);
    }

    std::function<void()> onPress;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only the left button chooses; the others would select unreported.
        if (event->button() != Qt::LeftButton) {
            event->accept();
            return;
        }
        QListWidget::mousePressEvent(event);
        if (onPress)
            onPress(); // after the press has selected, so the reader sees the new digit
    }

    void wheelEvent(QWheelEvent *event) override
    {
        // Fine-grained wheels deliver parts of a notch; count whole notches.
        wheelRemainder_ += event->angleDelta().y();
        const int notches = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
        wheelRemainder_ -= notches * QWheelEvent::DefaultDeltasPerStep;
        if (notches != 0)
            step(-notches); // rolling away from the user goes back towards 0
        event->accept();
    }

private:
    void step(int by)
    {
        const QList<QListWidgetItem *> selected = selectedItems();
        int from = selected.isEmpty() ? indexAt(QPoint(0, 0)).row() : row(selected.first());
        from = std::max(from, 0);
        setCurrentRow(std::clamp(from + by, 0, count() - 1));
    }

    int wheelRemainder_ = 0;
};

QString keyStyle(const char *colour, const char *pressed, const char *disabled, int height)
{
    // The margins keep the drawn key inside its rounded outline, which ends
    // at (27, 24) whatever the key's height.
    return QStringLiteral("QPushButton { background-color: %1; color: black; border: 1px solid #808080;"
                          " margin: 2px 2px %4px 2px; padding: 0px; }"
                          "QPushButton:pressed { background-color: %2; }"
                          "QPushButton:disabled { background-color: %3; color: #606060; border-color: #606060; }")
        .arg(QString::fromLatin1(colour), QString::fromLatin1(pressed), QString::fromLatin1(disabled))
        .arg(height - 25);
}

using panel_ui::button;

// A bar with its largest value at the left end. The inverted appearance
// puts the thumb there, but the arrows, the track and the context menu still
// step as on a plain bar, away from where the user points: their steps are
// turned round here. The keyboard and the thumb already follow the
// appearance and are left alone.
class LeftLargeBar final : public QScrollBar {
public:
    explicit LeftLargeBar(QWidget *parent) : QScrollBar(Qt::Horizontal, parent)
    {
        setInvertedAppearance(true);
        // Emitted after the position has stepped and before the value
        // follows it, so the position can still be set otherwise.
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { turn(action); });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        fromKeys_ = true;
        QScrollBar::keyPressEvent(event);
        fromKeys_ = false;
    }

private:
    void turn(int action)
    {
        if (fromKeys_)
            return;
        const int from = value();
        switch (action) {
        case SliderSingleStepAdd: setSliderPosition(from - singleStep()); break;
        case SliderSingleStepSub: setSliderPosition(from + singleStep()); break;
        case SliderPageStepAdd: setSliderPosition(from - pageStep()); break;
        case SliderPageStepSub: setSliderPosition(from + pageStep()); break;
        case SliderToMinimum: setSliderPosition(maximum()); break;
        case SliderToMaximum: setSliderPosition(minimum()); break;
        default: break;
        }
    }

    bool fromKeys_ = false;
};

QScrollBar *bar(QWidget *parent, const QRect &geometry, int minimum, int maximum)
{
    auto *b = new LeftLargeBar(parent);
    b->setGeometry(geometry);
    // Disabled, the handle and the arrows go dark as the rest of the box.
    QPalette pal = b->palette();
    pal.setColor(QPalette::Disabled, QPalette::Button, QColor(96, 96, 96));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(64, 64, 64));
    b->setPalette(pal);
    b->setRange(minimum, maximum);
    b->setSingleStep(1);
    return b;
}

// A double-click counts as the frame's when nothing under it that answers
// the mouse is hit; labels and the display box are only decoration.
bool onBackground(QWidget *frame, const QPoint &pos)
{
    for (QWidget *w = frame->childAt(pos); w && w != frame; w = w->parentWidget())
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractItemView *>(w) ||
            qobject_cast<QAbstractSlider *>(w))
            return false;
    return true;
}

} // namespace

EntryWidgets::EntryWidgets(QFrame *listFrame, QFrame *keypadFrame, QFrame *scrollBox, QObject *parent)
    : QObject(parent), frames_{listFrame, keypadFrame}
{
    ensureFontSubstitutions();

    // The digit lists.
    QLabel *title = label(listFrame, QStringLiteral("系統設定"), {15, 17, 102, 25}, Qt::AlignCenter);
    title->setFont(faceAt(pGothic(), 19)); // 14.25 pt
    blackLabel(listFrame, QStringLiteral("系\u3000統"), {16, 47, 47, 16}, Qt::AlignCenter);
    blackLabel(listFrame, QStringLiteral("区間"), {95, 47, 24, 16}, Qt::AlignLeft | Qt::AlignVCenter);

    // Each list is created after the one to its left, so it lies on top and
    // leaves only the left digit of the one below in view.
    for (int i = 0; i < 5; ++i) {
        auto *list = new DigitList(listFrame, {6 + 13 * i, 61, 31, 21});
        list->onPress = [this] { Q_EMIT routeListClicked(); };
        routeLists_[static_cast<std::size_t>(i)] = list;
    }
    // Covers the right of the last route list, as the next list would.
    auto *separator = new QWidget(listFrame);
    separator->setGeometry(71, 55, 11, 31);
    QPalette black = separator->palette();
    black.setColor(QPalette::Window, kBlack);
    separator->setPalette(black);
    separator->setAutoFillBackground(true);
    const int sectionX[3] = {82, 98, 114};
    for (int i = 0; i < 3; ++i) {
        auto *list = new DigitList(listFrame, {sectionX[i], 61, 15, 21});
        list->onPress = [this] { Q_EMIT sectionListClicked(); };
        sectionLists_[static_cast<std::size_t>(i)] = list;
    }
    resets_[0] = button(listFrame, QStringLiteral("リセット"), {7, 97, 123, 21});

    // The keypad.
    auto *display = new QFrame(keypadFrame);
    display->setGeometry(17, 11, 103, 22);
    display->setFrameStyle(QFrame::Box | QFrame::Plain);
    display->setLineWidth(1);
    const QFont fieldFont = faceAt(gothic(), 19); // 14.25 pt
    routeField_ = label(keypadFrame, {}, {15, 12, 54, 21}, Qt::AlignRight | Qt::AlignTop, kFieldColour);
    routeField_->setFont(fieldFont);
    // Top-aligned like the fields, so the dash sits at the digits' middle;
    // the label is too short for the whole line of this face.
    QLabel *dash =
        label(keypadFrame, QStringLiteral("-"), {75, 12, 10, 10}, Qt::AlignLeft | Qt::AlignTop, kFieldColour);
    dash->setFont(fieldFont);
    sectionField_ = label(keypadFrame, {}, {86, 12, 31, 18}, Qt::AlignRight | Qt::AlignTop, kFieldColour);
    sectionField_->setFont(fieldFont);

    // The keys in their rows as they are laid out, top row first.
    const QString digitKeys = QStringLiteral("789456123");
    const int rowY[3] = {38, 65, 93};
    const QFont digitFont = faceAt(pGothic(), 21, true); // 15.75 pt
    for (int i = 0; i < 9; ++i) {
        const int k = digitKeys[i].digitValue();
        keys_[static_cast<std::size_t>(k)] =
            button(keypadFrame, QString::number(k), {22 + 32 * (i % 3), rowY[i / 3], 30, 26},
                   keyStyle("rgb(224,224,224)", "rgb(192,192,192)", "rgb(160,160,160)", 26));
    }
    keys_[0] = button(keypadFrame, QStringLiteral("0"), {22, 121, 30, 27},
                      keyStyle("rgb(224,224,224)", "rgb(192,192,192)", "rgb(160,160,160)", 27));
    for (int k = 0; k <= 9; ++k)
        keys_[static_cast<std::size_t>(k)]->setFont(digitFont);
    keys_[10] = button(keypadFrame, QStringLiteral("系統"), {54, 121, 30, 26},
                       keyStyle("rgb(255,255,0)", "rgb(224,224,0)", "rgb(160,160,64)", 26));
    keys_[11] = button(keypadFrame, QStringLiteral("区間"), {86, 121, 30, 26},
                       keyStyle("rgb(255,255,0)", "rgb(224,224,0)", "rgb(160,160,64)", 26));
    for (int k = 10; k <= 11; ++k)
        keys_[static_cast<std::size_t>(k)]->setFont(faceAt(pGothic(), 11)); // 8.25 pt
    for (int k = 0; k < 12; ++k)
        connect(keys_[static_cast<std::size_t>(k)], &QPushButton::clicked, this, [this, k] { Q_EMIT keyPressed(k); });
    resets_[1] = button(keypadFrame, QStringLiteral("リセット"), {22, 150, 92, 21});

    for (int source = 0; source < 2; ++source)
        connect(resets_[static_cast<std::size_t>(source)], &QPushButton::clicked, this,
                [this, source] { Q_EMIT resetClicked(source); });
    for (QFrame *frame : frames_)
        frame->installEventFilter(this);
    showFront();

    // The scroll box.
    label(scrollBox, QStringLiteral("ｽｸﾛｰﾙ速度"), {4, 10, 65, 14}, Qt::AlignCenter);
    speedValue_ =
        blackLabel(scrollBox, QStringLiteral("1"), {70, 9, 38, 16}, Qt::AlignRight | Qt::AlignVCenter, kValueColour);
    speedValue_->setFrameStyle(QFrame::Box | QFrame::Plain);
    speedBar_ = bar(scrollBox, {8, 27, 96, 12}, 1, 2000);
    label(scrollBox, QStringLiteral("ｽｸﾛｰﾙ間隔"), {4, 43, 64, 14}, Qt::AlignCenter);
    pauseValue_ =
        blackLabel(scrollBox, QStringLiteral("0"), {70, 41, 38, 16}, Qt::AlignRight | Qt::AlignVCenter, kValueColour);
    pauseValue_->setFrameStyle(QFrame::Box | QFrame::Plain);
    pauseBar_ = bar(scrollBox, {9, 60, 94, 12}, 0, 3000);

    const std::array<std::pair<QScrollBar *, QLabel *>, 2> bars{{{speedBar_, speedValue_}, {pauseBar_, pauseValue_}}};
    for (int index = 0; index < 2; ++index) {
        QScrollBar *scroll = bars[static_cast<std::size_t>(index)].first;
        QLabel *value = bars[static_cast<std::size_t>(index)].second;
        scroll->setValue(scroll->minimum());
        value->setText(QString::number(scroll->value()));
        connect(scroll, &QScrollBar::valueChanged, this, [this, index, value](int v) {
            value->setText(QString::number(v));
            Q_EMIT scrollChanged(index);
        });
    }
}

QString EntryWidgets::routeListDigits() const
{
    QString digits;
    for (QListWidget *list : routeLists_)
        for (QListWidgetItem *item : list->selectedItems())
            digits += item->text();
    return digits;
}

QString EntryWidgets::sectionListDigits() const
{
    QString digits;
    for (QListWidget *list : sectionLists_)
        for (QListWidgetItem *item : list->selectedItems())
            digits += item->text();
    return digits;
}

int EntryWidgets::front() const
{
    const QObjectList &stack = frames_[0]->parent()->children(); // bottom first
    return stack.indexOf(frames_[0]) > stack.indexOf(frames_[1]) ? 0 : 1;
}

void EntryWidgets::typeKey(int k)
{
    if (k < 0 || k > 11)
        return;
    if (front() == 1) {
        Q_EMIT keyPressed(k);
        return;
    }
    // The lists show the typed digits right-aligned, so "R 1" means route 1
    // here as it does on the keypad.
    const auto show = [this](auto &lists) {
        const auto n = static_cast<qsizetype>(lists.size());
        const QString digits = QString(n - typed_.size(), u'0') + typed_;
        for (qsizetype i = 0; i < n; ++i)
            lists[static_cast<std::size_t>(i)]->setCurrentRow(digits.at(i).digitValue());
        lists.back()->setFocus(Qt::ShortcutFocusReason);
    };
    if (k >= 10) {
        typingRoute_ = k == 10;
        typed_.clear();
    } else if (typed_.size() < static_cast<qsizetype>(typingRoute_ ? routeLists_.size() : sectionLists_.size())) {
        typed_ += QChar(u'0' + k);
    } else {
        return;
    }
    if (typingRoute_) {
        show(routeLists_);
        Q_EMIT routeListClicked();
    } else {
        show(sectionLists_);
        Q_EMIT sectionListClicked();
    }
}

void EntryWidgets::shapeKeys()
{
    // The outline (2, 2)-(28, 25), right and bottom exclusive; a 2 x 2
    // corner ellipse takes one pixel off each corner.
    const QRegion outline = QRegion(3, 2, 24, 23) + QRegion(2, 3, 26, 21);
    for (QPushButton *key : keys_)
        key->setMask(outline);
}

void EntryWidgets::showFront()
{
    // The frame behind is covered whole; hidden, it also takes no focus, no
    // key and no click.
    const int shown = front();
    frames_[static_cast<std::size_t>(shown)]->show();
    frames_[static_cast<std::size_t>(1 - shown)]->hide();
}

bool EntryWidgets::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ZOrderChange)
        showFront();
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        for (int i = 0; i < 2; ++i) {
            QFrame *frame = frames_[static_cast<std::size_t>(i)];
            if (watched == frame && mouse->button() == Qt::LeftButton &&
                onBackground(frame, mouse->position().toPoint()))
                Q_EMIT frameDoubleClicked(i);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mirtos

#include "moc_EntryWidgets.cpp"

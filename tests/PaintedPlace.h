#pragma once
// Where a widget shows in its painted window: the widget and everything in it
// are painted as one solid colour, brought to the front with its parents, and the window is
// grabbed. Its design rectangle must be filled up to each edge and no further.

#include <QAbstractButton>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include <string>
#include <vector>

namespace mirtos::test {

// Paints the widgets it filters as solid rectangles of one colour, so that
// where they lie shows in a grab of their window.
class SolidPaint : public QObject {
public:
    explicit SolidPaint(QColor colour) : colour_(colour) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (event->type() != QEvent::Paint || !w)
            return false;
        QPainter p(w);
        p.fillRect(w->rect(), colour_);
        return true;
    }

private:
    QColor colour_;
};

// Empty when `widget`, painted solid, fills `design` (in `window`'s pixels) at
// the middle of each of its edges and stops one pixel past them; else what is
// wrong. Points outside the window are not looked at.
inline std::string paintsAt(QWidget *window, QWidget *widget, const QRect &design)
{
    const QColor marker(255, 0, 255);
    SolidPaint paint(marker);
    std::vector<QWidget *> painted{widget};
    for (QWidget *child : widget->findChildren<QWidget *>())
        painted.push_back(child);
    for (QWidget *w : painted)
        w->installEventFilter(&paint);
    for (QWidget *w = widget; w && w != window; w = w->parentWidget())
        w->raise();
    const QImage shot = window->grab().toImage();
    for (QWidget *w : painted)
        w->removeEventFilter(&paint);

    const QPoint mid = design.center();
    const struct {
        QPoint in, out;
    } edges[] = {
        {{design.left(), mid.y()}, {design.left() - 1, mid.y()}},
        {{design.right(), mid.y()}, {design.right() + 1, mid.y()}},
        {{mid.x(), design.top()}, {mid.x(), design.top() - 1}},
        {{mid.x(), design.bottom()}, {mid.x(), design.bottom() + 1}},
    };
    const auto where = [](QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); };
    const QRgb m = marker.rgb() & 0xFFFFFF;
    for (const auto &e : edges) {
        if (shot.rect().contains(e.in) && (shot.pixel(e.in) & 0xFFFFFF) != m)
            return "not painted at " + where(e.in);
        if (shot.rect().contains(e.out) && (shot.pixel(e.out) & 0xFFFFFF) == m)
            return "painted past " + where(e.out);
    }
    return {};
}

// The one descendant of `root` that shows `text` as a button, group or label;
// null when none or several do.
inline QWidget *withText(QWidget *root, const QString &text)
{
    QWidget *found = nullptr;
    int count = 0;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        QString shown;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            shown = b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            shown = g->title();
        else if (auto *l = qobject_cast<QLabel *>(w))
            shown = l->text();
        if (shown == text) {
            found = w;
            ++count;
        }
    }
    return count == 1 ? found : nullptr;
}

} // namespace mirtos::test

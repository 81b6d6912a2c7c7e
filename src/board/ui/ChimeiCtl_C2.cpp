#include "board/ui/ChimeiCtl_C2.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace mirtos {

ChimeiCtl_C2::ChimeiCtl_C2(QWidget *parent, const ChimeiProperties &props)
    : QWidget(parent), strip_(props, devicePixelRatioF())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kChimeiStripWidth, kChimeiStripHeight);
}

ChimeiCtl_C2::~ChimeiCtl_C2()
{
    if (frame_)
        clock().cancel(frame_);
}

void ChimeiCtl_C2::SetChimei(const QString &text)
{
    strip_.setDevicePixelRatio(devicePixelRatioF());
    strip_.SetChimei(text);
    showChange();
    schedule();
}

void ChimeiCtl_C2::setSpeed(std::int16_t v)
{
    strip_.setSpeed(v);
    schedule();
}

void ChimeiCtl_C2::setScrollStartWait(std::int32_t v)
{
    strip_.setScrollStartWait(v);
    schedule(); // a frame due after the next pause moves with it
}

void ChimeiCtl_C2::setBackColor(OleColor c)
{
    strip_.setBackColor(c);
    showChange();
}

void ChimeiCtl_C2::Refresh()
{
    repaint();
    Q_EMIT changed();
}

Clock::Duration ChimeiCtl_C2::frameInterval() const
{
    const qreal hz = screen() ? screen()->refreshRate() : 60.0;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / (hz >= 20 && hz <= 500 ? hz : 60.0)));
}

void ChimeiCtl_C2::setPaintScale(qreal scale)
{
    if (scale <= 0 || scale == paintScale_)
        return;
    paintScale_ = scale;
    schedule();
}

qreal ChimeiCtl_C2::paintDensity() const
{
    return (drawnByParent_ ? paintScale_ : 1.0) * devicePixelRatioF();
}

void ChimeiCtl_C2::schedule()
{
    if (frame_) {
        clock().cancel(frame_);
        frame_ = 0;
    }
    if (!isVisible())
        return;
    const auto next = strip_.nextChange(paintDensity());
    if (!next)
        return;
    // The first refresh at or after the change, and at least one after the
    // last frame: frames counted from the last one keep an even pace
    // whatever the timer's own rounding.
    const Clock::TimePoint now = clock().now();
    if (!lastFrame_)
        lastFrame_ = now;
    const Clock::Duration interval = frameInterval();
    const Clock::Duration wait = std::max(*next, now) - *lastFrame_;
    const std::int64_t refreshes = std::max<std::int64_t>(1, (wait + interval - Clock::Duration(1)) / interval);
    frameAt_ = *lastFrame_ + refreshes * interval;
    nextFollows_ = refreshes == 1;
    frame_ = clock().callAfter(frameAt_ - now, [this] { onFrame(); });
}

void ChimeiCtl_C2::onFrame()
{
    frame_ = 0;
    lastFrame_ = frameAt_;
    ++frameCount_;
    lastFollowed_ = nextFollows_;
    showChange();
    schedule();
}

void ChimeiCtl_C2::setDrawnByParent(bool on)
{
    drawnByParent_ = on;
    schedule(); // the density changes with who draws
    // What lies beneath shows through: the parent draws the strip there.
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    showChange();
}

void ChimeiCtl_C2::showChange()
{
    // Drawn by the parent, the parent repaints where the strip shows, which
    // at a scaled size is not where this widget lies.
    if (!drawnByParent_)
        update();
    Q_EMIT changed();
}

void ChimeiCtl_C2::paintEvent(QPaintEvent *)
{
    if (drawnByParent_)
        return;
    // Follows the screen: a move to a denser screen redraws the canvas once.
    strip_.setDevicePixelRatio(devicePixelRatioF());
    QPainter p(this);
    strip_.paint(p);
}

void ChimeiCtl_C2::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ChimeiCtl_C2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    schedule();
}

void ChimeiCtl_C2::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    schedule(); // cancels: a hidden strip needs no frames
}

} // namespace mirtos

#include "moc_ChimeiCtl_C2.cpp"

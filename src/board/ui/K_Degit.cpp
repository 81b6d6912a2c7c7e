#include "board/ui/K_Degit.h"

#include "board/DegitRenderer.h"
#include "board/ui/DegitSettingsDialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace mirtos {

K_Degit::K_Degit(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    applySize();
    picture_ = DegitRenderer::background(cell_, devicePixelRatioF());
}

void K_Degit::setValue(const DegitValue &v)
{
    cell_.setValue(v);
    redraw();
}

void K_Degit::setBaseForeColor(OleColor c)
{
    cell_.setBaseForeColor(c);
    redraw();
}

void K_Degit::setDegitForeColor(OleColor c)
{
    cell_.setDegitForeColor(c);
    redraw();
}

void K_Degit::setBackColor(OleColor c)
{
    cell_.setBackColor(c);
    redraw();
}

void K_Degit::setDegitStyle(std::int16_t v)
{
    cell_.setDegitStyle(v);
    redraw();
}

void K_Degit::setKeta(std::int16_t v)
{
    cell_.setKeta(v);
    applySize();
    redraw();
}

void K_Degit::setDegitSize(std::int16_t v)
{
    cell_.setDegitSize(v);
    applySize();
    redraw();
}

void K_Degit::takeOver(const DegitCell &saved)
{
    cell_ = saved;
    // Only the background is taken over on screen.
    if (!everDrawn_)
        picture_ = DegitRenderer::background(cell_, devicePixelRatioF());
    showChange();
}

void K_Degit::ResetDegit(bool nMode)
{
    cell_.ResetDegit(nMode, [this] { redraw(); });
}

void K_Degit::ShowSetDlg(std::function<void(int)> done)
{
    const DegitRules rules{cell_.ZeroMode(), cell_.Shift(), cell_.FillZero()};
    QPointer<K_Degit> self(this);
    openCellSettings(this, cell_.Keta(), rules, [self, done = std::move(done)](int result, const DegitRules &edited) {
        if (!self)
            return;
        self->cell_.storeDialogRules(edited.zeroMode, edited.shift, edited.fillZero);
        self->redraw();
        if (done)
            done(result);
    });
}

QSize K_Degit::sizeHint() const
{
    return DegitRenderer::cellSize(cell_);
}

void K_Degit::setDrawnByParent(bool on)
{
    drawnByParent_ = on;
    // What lies beneath shows through: the parent draws the cell there.
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    showChange();
}

void K_Degit::paintEvent(QPaintEvent *)
{
    if (drawnByParent_)
        return;
    if (everDrawn_ && !qFuzzyCompare(picture_.devicePixelRatio(), devicePixelRatioF()))
        picture_ = DegitRenderer::render(drawn_, devicePixelRatioF());
    QPainter p(this);
    p.fillRect(rect(), toQColor(cell_.BackColor()));
    p.drawImage(QPointF(0, 0), picture_);
}

void K_Degit::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT DblClick();
}

void K_Degit::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void K_Degit::redraw()
{
    drawn_ = cell_;
    everDrawn_ = true;
    picture_ = DegitRenderer::render(cell_, devicePixelRatioF());
    showChange();
}

void K_Degit::showChange()
{
    // Drawn by the parent, the parent repaints where the cell shows, which
    // at a scaled size is not where this widget lies.
    if (!drawnByParent_)
        update();
    Q_EMIT changed();
}

void K_Degit::applySize()
{
    setFixedSize(DegitRenderer::cellSize(cell_));
}

} // namespace mirtos

#include "moc_K_Degit.cpp"

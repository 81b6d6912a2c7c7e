#pragma once
// The seven-segment digit cell on screen. The rules live in DegitCell; this
// widget applies the redraw and resize rules of each property, keeps the
// last picture and paints it.

#include "board/DegitCell.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace mirtos {

class K_Degit : public QWidget {
    Q_OBJECT
public:
    explicit K_Degit(QWidget *parent = nullptr);

    const DegitCell &cell() const { return cell_; }

    OleColor BaseForeColor() const { return cell_.BaseForeColor(); }
    OleColor DegitForeColor() const { return cell_.DegitForeColor(); }
    OleColor BackColor() const { return cell_.BackColor(); }
    std::int16_t FillZero() const { return cell_.FillZero(); }
    std::int16_t ZeroMode() const { return cell_.ZeroMode(); }
    std::int16_t Shift() const { return cell_.Shift(); }
    std::int16_t Keta() const { return cell_.Keta(); }
    std::int16_t DegitSize() const { return cell_.DegitSize(); }
    std::int16_t DegitStyle() const { return cell_.DegitStyle(); }
    const DegitValue &Value() const { return cell_.Value(); }
    bool UserSet() const { return cell_.UserSet(); }

    // These redraw.
    void setValue(const DegitValue &v);
    void setBaseForeColor(OleColor c);
    void setDegitForeColor(OleColor c);
    void setBackColor(OleColor c);
    void setDegitStyle(std::int16_t v);
    // These resize and redraw.
    void setKeta(std::int16_t v);
    void setDegitSize(std::int16_t v);
    // These change the rules only; the picture stays until the next redraw.
    void setFillZero(std::int16_t v) { cell_.setFillZero(v); }
    void setZeroMode(std::int16_t v) { cell_.setZeroMode(v); }
    void setShift(std::int16_t v) { cell_.setShift(v); }
    void setUserSet(bool v) { cell_.setUserSet(v); }

    // Takes over saved properties as they stand, without limits, resizing or
    // redrawing (as when a cell is created from its stored layout).
    void takeOver(const DegitCell &saved);

    // true: lamp test, every segment lit; false: nothing lit.
    void ResetDegit(bool nMode);

    // Opens the per-cell settings dialog without waiting. The rules it gives
    // back are stored as they stand, the cell redraws, and `done` gets the
    // dialog's result (1: confirmed).
    void ShowSetDlg(std::function<void(int)> done = {});

    // The picture as last drawn.
    const QImage &picture() const { return picture_; }
    // What the picture shows: the cell as last drawn, or, before the first
    // drawing, the cell whose background alone shows.
    const DegitCell &shownCell() const { return everDrawn_ ? drawn_ : cell_; }
    bool everDrawn() const { return everDrawn_; }

    QSize sizeHint() const override;

    // A cell drawn by its parent keeps its state and takes input but paints
    // nothing; `changed` tells the parent when its picture is to be drawn anew.
    void setDrawnByParent(bool on);
    bool drawnByParent() const { return drawnByParent_; }

Q_SIGNALS:
    void DblClick();
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // A press on a cell is the cell's: it never drags the board.
    void mousePressEvent(QMouseEvent *event) override;

private:
    void redraw();
    void applySize();
    void showChange();

    DegitCell cell_;
    DegitCell drawn_; // the state of the last drawing, kept for a change of screen
    bool everDrawn_ = false;
    QImage picture_;
    bool drawnByParent_ = false;
};

} // namespace mirtos

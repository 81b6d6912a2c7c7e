/*
 * Adapters that let the core work the board and the control panel through the BoardSurface and
 * PanelSurface interfaces. Calls go straight to the window's widgets; the only state kept is a
 * reference to the window, which must outlive its adapter.
 */
#pragma once
// The windows as the core sees them.

#include "board/ui/Form1.h"
#include "core/Surfaces.h"
#include "core/ui/frmCtl.h"

#include <QFrame>
#include <QGroupBox>
#include <QPushButton>

namespace mirtos {

class BoardWindowSurface final : public BoardSurface {
public:
    explicit BoardWindowSurface(Form1 &board) : board_(board) {}
    void setCellValue(int n, const DegitValue &value) override { board_.Degit(n)->setValue(value); }
    void resetCell(int n, bool lampTest) override { board_.Degit(n)->ResetDegit(lampTest); }
    std::int16_t tsugiwaMode() const override { return board_.ChimeiCtl()->strip().properties().TsugiwaMode; }
    void setTsugiwaMode(std::int16_t mode) override { board_.ChimeiCtl()->strip().setTsugiwaMode(mode); }
    void setChimei(const QString &text) override { board_.ChimeiCtl()->SetChimei(text); }
    // Blanks both time cells too, so no old time stays on the board. startClockIfShown() does not
    // refill them itself; it only enables the timer.
    void stopClock() override
    {
        board_.clockTimer().setEnabled(false);
        board_.TimeDegit(0)->setValue(QString());
        board_.TimeDegit(1)->setValue(QString());
    }
    // Cell 0 answers for both time cells. When it is hidden the timer is left as it is, not
    // switched off.
    void startClockIfShown() override
    {
        if (board_.TimeDegit(0)->isVisible())
            board_.clockTimer().setEnabled(true);
    }

private:
    Form1 &board_;
};

class PanelWindowSurface final : public PanelSurface {
public:
    explicit PanelWindowSurface(frmCtl &panel) : panel_(panel) {}
    void setStepButtonsEnabled(bool on) override
    {
        panel_.cmdBack()->setEnabled(on);
        panel_.cmdNext()->setEnabled(on);
    }
    void setBlankSwitchEnabled(bool on) override { panel_.cmdBlank()->setEnabled(on); }
    void setEntryEnabled(bool on) override
    {
        panel_.entryFrame(0)->setEnabled(on);
        panel_.entryFrame(1)->setEnabled(on);
    }
    void setTapeGroupEnabled(bool on) override { panel_.grpK_Tape()->setEnabled(on); }
    void setScrollBoxEnabled(bool on) override { panel_.scrollBox()->setEnabled(on); }
    // Gives the preview's image by reference, so drawing into it must be followed by
    // refreshPreview() to be repainted.
    QImage &previewImage() override { return panel_.picPreview()->image(); }
    void refreshPreview() override { panel_.picPreview()->update(); }

private:
    frmCtl &panel_;
};

} // namespace mirtos

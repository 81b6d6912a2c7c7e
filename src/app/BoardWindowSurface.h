#pragma once
// The board window as the core writes to it.

#include "board/HexFont.h"
#include "board/ui/Form1.h"
#include "core/BoardSurface.h"

namespace mirtos {

class BoardWindowSurface final : public BoardSurface {
public:
    // The bitmap font of the other languages is read meanwhile, off the
    // interface thread.
    explicit BoardWindowSurface(Form1 &board) : board_(board) { HexFont::preloadInstalled(); }
    void setCellValue(int n, const DegitValue &value) override { board_.Degit(n)->setValue(value); }
    void resetCell(int n, bool lampTest) override { board_.Degit(n)->ResetDegit(lampTest); }
    std::int16_t tsugiwaMode() const override { return board_.ChimeiCtl()->strip().properties().TsugiwaMode; }
    void setTsugiwaMode(std::int16_t mode) override { board_.ChimeiCtl()->strip().setTsugiwaMode(mode); }
    void setChimei(const QString &text) override { board_.ChimeiCtl()->SetChimei(text); }
    void setStripLanguage(Language language) override { board_.ChimeiCtl()->strip().setLanguage(language); }
    Clock::Duration stripScrollTime() const override { return board_.ChimeiCtl()->strip().passTime(); }
    void stopClock() override
    {
        board_.clockTimer().setEnabled(false);
        board_.TimeDegit(0)->setValue(QString());
        board_.TimeDegit(1)->setValue(QString());
    }
    void startClockIfShown() override
    {
        if (board_.TimeDegit(0)->isVisible())
            board_.clockTimer().setEnabled(true);
    }

private:
    Form1 &board_;
};

} // namespace mirtos

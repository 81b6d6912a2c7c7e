#pragma once
// What the fare operation core writes to: the board's cells and strip, and
// the control panel's switches. The windows implement these; tests record.

#include "board/DegitCell.h"

#include <QImage>
#include <QString>

#include <cstdint>

namespace mirtos {

class BoardSurface {
public:
    virtual ~BoardSurface() = default;
    // Fare cell n, 1 to 40.
    virtual void setCellValue(int n, const DegitValue &value) = 0;
    virtual void resetCell(int n, bool lampTest) = 0;
    // The strip.
    virtual std::int16_t tsugiwaMode() const = 0;
    virtual void setTsugiwaMode(std::int16_t mode) = 0;
    virtual void setChimei(const QString &text) = 0;
    // The clock: stopped with both cells emptied, or started when its
    // hours cell is visible.
    virtual void stopClock() = 0;
    virtual void startClockIfShown() = 0;
};

class PanelSurface {
public:
    virtual ~PanelSurface() = default;
    virtual void setStepButtonsEnabled(bool on) = 0;
    virtual void setBlankSwitchEnabled(bool on) = 0;
    virtual void setEntryEnabled(bool on) = 0;
    virtual void setTapeGroupEnabled(bool on) = 0;
    virtual void setScrollBoxEnabled(bool on) = 0;
    // The ticket preview's persistent picture.
    virtual QImage &previewImage() = 0;
    virtual void refreshPreview() = 0;
};

} // namespace mirtos

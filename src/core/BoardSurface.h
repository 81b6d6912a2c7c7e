#pragma once
// What the fare operation core writes to on the board: its cells, its strip
// and its clock. The board window implements it; tests record.

#include "base/Clock.h"
#include "base/Language.h"
#include "board/DegitCell.h"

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
    // The language the strip's next text is in: its prefix (「次は」,
    // "Next", 「下一站」, 「다음은」 and their 終点 forms) and its glyphs.
    virtual void setStripLanguage(Language language) = 0;
    // How long the strip's present text takes to scroll through once; zero
    // when it fits or the surface cannot tell.
    virtual Clock::Duration stripScrollTime() const { return Clock::Duration::zero(); }
    // The clock: stopped with both cells emptied, or started when its
    // hours cell is visible.
    virtual void stopClock() = 0;
    virtual void startClockIfShown() = 0;
};

} // namespace mirtos

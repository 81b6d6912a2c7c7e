#pragma once
// The rules of one seven-segment digit cell, without any window: its
// properties with their limits, and the text it shows.
//
// The value is stored exactly as the owner gives it. The zero rule, zero
// filling and shift apply only to a copy while drawing, so reading Value()
// back returns what was written.

#include "base/OleColor.h"
#include "board/DegitValue.h"

#include <QString>

#include <cstdint>

namespace mirtos {

struct DegitSizeStep {
    int positionWidth;
    int height;
    int pointSize;
};

// The position width, height and face size of a size step; any value other
// than 1 to 3 is step 0.
DegitSizeStep degitSizeStep(int degitSize);

// The digit face named by a style: 1 -> "K_DegitB", 2 -> "K_DegitC", any
// other value -> "K_DegitA".
QString degitFaceName(int degitStyle);

class DegitCell {
public:
    // Defaults of a newly placed cell.
    static constexpr OleColor kDefaultBaseForeColor = RGB(150, 150, 150);
    static constexpr OleColor kDefaultDegitForeColor = RGB(248, 210, 114);
    static constexpr OleColor kDefaultBackColor = RGB(128, 128, 128);

    OleColor BaseForeColor() const { return baseForeColor_; }
    OleColor DegitForeColor() const { return degitForeColor_; }
    OleColor BackColor() const { return backColor_; }
    std::int16_t FillZero() const { return fillZero_; }
    std::int16_t ZeroMode() const { return zeroMode_; }
    std::int16_t Shift() const { return shift_; }
    std::int16_t Keta() const { return keta_; }
    std::int16_t DegitSize() const { return degitSize_; }
    std::int16_t DegitStyle() const { return degitStyle_; }
    const DegitValue &Value() const { return value_; }
    bool UserSet() const { return userSet_; }

    // The setters apply the property limits. Whether a write redraws or
    // resizes is the owner's business (see K_Degit).
    void setBaseForeColor(OleColor c) { baseForeColor_ = c; }
    void setDegitForeColor(OleColor c) { degitForeColor_ = c; }
    void setBackColor(OleColor c) { backColor_ = c; }
    void setDegitStyle(std::int16_t v) { degitStyle_ = v; }
    void setValue(const DegitValue &v) { value_ = v; }
    void setUserSet(bool v) { userSet_ = v; }
    // 0 or less, or more than 15, becomes 4. FillZero and Shift are not re-limited.
    void setKeta(std::int16_t v) { keta_ = (v <= 0 || v > 15) ? std::int16_t{4} : v; }
    // Anything but 1, 2 or 3 becomes 0.
    void setDegitSize(std::int16_t v) { degitSize_ = (v >= 1 && v <= 3) ? v : std::int16_t{0}; }
    // Lowered to Keta when larger; a negative value is kept (it fills nothing).
    void setFillZero(std::int16_t v) { fillZero_ = v > keta_ ? keta_ : v; }
    // Less than 4 is kept (a negative mode applies no rule), else 0.
    void setZeroMode(std::int16_t v) { zeroMode_ = v < 4 ? v : std::int16_t{0}; }
    // Lowered to Keta - 1 when larger, then raised to 0 when negative.
    void setShift(std::int16_t v)
    {
        v = v > keta_ - 1 ? static_cast<std::int16_t>(keta_ - 1) : v;
        shift_ = v < 0 ? std::int16_t{0} : v;
    }

    // What the per-cell settings dialog returns is stored as it stands.
    void storeDialogRules(std::int16_t zeroMode, std::int16_t shift, std::int16_t fillZero)
    {
        zeroMode_ = zeroMode;
        shift_ = shift;
        fillZero_ = fillZero;
    }

    // The text drawn in the lit colour, right-aligned over the unlit eights.
    QString shownText() const;

    // The lamp test (true: every segment lit) or a blank cell (false), drawn
    // with no zero rule, filling or shift. Calls `redraw` once with the rules
    // cleared; the rules are back afterwards.
    template <typename Redraw> void ResetDegit(bool nMode, Redraw &&redraw)
    {
        const auto shift = shift_, zeroMode = zeroMode_, fillZero = fillZero_;
        setShift(0);
        setZeroMode(0);
        setFillZero(0);
        setValue(nMode ? DegitValue(QString(keta_, u'8')) : DegitValue(QString()));
        redraw();
        setShift(shift);
        setZeroMode(zeroMode);
        setFillZero(fillZero);
    }

    friend bool operator==(const DegitCell &, const DegitCell &) = default;

private:
    OleColor baseForeColor_ = kDefaultBaseForeColor;
    OleColor degitForeColor_ = kDefaultDegitForeColor;
    OleColor backColor_ = kDefaultBackColor;
    std::int16_t fillZero_ = 0;
    std::int16_t zeroMode_ = 0;
    std::int16_t shift_ = 0;
    std::int16_t keta_ = 4;
    std::int16_t degitSize_ = 0;
    std::int16_t degitStyle_ = 0;
    DegitValue value_;
    bool userSet_ = true;
};

} // namespace mirtos

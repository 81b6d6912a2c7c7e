#pragma once
// Colours are kept as 24-bit RGB in 32 bits, 0x00BBGGRR (red in the low byte),
// the form the settings file and the control properties use.

#include <QColor>
#include <cstdint>

namespace mirtos {

using OleColor = std::uint32_t;

constexpr OleColor RGB(int r, int g, int b)
{
    return static_cast<OleColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

inline QColor toQColor(OleColor c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

inline OleColor fromQColor(const QColor &c)
{
    return RGB(c.red(), c.green(), c.blue());
}

} // namespace mirtos

#include "settings/ColourSets.h"

namespace mirtos {

namespace {

// The design's colours: the cells, strip and prefix as the options start; the
// captions as the design's start writes them, which gives ON2 the colour of
// ON1. Grey cells with cream digits and a grey strip: neither LED nor LCD.
BoardColours defaultColours()
{
    const Options start;
    BoardColours c = boardColoursOf(start);
    c.captions = {RGB(0, 128, 0), RGB(0, 192, 0), RGB(0, 192, 0)};
    return c;
}

// Segments glow on a black face, the unlit ones barely seen; the captions sit
// on the picture's dark caption fields, dimmer while the backlight is off.
BoardColours orangeLed()
{
    BoardColours c;
    c.cellBack = RGB(10, 10, 10);
    c.cellUnlit = RGB(40, 25, 0);
    c.cellLit = RGB(255, 140, 0);
    c.stripBack = RGB(10, 10, 10);
    c.stripDot = RGB(255, 140, 0);
    c.prefix = RGB(255, 180, 60);
    c.captions = {RGB(175, 96, 0), RGB(255, 140, 0), RGB(255, 180, 60)};
    return c;
}

BoardColours redLed()
{
    BoardColours c;
    c.cellBack = RGB(10, 10, 10);
    c.cellUnlit = RGB(45, 8, 5);
    c.cellLit = RGB(255, 40, 20);
    c.stripBack = RGB(10, 10, 10);
    c.stripDot = RGB(255, 40, 20);
    c.prefix = RGB(255, 110, 80);
    c.captions = {RGB(220, 55, 35), RGB(255, 75, 55), RGB(255, 130, 110)};
    return c;
}

// A green-grey glass with dark segments, the unlit ones a shade off the glass;
// the captions stay light so they read on the dark caption fields.
BoardColours greenLcd()
{
    BoardColours c;
    c.cellBack = RGB(156, 170, 132);
    c.cellUnlit = RGB(142, 156, 120);
    c.cellLit = RGB(28, 40, 26);
    c.stripBack = RGB(156, 170, 132);
    c.stripDot = RGB(28, 40, 26);
    c.prefix = RGB(50, 72, 44);
    c.captions = {RGB(110, 128, 96), RGB(176, 196, 150), RGB(206, 224, 180)};
    return c;
}

} // namespace

const std::array<ColourSet, 4> &colourSets()
{
    static const std::array<ColourSet, 4> sets = {{
        {QStringLiteral("既定"), defaultColours()},
        {QStringLiteral("LED (橙)"), orangeLed()},
        {QStringLiteral("LED (赤)"), redLed()},
        {QStringLiteral("液晶 (緑)"), greenLcd()},
    }};
    return sets;
}

const ColourSet &firstStartColourSet()
{
    return colourSets()[1];
}

BoardColours boardColoursOf(const Options &o)
{
    return {o.DegitBackColor,  o.DegitBaseColor, o.DegitLitColor, o.ChimeiBackColor,
            o.ChimeiForeColor, o.TsugiwaColor,   o.SeiriNumColor};
}

void setBoardColours(Options &o, const BoardColours &c)
{
    o.DegitBackColor = c.cellBack;
    o.DegitBaseColor = c.cellUnlit;
    o.DegitLitColor = c.cellLit;
    o.ChimeiBackColor = c.stripBack;
    o.ChimeiForeColor = c.stripDot;
    o.TsugiwaColor = c.prefix;
    o.SeiriNumColor = c.captions;
}

std::optional<std::size_t> colourSetOf(const Options &o)
{
    const BoardColours held = boardColoursOf(o);
    const auto &sets = colourSets();
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (sets[i].colours == held)
            return i;
    return std::nullopt;
}

void setFirstStartLook(Options &options)
{
    options.AutoSeiriNum = 1;
    options.SeiriNumColor = {RGB(0, 128, 0), RGB(0, 192, 0), RGB(0, 192, 0)};
    setBoardColours(options, firstStartColourSet().colours);
}

} // namespace mirtos

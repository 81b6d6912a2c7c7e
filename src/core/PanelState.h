#pragma once
// The control panel's state as the rest of the program reads it.

#include <cstdint>

namespace mirtos {

struct PanelState {
    std::int16_t Backlight = 0;   // 0 OFF, 1 ON1, 2 ON2
    std::int16_t ScrollSpeed = 1; // 1 to 2000
    std::int16_t ScrollWait = 0;  // 0 to 3000 ms
    std::int16_t LateNight = 0;
    // The entry frame last sent behind: at the first start the keypad (1),
    // so the digit lists are in front; the settings file keeps it.
    std::int16_t EntryMode = 1;
    std::int16_t PreviewOpen = 0;
    std::int16_t CorpIndex = -1; // -1: no company chosen
    std::int16_t Blank = 0;
    std::int32_t Left = 0; // outer top-left corner, in twips
    std::int32_t Top = 0;

    friend bool operator==(const PanelState &, const PanelState &) = default;
};

} // namespace mirtos

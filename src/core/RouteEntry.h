#pragma once
// The keypad's rules: which field the digit keys write to, and how long
// each field may grow.

#include "settings/Options.h"
#include "sound/SoundPlayer.h"

#include <QString>

namespace mirtos {

class RouteEntry {
public:
    enum class Target { Route, Section };
    static constexpr int kRouteDigits = 5;
    static constexpr int kSectionDigits = 3;
    static constexpr int kKeyRoute = 10;   // "系統"
    static constexpr int kKeySection = 11; // "区間"

    RouteEntry(const Options &options, SoundPlayer &player) : options_(options), player_(player) {}

    Target KeypadTarget = Target::Section;
    QString RouteField;
    QString SectionField;

    // Key k: 0 to 9 digits, 10 "系統", 11 "区間". Every key plays the reset
    // sound, a key ignored on a full field too.
    void pressKey(int k);

    // The clicks in the digit lists: only their sounds.
    void routeListClicked();
    void sectionListClicked();

private:
    const Options &options_;
    SoundPlayer &player_;
};

// The section as the route set reads it: a decimal number (empty: 0), then
// 0 becomes 1 and anything from 301 on becomes 300.
std::int16_t clampSection(const QString &sectionText);

} // namespace mirtos

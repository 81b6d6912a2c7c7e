#pragma once
// Stored option values back into Options, field by field in a fixed order.
// A value the dialog would refuse is skipped: that field keeps its value and
// every other field takes its stored one, so one bad value costs one setting.

#include "settings/Options.h"
#include "settings/SettingsFile.h"

#include <QString>

#include <functional>
#include <vector>

namespace mirtos {

struct Refusal {
    QString field; // the setting that kept its value
    QString reason;
};

struct RestoreResult {
    std::vector<Refusal> refused; // in restore order
    bool complete() const { return refused.empty(); }
};

// `backlight` runs at its place in the order (after the panel pictures).
RestoreResult SetOptionInfo(const SettingsRecord &stored, Options &options, const std::function<void()> &backlight);

} // namespace mirtos

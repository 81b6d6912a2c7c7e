#pragma once
// Stored option values back into Options, field by field in a fixed order.
// A value the dialog would refuse stops the restore at that field: the
// fields before it take their stored values, the later ones keep theirs.

#include "settings/Options.h"
#include "settings/SettingsFile.h"

#include <QString>

#include <functional>

namespace mirtos {

struct RestoreResult {
    bool complete = true;
    QString refusedField; // the field that stopped the restore
    QString reason;
};

// `backlight` runs at its place in the order (after the panel pictures),
// when the restore gets that far.
RestoreResult SetOptionInfo(const SettingsRecord &stored, Options &options, const std::function<void()> &backlight);

} // namespace mirtos

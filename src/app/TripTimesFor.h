#pragma once
// The timetable of the route set, for the drive.

#include "farefile/TripTimes.h"

#include <QString>

#include <optional>

namespace mirtos {

// The trip times beside the fare file of route `key` in `fareDir`
// (<key>times.csv, the name matched without regard to case), checked
// against the route's `fareRows`; none when the route has none, or when
// they do not fit (a warning says why).
std::optional<TripTimes> loadTripTimesFor(const QString &fareDir, const QString &key, int fareRows);

} // namespace mirtos

#pragma once
// The timetable of the route set, for the drive.

#include "farefile/TripTimes.h"

#include <QString>

#include <optional>

namespace mirtos {

// The trip times beside the fare file of route `key` in `fareDir`
// (<key>times.csv); none when the route has none.
std::optional<TripTimes> loadTripTimesFor(const QString &fareDir, const QString &key);

} // namespace mirtos

#pragma once
// What the announcements take from the route: the fares they speak, as
// the board shows them, and the stop an English line names.

#include "core/FareTable.h"
#include "farefile/FareKind.h"
#include "sound/Announcements.h"

#include <functional>
#include <optional>

namespace mirtos {

// The fare in `table` for `ticket` (a fare cell, 1 to 40) in the row
// `rowsAhead` rows past the route's current one, as the board shows it: kept
// inside the route's rows as a step at either end is, only from the start
// section on, doubled at late night. Nothing without a table or a route,
// or for a cell holding 0 or less (dark, or the "0" mark).
std::optional<int> fareShownOnBoard(const FareTable *table, const RouteState &route, bool lateNight, int ticket,
                                    int rowsAhead);

// The stop `rowsAhead` rows past the route's current one, by its name from
// `nameOf` (0-based row), and whether it ends the route; nothing outside
// the route.
EnglishStop englishStopAhead(const RouteState &route, const std::function<QString(int row)> &nameOf, int rowsAhead);

} // namespace mirtos

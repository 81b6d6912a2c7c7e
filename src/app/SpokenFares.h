#pragma once
// The fares the announcements speak, taken from the route as the board
// shows them.

#include "core/FareTable.h"
#include "farefile/FareKind.h"

#include <optional>

namespace mirtos {

// The loaded table of `kind`'s fares; nullptr when the route has none.
const FareTable *fareTableOf(const RouteState &route, FareKind kind);

// The fare in `table` for `ticket` (a fare cell, 1 to 40) in the row
// `rowsAhead` rows past the route's current one, as the board shows it: kept
// inside the route's rows as a step at either end is, only from the start
// section on, doubled at late night. Nothing without a table or a route,
// or for a cell holding 0 or less (dark, or the "0" mark).
std::optional<int> fareShownOnBoard(const FareTable *table, const RouteState &route, bool lateNight, int ticket,
                                    int rowsAhead);

} // namespace mirtos

#include "app/SpokenFares.h"

#include <algorithm>

namespace mirtos {

const FareTable *fareTableOf(const RouteState &route, FareKind kind)
{
    // A kind the route has no file for has no table: its fare is left out.
    return route.table(kind);
}

std::optional<int> fareShownOnBoard(const FareTable *table, const RouteState &route, bool lateNight, int ticket,
                                    int rowsAhead)
{
    if (!table || route.RowCount <= 0 || ticket < route.StartSection || ticket > kFareCells)
        return std::nullopt;
    const int row = std::clamp(route.CurRow + rowsAhead, 0, route.RowCount - 1) + 1;
    if (!FareTable::contains(row))
        return std::nullopt;
    const int fare = table->row(row).col(ticket);
    if (fare <= 0)
        return std::nullopt;
    return lateNight ? fare * 2 : fare;
}

} // namespace mirtos

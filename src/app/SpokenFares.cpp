#include "app/SpokenFares.h"

#include <algorithm>

namespace mirtos {

const FareTable *fareTableOf(const RouteState &route, FareKind kind)
{
    // The one place the announcements find a kind's table: the route state
    // holds the adult table; a kind whose table it does not hold has none.
    if (kind == FareKind::Adult)
        return &route.Table;
    return nullptr;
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

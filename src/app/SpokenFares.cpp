#include "app/SpokenFares.h"

#include <algorithm>

namespace mirtos {

EnglishStop englishStopAhead(const RouteState &route, const std::function<QString(int row)> &nameOf, int rowsAhead)
{
    const int row = route.CurRow + rowsAhead;
    if (row < 0 || row >= route.RowCount || !nameOf)
        return {};
    return {nameOf(row), row == route.RowCount - 1};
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

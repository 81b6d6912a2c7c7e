#include "app/TripTimesFor.h"

namespace mirtos {

// The times file's reader joins here; until then no route has a timetable.
std::optional<TripTimes> loadTripTimesFor(const QString &, const QString &)
{
    return std::nullopt;
}

} // namespace mirtos

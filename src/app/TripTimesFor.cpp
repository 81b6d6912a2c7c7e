/*
 * Finds a route's timetable, reads it and checks it against the fare rows. A missing file gives
 * none silently; one with an error gives none after a warning.
 */
#include "app/TripTimesFor.h"

#include "base/MessageService.h"
#include "base/Paths.h"

namespace mirtos {

std::optional<TripTimes> loadTripTimesFor(const QString &fareDir, const QString &key, int fareRows)
{
    const FoundFile found = findFileNoCase(fareDir, tripTimesFileName(key));
    if (found.path.isEmpty())
        return std::nullopt;
    TripTimesResult read = readTripTimes(found.path);
    QString why = read.error;
    // Checked only when reading gave no error, so a read error is kept as the reason.
    if (why.isEmpty() && read.times)
        why = checkTripTimes(*read.times, fareRows);
    if (!why.isEmpty()) {
        // The route is still usable: the drive steps at its fixed interval.
        showMessage(QStringLiteral("時刻表 %1 は使えないため、運行は一定の間隔で進みます。\n%2").arg(found.path, why),
                    MessageKind::Warning);
        return std::nullopt;
    }
    return std::move(read.times);
}

} // namespace mirtos

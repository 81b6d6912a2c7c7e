// Any bytes as a times file: parsing must never read past the data, a file
// it reads holds only rows and times within bounds, and written back it
// reads the same.
#include "farefile/TripTimes.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool sameRows(const mirtos::TripTimes &a, const mirtos::TripTimes &b)
{
    if (a.rows.size() != b.rows.size())
        return false;
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        const auto &x = a.rows[i], &y = b.rows[i];
        if (x.row != y.row || x.arrival != y.arrival || x.departure != y.departure || x.stop != y.stop)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const mirtos::TripTimesResult parsed = mirtos::parseTripTimes(bytes);
    if (!parsed.times) {
        if (parsed.error.isEmpty())
            std::abort(); // every refusal says why
        return 0;
    }
    const mirtos::TripTimes &times = *parsed.times;
    if (times.rows.empty() || times.rows.size() > static_cast<std::size_t>(mirtos::kMaxTripTimesRows))
        std::abort();
    for (const auto &r : times.rows)
        if (r.row < 1 || r.row > mirtos::kMaxTripTimesRows || r.arrival < 0 || r.arrival > mirtos::kMaxTripSeconds ||
            r.departure < 0 || r.departure > mirtos::kMaxTripSeconds)
            std::abort();
    (void)mirtos::checkTripTimes(times, static_cast<int>(times.rows.size()));
    const mirtos::TripTimesResult again = mirtos::parseTripTimes(mirtos::serializeTripTimes(times));
    if (!again.times || !sameRows(*again.times, times) || again.times->firstDeparture != times.firstDeparture ||
        (times.firstDeparture && again.times->trip != times.trip))
        std::abort();
    return 0;
}

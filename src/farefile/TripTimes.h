#pragma once
// The times file <route key>times.csv beside a fare file: when the bus is at
// each of its rows on one trip. UTF-8 text, one table that CSV tools read
// whole:
//
//   row,arrival,departure,stop,trip,first_departure
//   1,0,0,川崎駅西口,21000-0-001,6:27:00
//   2,120,120,南幸町二丁目,21000-0-001,6:27:00
//
// Each line is a row of the fare file (1-based), its arrival and departure
// in whole seconds from the trip's first departure, and the stop name; the
// trip's id and its first departure as a time of day H:MM:SS (hours may
// pass 24, as in GTFS) are the same on every line. The last two columns may
// be left out; files written before them give the trip in a comment line
// before the header, still read:
//
//   # trip <trip_id>, first departure HH:MM:SS
//   row,arrival,departure,stop
//
// Comment lines start with '#' and come before the header only.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace mirtos {

inline constexpr qsizetype kMaxTripTimesBytes = 4 * 1024 * 1024;
inline constexpr int kMaxTripTimesRows = 32767; // as many as a fare file can count
inline constexpr int kMaxTripSeconds = 359999;  // 99:59:59, the longest GTFS time

struct TripTimes {
    struct Row {
        int row = 0;
        int arrival = 0;
        int departure = 0;
        QString stop;
        int line = 0; // the line of the file it was read from; 0 when not read
    };
    std::vector<Row> rows;             // in row order
    std::optional<int> firstDeparture; // seconds since midnight of the trip's first departure, when known
    QString trip;                      // the trip's id, when the file gives it
};

struct TripTimesResult {
    std::optional<TripTimes> times;
    QString error; // Japanese, with the line number
};

// Any bytes: a file that is not a times file is refused with the reason and
// its line. Never reads past the data; at most kMaxTripTimesBytes.
TripTimesResult parseTripTimes(QByteArrayView data);

// Reads at most one byte past kMaxTripTimesBytes, so a huge file or one that
// grows while it is read is refused, not held.
TripTimesResult readTripTimes(const QString &path);

// Checks times against a fare file's row count: count equal, rows 1..n in
// order, arrival <= departure, times never decreasing. Empty: fine; else the
// first reason found (Japanese).
QString checkTripTimes(const TripTimes &times, int fareRows);

// The file as parseTripTimes reads it back: the header, one line per row,
// with the trip's columns when the first departure is known.
QByteArray serializeTripTimes(const TripTimes &times);

// The file name beside a fare file for a route key: key + "times.csv".
QString tripTimesFileName(const QString &key);

// Seconds as H:MM:SS (hours not wrapped at 24).
QString tripClockText(int seconds);

} // namespace mirtos

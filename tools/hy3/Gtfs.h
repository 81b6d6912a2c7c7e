#pragma once
// GTFS-JP feeds (標準的なバス情報フォーマット) as board data: the routes and
// trip patterns of a feed, and one pattern written as a fare file, an
// announcement file and a reading dictionary, with a report of everything the
// data left open.

#include <QByteArray>
#include <QString>

namespace mirtos::hy3 {

enum GtfsExit {
    kGtfsClean = 0,      // written, nothing to warn about
    kGtfsWarnings = 1,   // written, and the report has warnings
    kGtfsNotWritten = 2, // nothing written: the command line, the feed or the folder is wrong
};

struct GtfsImportOptions {
    QString feed; // a folder or a .zip
    QString routeId;
    QString patternId; // as gtfs-list shows it; empty: the route's only pattern
    QString tripId;    // instead of patternId: the pattern this trip runs
    int key = -1;      // the route key; -1: the route's short name when it is a number, else 1
    int maxTickets = 40;
    bool merge = false; // join ticket numbers beyond maxTickets instead of ending the file early
    QString outDir;
};

// Prints the routes of `feed` with their trip patterns to `out`. Returns
// kGtfsClean, or kGtfsNotWritten with the reason in `err`.
int gtfsList(const QString &feed, QByteArray &out, QByteArray &err);

// Writes <key>.hy3, <key>tp.csv, readings.txt and report.txt to the output
// folder; the report goes to `out` as well.
int gtfsImport(const GtfsImportOptions &options, QByteArray &out, QByteArray &err);

} // namespace mirtos::hy3

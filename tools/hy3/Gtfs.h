#pragma once
// GTFS-JP feeds (標準的なバス情報フォーマット) as board data: the routes and
// trip patterns of a feed, and one pattern written as a fare file, an
// announcement file and a reading dictionary, with a report of everything the
// data left open.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace mirtos::hy3 {

enum GtfsExit {
    kGtfsClean = 0,         // written, nothing to warn about
    kGtfsWarnings = 1,      // written, and the report has warnings
    kGtfsNotWritten = 2,    // nothing written: the command line, the feed or the folder is wrong
    kGtfsPartlyWritten = 3, // a file could not be replaced after others were
};

// The most the reader takes from a feed, so that a hostile one (a zip bomb,
// a huge or endless file) is refused instead of filling the memory. Files are
// read as streams and only what the command needs is kept, so memory follows
// `keptBytes`, not the size of the files; the file caps bound the time spent.
// The largest real feed at hand holds 4 MB in all (1.8 MB of fare rules, 1 MB
// of stop times) and keeps under 30 MB.
struct GtfsLimits {
    qint64 fileBytes = qint64{512} << 20; // one file, as inflated
    qint64 feedBytes = qint64{1} << 30;   // all the files read, as inflated
    qint64 keptBytes = qint64{256} << 20; // held from them, counted generously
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
    GtfsLimits limits;
};

// Prints the routes of `feed` with their trip patterns to `out`. Returns
// kGtfsClean, or kGtfsNotWritten with the reason in `err`.
// Doubtful stop times are listed in `err` as warnings.
int gtfsList(const QString &feed, QByteArray &out, QByteArray &err, const GtfsLimits &limits = {});

// The same for a .zip held in memory: the reader's whole path short of the
// file system, as a fuzzer drives it.
int gtfsListZip(QByteArrayView zip, QByteArray &out, QByteArray &err, const GtfsLimits &limits = {});
// One CSV file of a feed, read as the importer reads it: the number of
// records under its header, or -1 with the reason in `err`.
qsizetype gtfsTableRecords(const QString &name, QByteArrayView data, QByteArray &err);

// Writes <key>.hy3, <key>tp.csv, readings.txt and report.txt to the output
// folder; the report goes to `out` as well.
int gtfsImport(const GtfsImportOptions &options, QByteArray &out, QByteArray &err);

} // namespace mirtos::hy3

#pragma once
// GTFS-JP feeds (標準的なバス情報フォーマット) as board data: the routes and
// trip patterns of a feed, and one pattern written as a fare file, an
// announcement file, a reading dictionary and the stops' names in other
// languages, with a report of everything the data left open.

#include "base/Language.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace mirtos::hy3 {

enum GtfsExit {
    kGtfsClean = 0,          // written, nothing to warn about
    kGtfsWarnings = 1,       // written, and the report has warnings
    kGtfsNotWritten = 2,     // nothing written: the command line, the feed or the folder is wrong
    kGtfsPartlyWritten = 3,  // a file could not be replaced after others were
    kGtfsWouldOverwrite = 4, // nothing written: the folder holds another route's files (--force, --key)
};

// The most the reader takes from a feed, so that a hostile one (a zip bomb,
// a huge or endless file) is refused at once instead of filling the memory
// or running on. Files are read once as streams and only what the command
// needs is kept, so memory follows `keptBytes`, counted as it is held, not
// the size of the files. The caps lie well above real feeds, whose largest
// file (stop_times.txt) runs to hundreds of MB. Real tables deflate 5 to 20
// times; deflate itself reaches about 1000: an entry inflating past
// `inflateRatio` times its compressed size is a bomb.
struct GtfsLimits {
    qint64 fileBytes = qint64{4} << 30;       // one file, as inflated
    qint64 feedBytes = qint64{8} << 30;       // all the files read, as inflated
    qint64 keptBytes = qint64{512} << 20;     // held from them
    qint64 inflateRatio = 200;                // a zip entry's inflated size to its compressed size
    qint64 ratioFreeBytes = qint64{64} << 20; // inflated below this, any ratio passes
};

// How gtfs-import makes a kind of fare the feed does not give from another
// kind: the child kinds from the adult ones, the IC kinds from the cash ones.
struct GtfsFareRule {
    enum Kind {
        None,
        HalfUp10, // half the fare, rounded up to 10 yen
        Minus,    // `yen` less, not below 0 (0: the same fare)
    };
    Kind kind = None;
    int yen = 0;
};
// "half-up-10"; nothing for any other text.
std::optional<GtfsFareRule> gtfsChildRule(const QString &text);
// "same" or "minus-N" (N 1 to 1000); nothing for any other text.
std::optional<GtfsFareRule> gtfsIcRule(const QString &text);
// The rule as the command line gives it, and what it does in the report's words.
QString gtfsFareRuleName(const GtfsFareRule &rule);

struct GtfsImportOptions {
    QString feed; // a folder or a .zip
    QString routeId;
    QString patternId; // as gtfs-list shows it; empty: the route's only pattern
    QString tripId;    // instead of patternId: the pattern this trip runs
    int key = -1;      // the route key; -1: the one gtfs-list shows for the route
    int maxTickets = 40;
    bool merge = false;        // join ticket numbers beyond maxTickets instead of ending the file early
    bool keepPlatform = false; // write each stop's own name, platform and all
    bool force = false;        // replace files of the key that another import (or none) wrote
    GtfsFareRule childRule;    // child fares where the feed has none
    GtfsFareRule icRule;       // IC fares where the feed has none
    QString outDir;
    GtfsLimits limits;
    bool all = false; // every pattern of every route, routeId and the choice of pattern unused
    // With `all`: called before each pattern is written, and at the end with `done` == `total`.
    std::function<void(int done, int total)> progress;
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

// Writes <key>.hy3, <key>tp.csv, <key>times.csv, readings.txt, report.txt
// and imports.txt to the output folder; the report goes to `out` as well.
// Beside <key>.hy3 go the companions of the other kinds of fare the feed
// gives or the options' rules make (<key>.child.hy3, <key>.ic.hy3,
// <key>.childIc.hy3), in the same rows and tickets; one the import does not
// write is removed.
// Refuses, with kGtfsWouldOverwrite, to replace a <key> file that imports.txt
// does not name as this route's, unless `force` is set.
// With `all`, every pattern of the feed read once, each under its key (as
// gtfs-list shows them), and routes.csv: key, route_id, pattern,
// route_short_name, route_long_name, first_stop, last_stop and stops
// (UTF-8, with a header); report.txt holds the report of each pattern.
int gtfsImport(const GtfsImportOptions &options, QByteArray &out, QByteArray &err);
// The same import of a .zip held in memory, with the report to `out` and
// nothing written or read beside the feed (the options' outDir and force are
// not used): the importer's whole path short of the file system.
int gtfsImportZip(QByteArrayView zip, const GtfsImportOptions &options, QByteArray &out, QByteArray &err);

// The name the board gets for a stop without a parent station: `name`
// without a trailing platform designation (「１番のりば」「２番乗り場」
// 「のりば3」「(A)」, half- or full-width), or `name` itself when it has
// none or would be left empty or unclear without it.
QString gtfsNameWithoutPlatform(const QString &name);

// One stop of stops.txt and the name gtfs-import writes for it.
struct GtfsStopName {
    QString id;
    QString name;      // as the feed gives it (translations.txt's ja applied)
    QString boardName; // the parent station's name, or the name without its platform
    // The board name in each language, as names.csv gets it (by languageIndex()).
    std::array<QString, kLanguageCount> languages;
    bool englishMade = false; // the English made from the reading, the feed giving none
};

// The names of every stop of `feed`, in the order of stops.txt; only
// stops.txt and translations.txt are read. kGtfsClean, or kGtfsNotWritten
// with the reason in `err`.
int gtfsStopNames(const QString &feed, bool keepPlatform, std::vector<GtfsStopName> &names, QByteArray &err,
                  const GtfsLimits &limits = {});
int gtfsStopNamesZip(QByteArrayView zip, bool keepPlatform, std::vector<GtfsStopName> &names, QByteArray &err,
                     const GtfsLimits &limits = {});

// An output folder's imports.txt (key,route_id,route: which route's import
// wrote the files of each key) as gtfs-import reads it and writes it back:
// lines it cannot use are left out, a later line for a key wins.
QByteArray gtfsRewriteImports(QByteArrayView data);

} // namespace mirtos::hy3

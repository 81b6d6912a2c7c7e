#include "Hy3.h"

#include "Gtfs.h"

#include "base/Cp932.h"
#include "base/Csv.h"
#include "base/SafeFile.h"
#include "farefile/FareFile.h"
#include "farefile/TripTimes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace mirtos::hy3 {

namespace {

constexpr int kCsvFields = 2 + kFareColumns;

const char kHelp[] = R"(usage: hy3 COMMAND ...

Fare files (.hy3) for the mirtos fare board.

commands:
  hy3 dump FILE            print the rows of FILE as UTF-8 CSV: stop name,
                           ticket number, data columns 1 to 150, after one
                           header line
  hy3 build CSV -o FILE    write FILE from such a CSV (UTF-8 or Shift-JIS;
                           a first line whose second field is not a number
                           is taken as the header)
  hy3 check FILE [--times TIMES]
                           report every problem of FILE with its row number,
                           and of its times file: TIMES, else the
                           <key>times.csv beside FILE (57times.csv for
                           57.hy3) when there is one; the times must have
                           one line per row, rows 1 to N in order, each
                           arrival at most its departure, and no time
                           before the one above it
  hy3 gtfs-list FEED       list the routes of a GTFS-JP feed (a folder or a
                           .zip) with the route key gtfs-import would use,
                           and each route's trip patterns: pattern id, stops,
                           trips, first and last stop, first departure;
                           stop times that are not times are warned of on
                           standard error
  hy3 gtfs-import FEED --route ROUTE_ID [--pattern ID | --trip TRIP_ID]
                  [--key N] [--max-tickets N] [--merge] -o DIR
                           write one trip pattern of the route to DIR:
                             <N>.hy3      one row per stop, Shift-JIS names;
                                          column 41 is 1, 3 at the terminus
                             <N>tp.csv    an announcement per stop, each
                                          after the first stepping the board
                             <N>times.csv the arrival and departure at each
                                          row, in seconds from the first
                                          departure of the trip: --trip,
                                          else the pattern's first trip in
                                          trips.txt (the one gtfs-list
                                          shows); not written when the trip
                                          has no time at its first or last
                                          stop
                             readings.txt the feed's ja-Hrkt readings
                             report.txt   the report, also printed: a
                                          "warning:" or "note:" line for each
                                          missing, decreasing or conflicting
                                          fare, changed or unencodable name,
                                          cut or merged ticket number
  hy3 --help               show this text

gtfs-import options:
  --route ROUTE_ID   the route_id of routes.txt
  --pattern ID       the pattern as gtfs-list numbers it; needed when the
                     route has more than one
  --trip TRIP_ID     the pattern this trip runs
  --key N            the route key, 0 to 99999, entered on the keypad
                     (default: the route's short name when it is a number,
                     else 1)
  --max-tickets N    ticket numbers at most, 1 to 40 (default 40); when the
                     fares need more, the file ends before the stop that
                     would open one more, with a warning
  --merge            instead, join the neighbouring numbers whose fares
                     differ least (the higher fare is kept) until they fit
  -o DIR             the output folder, made when missing

gtfs-import takes fares from fare_rules.txt by route, origin and destination
(a stop's zone_id, or its stop_id), then from rules by route only, then from
contains_id rules; a stop pair that a loop meets twice takes its prices in
order of trip length. Stops whose fares to every later stop are equal share
a ticket number; in each row, numbers not yet issued are 0.

In <N>times.csv, a stop whose times are empty, or whose timepoint is 0,
takes a time between the timed stops around it: in proportion to
shape_dist_traveled (or GTFS-JP's shape_dist_travel) when every stop
between them has one and they never fall, else in proportion to its place
in the stop sequence. A time earlier than the one before it is raised to
it. The report has a "note:" line for each such stop.

A feed is a folder or a .zip of regular files; a zip entry is found by its
file name, whatever folders it lies in, and two of one name are refused. The
files read may hold 512 MB each and 1 GB in all (as inflated), a record
64 KB, and what is held of them 256 MB.

exit codes of dump, build and check:
  0  done; for check: no problems found
  1  the data has problems (check: the fare file or its times file), or
     the CSV was refused (build)
  2  the command line is wrong
  3  a file could not be read or written

exit codes of gtfs-list and gtfs-import:
  0  done; gtfs-import: written, no warnings
  1  gtfs-import: written, with warnings in the report
  2  nothing written: the command line is wrong, or the feed or the output
     folder could not be used (the reason goes to standard error)
  3  gtfs-import: written in part: a file could not be replaced after
     others were (standard error names both)
)";

struct Output {
    QByteArray &out;
    QByteArray &err;
    void line(const QString &s) { err += s.toUtf8() + '\n'; }
};

bool readWhole(const QString &path, QByteArray &data, Output &io)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        io.line(QStringLiteral("hy3: cannot open %1: %2").arg(path, f.errorString()));
        return false;
    }
    data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        io.line(QStringLiteral("hy3: cannot read %1: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

QByteArray headerLine()
{
    QByteArray h = "StopName,TicketNo";
    for (int c = 1; c <= kFareColumns; ++c)
        h += ",C" + QByteArray::number(c);
    return h + '\n';
}

int dump(const QString &path, Output &io)
{
    QByteArray data;
    if (!readWhole(path, data, io))
        return kIoError;
    const ParsedFareFile parsed = parseFareFile(data, 32767);
    if (parsed.error != FareFileError::None) {
        io.line(QStringLiteral("hy3: %1 is not a readable fare file; run 'hy3 check' for details").arg(path));
        return kProblems;
    }
    io.out += headerLine();
    for (const FareRow &row : parsed.rows) {
        QByteArray line = csvField(row.StopName.toUtf8()) + ',' + QByteArray::number(row.TicketNo);
        for (const auto v : row.Cols)
            line += ',' + QByteArray::number(v);
        io.out += line + '\n';
    }
    return kOk;
}

// UTF-8 when the whole text is valid UTF-8 (a byte-order mark is dropped),
// else Shift-JIS.
struct Decoded {
    bool utf8 = true;
    QByteArrayView body;
};

Decoded detectEncoding(const QByteArray &data)
{
    Decoded d;
    d.body = data;
    if (data.startsWith("\xEF\xBB\xBF"))
        d.body = QByteArrayView(data).sliced(3);
    QStringDecoder probe(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = probe.decode(d.body); // decoding happens on conversion
    Q_UNUSED(decoded);
    d.utf8 = !probe.hasError();
    return d;
}

std::optional<std::int16_t> parseInt16(const QByteArray &field)
{
    bool ok = false;
    const int v = field.trimmed().toInt(&ok);
    if (!ok || v < -32768 || v > 32767)
        return std::nullopt;
    return static_cast<std::int16_t>(v);
}

// The fare file image of a build CSV's bytes; messages name `csvPath`.
int buildImage(const QByteArray &data, const QString &csvPath, QByteArray &image, Output &io)
{
    const Decoded text = detectEncoding(data);
    const CsvResult csv = parseCsv(text.body);
    if (!csv.error.isEmpty()) {
        io.line(QStringLiteral("%1:%2: CSV error: %3").arg(csvPath).arg(csv.errorLine).arg(csv.error));
        return kProblems;
    }

    std::vector<FareRow> rows;
    int failures = 0;
    const auto fail = [&](int line, const QString &what) {
        io.line(QStringLiteral("%1:%2: %3").arg(csvPath).arg(line).arg(what));
        ++failures;
    };
    bool first = true;
    for (const CsvRecord &rec : csv.records) {
        const bool header = first && (rec.fields.size() < 2 || !parseInt16(rec.fields[1]));
        first = false;
        if (header)
            continue;
        if (rec.fields.size() != kCsvFields) {
            fail(rec.line, QStringLiteral("expected %1 fields (stop name, ticket number, 150 columns), found %2")
                               .arg(kCsvFields)
                               .arg(rec.fields.size()));
            continue;
        }
        FareRow row;
        bool nameOk = true;
        row.StopName = text.utf8 ? QString::fromUtf8(rec.fields[0]) : fromCp932(rec.fields[0], &nameOk);
        if (!nameOk) {
            fail(rec.line, QStringLiteral("the stop name is not valid Shift-JIS"));
            continue;
        }
        bool lossless = true;
        const QByteArray encoded = toCp932(row.StopName, &lossless);
        if (!lossless) {
            QString bad;
            for (const char32_t c : row.StopName.toUcs4()) {
                const QString one = QString::fromUcs4(&c, 1);
                bool ok = true;
                (void)toCp932(one, &ok);
                if (!ok) {
                    bad = one;
                    break;
                }
            }
            fail(rec.line, QStringLiteral("the stop name \"%1\" has a character that Shift-JIS cannot hold: \"%2\"")
                               .arg(row.StopName, bad));
            continue;
        }
        if (encoded.size() > 0xFFFF) {
            fail(rec.line, QStringLiteral("the stop name is longer than 65535 bytes"));
            continue;
        }
        bool rowOk = true;
        for (int f = 1; f < kCsvFields; ++f) {
            const auto v = parseInt16(rec.fields[f]);
            if (!v) {
                fail(rec.line,
                     QStringLiteral("field %1 (%2): \"%3\" is not a whole number from -32768 to 32767")
                         .arg(f + 1)
                         .arg(f == 1 ? QStringLiteral("ticket number") : QStringLiteral("column %1").arg(f - 1))
                         .arg(QString::fromUtf8(rec.fields[f])));
                rowOk = false;
                break;
            }
            if (f == 1)
                row.TicketNo = *v;
            else
                row.col(f - 1) = *v;
        }
        if (!rowOk)
            continue;
        if (static_cast<int>(rows.size()) == kFareTableRows) {
            fail(rec.line, QStringLiteral("more than %1 rows: the board holds at most %1 stops").arg(kFareTableRows));
            break;
        }
        rows.push_back(std::move(row));
    }
    if (failures == 0 && rows.empty()) {
        io.line(QStringLiteral("%1: no rows: a fare file needs at least one stop").arg(csvPath));
        return kProblems;
    }
    if (failures > 0)
        return kProblems;

    const auto written = serializeFareFile(rows);
    if (!written) {
        io.line(QStringLiteral("hy3: internal error: rows could not be written"));
        return kProblems;
    }
    image = *written;
    return kOk;
}

int build(const QString &csvPath, const QString &outPath, Output &io)
{
    QByteArray data;
    if (!readWhole(csvPath, data, io))
        return kIoError;
    QByteArray image;
    if (const int code = buildImage(data, csvPath, image, io); code != kOk)
        return code;
    const WriteResult written = writeFileSafely(outPath, image);
    if (!written) {
        io.line(QStringLiteral("hy3: cannot write %1: %2").arg(outPath, written.error));
        return kIoError;
    }
    return kOk;
}

// The times file beside a fare file: 57.hy3 has 57times.csv.
QString timesBeside(const QString &farePath)
{
    const QFileInfo fare(farePath);
    return fare.dir().filePath(tripTimesFileName(fare.completeBaseName()));
}

// Checks the times file against the fare file's rows (-1: the fare file
// could not be read in full, so the times are only parsed). Returns whether
// it has no problems.
bool checkTimes(const QString &path, int fareRows, Output &io)
{
    const TripTimesResult read = readTripTimes(path);
    QString problem = read.error;
    if (read.times && fareRows >= 0)
        problem = checkTripTimes(*read.times, fareRows);
    if (!problem.isEmpty()) {
        io.line(QStringLiteral("%1: %2").arg(path, problem));
        return false;
    }
    io.out += QStringLiteral("%1: %2 rows, no problems\n").arg(path).arg(read.times->rows.size()).toUtf8();
    return true;
}

int check(const QString &path, const QString &givenTimes, Output &io)
{
    QByteArray data;
    if (!readWhole(path, data, io))
        return kIoError;
    const ParsedFareFile parsed = parseFareFile(data, 32767);
    int problems = 0;
    const auto report = [&](int row, const QString &what) {
        if (row > 0)
            io.line(QStringLiteral("%1: row %2: %3").arg(path).arg(row).arg(what));
        else
            io.line(QStringLiteral("%1: %2").arg(path, what));
        ++problems;
    };

    switch (parsed.error) {
    case FareFileError::NoCount:
        report(0, QStringLiteral("the file is %1 bytes long: too short for the 2-byte row count").arg(data.size()));
        break;
    case FareFileError::BadCount: report(0, QStringLiteral("the row count %1 is negative").arg(*parsed.count)); break;
    case FareFileError::Truncated:
        report(parsed.errorRow,
               QStringLiteral("the data ends inside this row (the count says %1 rows)").arg(*parsed.count));
        break;
    case FareFileError::TooManyRows: // cannot happen with this limit
    case FareFileError::None: break;
    }
    if (parsed.count && *parsed.count == 0)
        report(0, QStringLiteral("the row count is 0: the board refuses an empty route"));
    if (parsed.count && *parsed.count > kFareTableRows)
        report(
            0,
            QStringLiteral("the row count %1 is above the board's limit of %2").arg(*parsed.count).arg(kFareTableRows));
    if (parsed.count && *parsed.count == 1)
        report(0, QStringLiteral("the file has only 1 row: the board accepts sections 1 to N - 1, so none"));
    if (parsed.error == FareFileError::None && parsed.trailingBytes > 0)
        report(0, QStringLiteral("%1 bytes follow the last row").arg(parsed.trailingBytes));

    auto badName = parsed.badNameRows.begin();
    int previousTicket = 0;
    int r = 0;
    for (const FareRow &row : parsed.rows) {
        ++r;
        if (badName != parsed.badNameRows.end() && *badName == r) {
            report(r, QStringLiteral("the stop name is not valid Shift-JIS"));
            ++badName;
        }
        if (row.TicketNo < 0 || row.TicketNo > kFareCells) {
            report(r, QStringLiteral("ticket number %1 is outside 0 to %2").arg(row.TicketNo).arg(kFareCells));
        } else {
            if (row.TicketNo < previousTicket)
                report(r, QStringLiteral("ticket number %1 is lower than the %2 of an earlier row")
                              .arg(row.TicketNo)
                              .arg(previousTicket));
            previousTicket = qMax<int>(previousTicket, row.TicketNo);
        }
        for (int c = 1; c <= kFareCells; ++c)
            if (row.col(c) < -1)
                report(r, QStringLiteral("column %1: fare %2 is negative (only -1 marks a number not yet issued)")
                              .arg(c)
                              .arg(row.col(c)));
    }
    if (problems == 0)
        io.out += QStringLiteral("%1: %2 rows, no problems\n").arg(path).arg(parsed.rows.size()).toUtf8();
    const QString timesPath = givenTimes.isEmpty() ? timesBeside(path) : givenTimes;
    if ((!givenTimes.isEmpty() || QFileInfo::exists(timesPath)) &&
        !checkTimes(timesPath, parsed.error == FareFileError::None ? static_cast<int>(parsed.rows.size()) : -1, io))
        ++problems;
    return problems == 0 ? kOk : kProblems;
}

int usage(Output &io, const QString &why)
{
    io.line(QStringLiteral("hy3: ") + why);
    io.line(QStringLiteral("run 'hy3 --help' for usage"));
    return kUsage;
}

// A whole number from `low` to `high`, or nothing.
std::optional<int> boundedNumber(const QString &s, int low, int high)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok || v < low || v > high || s.startsWith(u'+'))
        return std::nullopt;
    return v;
}

int gtfsImportCommand(const QStringList &args, Output &io)
{
    GtfsImportOptions o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--merge") {
            o.merge = true;
        } else if (a.startsWith(u'-') && !hasValue) {
            return usage(io, QStringLiteral("'%1' needs a value").arg(a));
        } else if (a == u"--route") {
            o.routeId = args[++i];
        } else if (a == u"--pattern") {
            o.patternId = args[++i];
        } else if (a == u"--trip") {
            o.tripId = args[++i];
        } else if (a == u"-o") {
            o.outDir = args[++i];
        } else if (a == u"--key") {
            const auto key = boundedNumber(args[++i], 0, 99999);
            if (!key)
                return usage(io, QStringLiteral("--key takes a route key from 0 to 99999"));
            o.key = *key;
        } else if (a == u"--max-tickets") {
            const auto max = boundedNumber(args[++i], 1, kFareCells);
            if (!max)
                return usage(io, QStringLiteral("--max-tickets takes a number from 1 to %1").arg(kFareCells));
            o.maxTickets = *max;
        } else if (o.feed.isEmpty() && !a.startsWith(u'-')) {
            o.feed = a;
        } else {
            return usage(io, QStringLiteral("unexpected argument '%1'").arg(a));
        }
    }
    if (o.feed.isEmpty() || o.routeId.isEmpty() || o.outDir.isEmpty())
        return usage(io, QStringLiteral("'gtfs-import' takes a feed, --route ROUTE_ID and -o DIR"));
    if (!o.patternId.isEmpty() && !o.tripId.isEmpty())
        return usage(io, QStringLiteral("give --pattern or --trip, not both"));
    return gtfsImport(o, io.out, io.err);
}

} // namespace

int buildFareImage(const QByteArray &csv, const QString &name, QByteArray &image, QByteArray &err)
{
    QByteArray unused;
    Output io{unused, err};
    return buildImage(csv, name, image, io);
}

int run(const QStringList &args, QByteArray &out, QByteArray &err)
{
    Output io{out, err};
    if (args.isEmpty())
        return usage(io, QStringLiteral("no command given"));
    const QString &command = args.front();
    if (command == u"--help" || command == u"-h" || command == u"help") {
        io.out += kHelp;
        return kOk;
    }
    if (command == u"dump") {
        if (args.size() != 2)
            return usage(io, QStringLiteral("'%1' takes one fare file").arg(command));
        return dump(args[1], io);
    }
    if (command == u"check") {
        QString fare, times;
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (args[i] == u"--times" && i + 1 < args.size() && times.isEmpty())
                times = args[++i];
            else if (fare.isEmpty() && !args[i].startsWith(u'-'))
                fare = args[i];
            else
                return usage(io, QStringLiteral("unexpected argument '%1'").arg(args[i]));
        }
        if (fare.isEmpty())
            return usage(io, QStringLiteral("'check' takes one fare file and, with --times, its times file"));
        return check(fare, times, io);
    }
    if (command == u"build") {
        QString input, output;
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (args[i] == u"-o" && i + 1 < args.size())
                output = args[++i];
            else if (input.isEmpty() && !args[i].startsWith(u'-'))
                input = args[i];
            else
                return usage(io, QStringLiteral("unexpected argument '%1'").arg(args[i]));
        }
        if (input.isEmpty() || output.isEmpty())
            return usage(io, QStringLiteral("'build' takes a CSV file and -o FILE"));
        return build(input, output, io);
    }
    if (command == u"gtfs-list") {
        if (args.size() != 2)
            return usage(io, QStringLiteral("'gtfs-list' takes one feed folder or .zip"));
        return gtfsList(args[1], io.out, io.err);
    }
    if (command == u"gtfs-import")
        return gtfsImportCommand(args, io);
    return usage(io, QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace mirtos::hy3

#include "Gtfs.h"

#include "core/FareFile.h"
#include "supportlib/Cp932.h"
#include "supportlib/Csv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mirtos::hy3 {

namespace {

constexpr int kMissing = -1;         // a stop pair without a fare
constexpr int kStepSoundColumn = 41; // the sample route's step sounds: 1 ordinary stop, 3 terminus
constexpr int kMaxRouteKey = 99999;  // the keypad takes five digits

// Anything that stops the import before a file is written.
struct FeedError {
    QString message;
};

// The files of a feed, from a folder or from a .zip.
class FeedFiles {
public:
    explicit FeedFiles(const QString &path) : path_(path)
    {
        const QFileInfo info(path);
        if (info.isDir())
            return;
        if (!info.exists())
            throw FeedError{QStringLiteral("%1: no such folder or file").arg(path)};
        int code = 0;
        zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!zip_) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const QString why = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            throw FeedError{QStringLiteral("%1: neither a folder nor a readable .zip: %2").arg(path, why)};
        }
    }
    ~FeedFiles()
    {
        if (zip_)
            zip_discard(zip_);
    }
    FeedFiles(const FeedFiles &) = delete;
    FeedFiles &operator=(const FeedFiles &) = delete;

    // The bytes of `name`; nothing when the feed has no such file.
    std::optional<QByteArray> read(const char *name) const
    {
        const QString file = QString::fromLatin1(name);
        if (!zip_) {
            QFile f(QDir(path_).filePath(file));
            if (!f.exists())
                return std::nullopt;
            if (!f.open(QIODevice::ReadOnly))
                throw FeedError{QStringLiteral("cannot open %1: %2").arg(f.fileName(), f.errorString())};
            QByteArray data = f.readAll();
            if (f.error() != QFileDevice::NoError)
                throw FeedError{QStringLiteral("cannot read %1: %2").arg(f.fileName(), f.errorString())};
            return data;
        }
        // A zip made of a folder keeps the folder in its names.
        const zip_int64_t index = zip_name_locate(zip_, name, ZIP_FL_NODIR);
        if (index < 0)
            return std::nullopt;
        const auto fail = [&] {
            return FeedError{
                QStringLiteral("%1: cannot read %2: %3").arg(path_, file, QString::fromUtf8(zip_strerror(zip_)))};
        };
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw fail();
        if (st.size > (zip_uint64_t{1} << 30))
            throw FeedError{QStringLiteral("%1: %2 is larger than 1 GB").arg(path_, file)};
        QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!f)
            throw fail();
        const zip_int64_t got = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        if (got != static_cast<zip_int64_t>(st.size))
            throw fail();
        return data;
    }

private:
    QString path_;
    zip_t *zip_ = nullptr;
};

// One CSV file of the feed, its columns found by name.
struct Table {
    QString name;
    QHash<QByteArray, int> columns;
    std::vector<CsvRecord> records; // without the header

    int column(const char *c) const { return columns.value(QByteArray(c), -1); }
    int required(const char *c) const
    {
        const int i = column(c);
        if (i < 0)
            throw FeedError{QStringLiteral("%1 has no column %2").arg(name, QString::fromLatin1(c))};
        return i;
    }
    static QByteArray field(const CsvRecord &r, int c)
    {
        return c >= 0 && c < r.fields.size() ? r.fields[c] : QByteArray();
    }
};

Table loadTable(const FeedFiles &feed, const char *name, bool required)
{
    Table t;
    t.name = QString::fromLatin1(name);
    const std::optional<QByteArray> data = feed.read(name);
    if (!data) {
        if (required)
            throw FeedError{QStringLiteral("the feed has no %1").arg(t.name)};
        return t;
    }
    QByteArrayView body(*data);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    CsvResult csv = parseCsv(body, CsvMode::Lenient);
    if (!csv.error.isEmpty())
        throw FeedError{QStringLiteral("%1:%2: %3").arg(t.name).arg(csv.errorLine).arg(csv.error)};
    if (csv.records.empty())
        return t;
    const QList<QByteArray> &header = csv.records.front().fields;
    for (int i = 0; i < header.size(); ++i)
        if (!t.columns.contains(header[i]))
            t.columns.insert(header[i], i);
    csv.records.erase(csv.records.begin());
    t.records = std::move(csv.records);
    return t;
}

QString text(const QByteArray &utf8)
{
    return QString::fromUtf8(utf8);
}

// GTFS allows 25:10:00 and, in GTFS-JP feeds, 6:28:00.
int secondsOf(const QByteArray &time)
{
    const QList<QByteArray> parts = time.trimmed().split(':');
    if (parts.size() != 3)
        return -1;
    int total = 0;
    for (const QByteArray &p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || v < 0)
            return -1;
        total = total * 60 + v;
    }
    return total;
}

QString counted(int n, const char *what)
{
    return QStringLiteral("%1 %2%3").arg(n).arg(QString::fromLatin1(what), n == 1 ? QString() : QStringLiteral("s"));
}

QString clockText(int seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
}

QString toKatakana(QString s)
{
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
            c = QChar(static_cast<char16_t>(u + 0x60));
    }
    return s;
}

// --- routes, stops and names ---

struct Route {
    QByteArray id;
    QString shortName, longName;
};

std::vector<Route> loadRoutes(const FeedFiles &feed)
{
    const Table t = loadTable(feed, "routes.txt", true);
    const int id = t.required("route_id"), shortName = t.column("route_short_name"),
              longName = t.column("route_long_name");
    std::vector<Route> routes;
    for (const CsvRecord &r : t.records)
        routes.push_back({Table::field(r, id), text(Table::field(r, shortName)), text(Table::field(r, longName))});
    return routes;
}

QString routeTitle(const Route &route)
{
    QStringList parts;
    if (!route.shortName.isEmpty())
        parts << route.shortName;
    if (!route.longName.isEmpty())
        parts << route.longName;
    return parts.join(u' ');
}

// The short name when it is a number the keypad can enter ("57", "５７"), else 1.
int defaultKey(const Route &route)
{
    if (route.shortName.isEmpty())
        return 1;
    qint64 value = 0;
    for (const QChar c : route.shortName) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            digit = c.unicode() - 0xFF10;
        if (digit < 0)
            return 1;
        value = value * 10 + digit;
        if (value > kMaxRouteKey)
            return 1;
    }
    return static_cast<int>(value);
}

struct Stop {
    QString name;
    QByteArray zone;
};

QHash<QByteArray, Stop> loadStops(const FeedFiles &feed)
{
    const Table t = loadTable(feed, "stops.txt", true);
    const int id = t.required("stop_id"), name = t.required("stop_name"), zone = t.column("zone_id");
    QHash<QByteArray, Stop> stops;
    for (const CsvRecord &r : t.records)
        stops.insert(Table::field(r, id), {text(Table::field(r, name)).trimmed(), Table::field(r, zone)});
    return stops;
}

// What translations.txt says about stop names: the Japanese name to show
// and the reading in katakana.
struct Names {
    QHash<QString, QString> nameByText;    // old form: trans_id -> ja
    QHash<QByteArray, QString> nameByStop; // newer form: stop id -> ja
    std::vector<std::pair<QString, QString>> readings;

    QString display(const QByteArray &id, const Stop &stop) const
    {
        if (const auto it = nameByStop.constFind(id); it != nameByStop.cend())
            return *it;
        return nameByText.value(stop.name, stop.name);
    }
};

Names loadNames(const FeedFiles &feed, const QHash<QByteArray, Stop> &stops)
{
    Names names;
    const Table t = loadTable(feed, "translations.txt", false);
    QSet<QString> read;
    const auto addReading = [&](const QString &surface, const QString &reading) {
        if (surface.isEmpty() || reading.isEmpty() || read.contains(surface))
            return;
        read.insert(surface);
        names.readings.emplace_back(surface, toKatakana(reading));
    };
    if (t.column("trans_id") >= 0) {
        // The first GTFS-JP edition: the Japanese text itself is the key.
        const int id = t.required("trans_id"), lang = t.required("lang"), translation = t.required("translation");
        for (const CsvRecord &r : t.records) {
            const QByteArray l = Table::field(r, lang);
            const QString key = text(Table::field(r, id)).trimmed(),
                          value = text(Table::field(r, translation)).trimmed();
            if (l == "ja-Hrkt")
                addReading(key, value);
            else if (l == "ja" && !value.isEmpty())
                names.nameByText.insert(key, value);
        }
    } else if (t.column("table_name") >= 0) {
        // The later form, keyed by the text or by the record.
        const int table = t.required("table_name"), fieldName = t.required("field_name"), lang = t.required("language"),
                  translation = t.required("translation"), record = t.column("record_id"),
                  value = t.column("field_value");
        for (const CsvRecord &r : t.records) {
            if (Table::field(r, table) != "stops" || Table::field(r, fieldName) != "stop_name")
                continue;
            const QByteArray l = Table::field(r, lang), stopId = Table::field(r, record);
            const QString tr = text(Table::field(r, translation)).trimmed();
            QString surface = text(Table::field(r, value)).trimmed();
            if (surface.isEmpty() && stops.contains(stopId))
                surface = stops.value(stopId).name;
            if (l == "ja-Hrkt")
                addReading(surface, tr);
            else if (l == "ja" && !tr.isEmpty()) {
                if (!stopId.isEmpty())
                    names.nameByStop.insert(stopId, tr);
                else
                    names.nameByText.insert(surface, tr);
            }
        }
    }
    return names;
}

// --- trip patterns ---

struct Pattern {
    QString id;
    std::vector<QByteArray> stops;
    std::vector<QByteArray> trips;
    int firstDeparture = -1; // seconds; -1 when no trip gives a time
};

// Each route's distinct stop sequences, in the order their first trip has
// in trips.txt. `onlyRoute` empty: every route.
QHash<QByteArray, std::vector<Pattern>> loadPatterns(const FeedFiles &feed, const QByteArray &onlyRoute)
{
    struct Trip {
        QByteArray route, id;
    };
    struct Call {
        qint64 sequence;
        QByteArray stop;
        int time;
    };
    std::vector<Trip> trips;
    QHash<QByteArray, int> tripIndex;
    {
        const Table t = loadTable(feed, "trips.txt", true);
        const int route = t.required("route_id"), id = t.required("trip_id");
        for (const CsvRecord &r : t.records) {
            const QByteArray routeId = Table::field(r, route), tripId = Table::field(r, id);
            if ((!onlyRoute.isEmpty() && routeId != onlyRoute) || tripIndex.contains(tripId))
                continue;
            tripIndex.insert(tripId, static_cast<int>(trips.size()));
            trips.push_back({routeId, tripId});
        }
    }
    std::vector<std::vector<Call>> calls(trips.size());
    {
        const Table t = loadTable(feed, "stop_times.txt", true);
        const int trip = t.required("trip_id"), stop = t.required("stop_id"), sequence = t.required("stop_sequence"),
                  departure = t.column("departure_time"), arrival = t.column("arrival_time");
        for (const CsvRecord &r : t.records) {
            const int index = tripIndex.value(Table::field(r, trip), -1);
            if (index < 0)
                continue;
            bool ok = false;
            const qint64 seq = Table::field(r, sequence).toLongLong(&ok);
            if (!ok)
                throw FeedError{QStringLiteral("stop_times.txt:%1: stop_sequence \"%2\" is not a whole number")
                                    .arg(r.line)
                                    .arg(text(Table::field(r, sequence)))};
            int time = secondsOf(Table::field(r, departure));
            if (time < 0)
                time = secondsOf(Table::field(r, arrival));
            calls[static_cast<std::size_t>(index)].push_back({seq, Table::field(r, stop), time});
        }
    }

    QHash<QByteArray, std::vector<Pattern>> patterns;
    QHash<QByteArray, int> known; // route and stop sequence -> index in the route's patterns
    for (std::size_t i = 0; i < trips.size(); ++i) {
        std::vector<Call> &c = calls[i];
        if (c.empty())
            continue;
        std::stable_sort(c.begin(), c.end(), [](const Call &a, const Call &b) { return a.sequence < b.sequence; });
        QByteArray key = trips[i].route;
        for (const Call &call : c)
            key += '\x1f' + call.stop;
        std::vector<Pattern> &list = patterns[trips[i].route];
        int index = known.value(key, -1);
        if (index < 0) {
            index = static_cast<int>(list.size());
            known.insert(key, index);
            Pattern p;
            p.id = QString::number(index + 1);
            for (const Call &call : c)
                p.stops.push_back(call.stop);
            list.push_back(std::move(p));
        }
        Pattern &p = list[static_cast<std::size_t>(index)];
        p.trips.push_back(trips[i].id);
        const int start = c.front().time;
        if (start >= 0 && (p.firstDeparture < 0 || start < p.firstDeparture))
            p.firstDeparture = start;
    }
    return patterns;
}

// --- the report ---

struct Report {
    QStringList lines;
    int warnings = 0;
    void warn(const QString &s)
    {
        lines << QStringLiteral("warning: ") + s;
        ++warnings;
    }
    void note(const QString &s) { lines << QStringLiteral("note: ") + s; }
};

// --- fares ---

// The rules of one (route, origin, destination) key.
struct RuleSet {
    std::vector<std::pair<QByteArray, int>> fares; // fare id and price, in file order, each fare id once
    std::vector<int> prices;                       // the distinct prices, ascending
};

struct ContainsRule {
    QByteArray fareId;
    int price = 0;
    QSet<QByteArray> zones;
};

struct FareRules {
    QHash<QByteArray, RuleSet> byKey;
    std::vector<ContainsRule> contains;
};

QByteArray ruleKey(const QByteArray &route, const QByteArray &origin, const QByteArray &destination)
{
    return route + '\x1f' + origin + '\x1f' + destination;
}

// Only the rules that can apply to `routeId`: its own and those for every route.
FareRules loadFareRules(const FeedFiles &feed, const QByteArray &routeId, Report &report)
{
    FareRules rules;
    QHash<QByteArray, int> prices;
    {
        const Table t = loadTable(feed, "fare_attributes.txt", false);
        if (!t.records.empty()) {
            const int id = t.required("fare_id"), price = t.required("price");
            for (const CsvRecord &r : t.records) {
                bool ok = false;
                const double v = Table::field(r, price).toDouble(&ok);
                // The board's cells hold 16 bits.
                prices.insert(Table::field(r, id), ok && v >= 0 && v <= 32767 ? qRound(v) : kMissing);
            }
        }
    }
    const Table t = loadTable(feed, "fare_rules.txt", false);
    if (t.records.empty()) {
        report.warn(QStringLiteral("the feed has no fare rules: every fare is missing"));
        return rules;
    }
    const int fare = t.required("fare_id"), route = t.column("route_id"), origin = t.column("origin_id"),
              destination = t.column("destination_id"), contains = t.column("contains_id");
    QSet<QByteArray> unpriced;
    QHash<QByteArray, int> containsIndex; // fare id and route -> rule
    for (const CsvRecord &r : t.records) {
        const QByteArray ruleRoute = Table::field(r, route);
        if (!ruleRoute.isEmpty() && ruleRoute != routeId)
            continue;
        const QByteArray fareId = Table::field(r, fare);
        const int price = prices.value(fareId, kMissing);
        if (price == kMissing) {
            unpriced.insert(fareId);
            continue;
        }
        if (const QByteArray zone = Table::field(r, contains); !zone.isEmpty()) {
            const QByteArray key = fareId + '\x1f' + ruleRoute;
            int index = containsIndex.value(key, -1);
            if (index < 0) {
                index = static_cast<int>(rules.contains.size());
                containsIndex.insert(key, index);
                rules.contains.push_back({fareId, price, {}});
            }
            rules.contains[static_cast<std::size_t>(index)].zones.insert(zone);
            continue;
        }
        RuleSet &set = rules.byKey[ruleKey(ruleRoute, Table::field(r, origin), Table::field(r, destination))];
        if (std::none_of(set.fares.begin(), set.fares.end(), [&](const auto &f) { return f.first == fareId; }))
            set.fares.emplace_back(fareId, price);
    }
    for (RuleSet &set : rules.byKey) {
        for (const auto &f : set.fares)
            set.prices.push_back(f.second);
        std::sort(set.prices.begin(), set.prices.end());
        set.prices.erase(std::unique(set.prices.begin(), set.prices.end()), set.prices.end());
    }
    QList<QByteArray> sorted(unpriced.begin(), unpriced.end());
    std::sort(sorted.begin(), sorted.end());
    for (const QByteArray &id : sorted)
        report.warn(
            QStringLiteral("fare %1 has no usable price in fare_attributes.txt: its rules are left out").arg(text(id)));
    return rules;
}

// The stops of the pattern, by position.
struct PatternStops {
    std::vector<QByteArray> ids;
    std::vector<QByteArray> zones; // the zone, or the stop id when the stop has none
    std::vector<QString> names;    // as written to the board
    int size() const { return static_cast<int>(ids.size()); }
};

QString label(const PatternStops &s, int i)
{
    return QStringLiteral("%1 %2 [%3]")
        .arg(i + 1)
        .arg(s.names[static_cast<std::size_t>(i)], text(s.ids[static_cast<std::size_t>(i)]));
}

// Fares between positions i < j; kMissing where the rules give none.
class FareMatrix {
public:
    explicit FareMatrix(int n) : n_(n), cells_(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), kMissing) {}
    int size() const { return n_; }
    int at(int i, int j) const { return cells_[index(i, j)]; }
    int &at(int i, int j) { return cells_[index(i, j)]; }

private:
    std::size_t index(int i, int j) const
    {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(j);
    }
    int n_;
    std::vector<int> cells_;
};

FareMatrix lookUpFares(const PatternStops &stops, const FareRules &rules, const QByteArray &routeId, Report &report)
{
    const int n = stops.size();
    FareMatrix fares(n);
    // Rules may name zones or, as many GTFS-JP feeds do, the stops themselves.
    std::vector<std::vector<QByteArray>> keys(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto &k = keys[static_cast<std::size_t>(i)];
        k.push_back(stops.zones[static_cast<std::size_t>(i)]);
        if (stops.ids[static_cast<std::size_t>(i)] != k.front())
            k.push_back(stops.ids[static_cast<std::size_t>(i)]);
    }
    const auto find = [&](const QByteArray &route, const QByteArray &o, const QByteArray &d) -> const RuleSet * {
        const auto it = rules.byKey.constFind(ruleKey(route, o, d));
        return it == rules.byKey.cend() ? nullptr : &*it;
    };
    const RuleSet *routeOnly = find(routeId, {}, {});
    if (!routeOnly)
        routeOnly = find({}, {}, {});

    // Which pairs each rule set priced: a loop meets the same pair twice.
    QHash<const RuleSet *, std::vector<std::pair<int, int>>> users;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const RuleSet *set = nullptr;
            for (const QByteArray &route : {routeId, QByteArray()}) {
                for (const QByteArray &o : keys[static_cast<std::size_t>(i)]) {
                    for (const QByteArray &d : keys[static_cast<std::size_t>(j)])
                        if ((set = find(route, o, d)))
                            break;
                    if (set)
                        break;
                }
                if (set)
                    break;
            }
            if (!set)
                set = routeOnly;
            if (set) {
                users[set].emplace_back(i, j);
                fares.at(i, j) = set->fares.front().second;
            }
        }

    if (!rules.contains.empty())
        for (int i = 0; i < n; ++i) {
            QSet<QByteArray> passed{stops.zones[static_cast<std::size_t>(i)]};
            for (int j = i + 1; j < n; ++j) {
                passed.insert(stops.zones[static_cast<std::size_t>(j)]);
                if (fares.at(i, j) != kMissing)
                    continue;
                for (const ContainsRule &rule : rules.contains)
                    if (rule.zones == passed) {
                        fares.at(i, j) = rule.price;
                        break;
                    }
            }
        }

    // Several prices for one key. When every pair using the key is the same
    // stop pair met again on a loop, the longer trip takes the higher price;
    // anything else is a conflict the feed must settle.
    int loopKeys = 0;
    std::vector<std::pair<const RuleSet *, std::vector<std::pair<int, int>>>> conflicts;
    for (auto it = users.begin(); it != users.end(); ++it) {
        const RuleSet *set = it.key();
        if (set->prices.size() < 2)
            continue;
        std::vector<std::pair<int, int>> &pairs = it.value();
        std::sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
            return std::pair(a.second - a.first, a.first) < std::pair(b.second - b.first, b.first);
        });
        const auto samePair = [&](const std::pair<int, int> &p) {
            return stops.ids[static_cast<std::size_t>(p.first)] ==
                       stops.ids[static_cast<std::size_t>(pairs.front().first)] &&
                   stops.ids[static_cast<std::size_t>(p.second)] ==
                       stops.ids[static_cast<std::size_t>(pairs.front().second)];
        };
        if (pairs.size() == set->prices.size() && std::all_of(pairs.begin(), pairs.end(), samePair)) {
            for (std::size_t r = 0; r < pairs.size(); ++r)
                fares.at(pairs[r].first, pairs[r].second) = set->prices[r];
            ++loopKeys;
        } else {
            conflicts.emplace_back(set, pairs);
        }
    }
    // In pattern order, so that the report reads along the route.
    std::sort(conflicts.begin(), conflicts.end(), [](const auto &a, const auto &b) {
        const auto first = [](const auto &c) { return *std::min_element(c.second.begin(), c.second.end()); };
        return first(a) < first(b);
    });
    for (const auto &[set, pairs] : conflicts) {
        QStringList prices, used;
        for (const auto &[id, price] : set->fares)
            prices << QStringLiteral("%1 %2").arg(text(id)).arg(price);
        auto ordered = pairs;
        std::sort(ordered.begin(), ordered.end());
        for (const auto &[i, j] : ordered)
            used << label(stops, i) + QStringLiteral(" -> ") + label(stops, j);
        report.warn(QStringLiteral("conflicting rules: %1 for %2; the first, %3, is used")
                        .arg(prices.join(QStringLiteral(", ")), used.join(QStringLiteral("; ")))
                        .arg(set->fares.front().second));
    }
    if (loopKeys > 0) {
        QHash<QByteArray, QStringList> visits;
        QList<QByteArray> repeated;
        for (int i = 0; i < n; ++i) {
            const QByteArray &id = stops.ids[static_cast<std::size_t>(i)];
            QStringList &v = visits[id];
            if (v.size() == 1)
                repeated << id;
            v << QString::number(i + 1);
        }
        QStringList where;
        for (const QByteArray &id : repeated)
            where << QStringLiteral("%1 [%2] at stops %3")
                         .arg(stops.names[static_cast<std::size_t>(visits[id].front().toInt() - 1)], text(id),
                              visits[id].join(QStringLiteral(", ")));
        report.note(QStringLiteral("the pattern visits %1; %2 stop pairs met more than once have a price for each "
                                   "visit: the longer trip takes the higher one")
                        .arg(where.join(QStringLiteral("; ")))
                        .arg(loopKeys));
    }
    return fares;
}

void checkFares(const FareMatrix &fares, const PatternStops &stops, Report &report)
{
    const int n = fares.size();
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (fares.at(i, j) == kMissing)
                report.warn(QStringLiteral("missing fare: %1 -> %2").arg(label(stops, i), label(stops, j)));
    for (int i = 0; i < n; ++i) {
        int highest = kMissing, at = -1;
        for (int j = i + 1; j < n; ++j) {
            const int v = fares.at(i, j);
            if (v == kMissing)
                continue;
            if (v < highest)
                report.warn(QStringLiteral("decreasing fare: from %1: %2 to %3, but %4 to %5")
                                .arg(label(stops, i))
                                .arg(highest)
                                .arg(label(stops, at))
                                .arg(v)
                                .arg(label(stops, j)));
            else {
                highest = v;
                at = j;
            }
        }
    }
}

// --- ticket numbers ---

// Consecutive stops issuing one ticket number, and the fare from them to each
// later stop (kMissing where none).
struct TicketGroup {
    int first = 0, last = 0;
    std::vector<int> fareTo;
};

std::vector<TicketGroup> groupTickets(const FareMatrix &fares)
{
    const int n = fares.size();
    std::vector<TicketGroup> groups;
    for (int m = 0; m < n; ++m) {
        bool same = m > 0;
        for (int j = m + 1; same && j < n; ++j)
            same = fares.at(m - 1, j) == fares.at(m, j);
        if (same) {
            groups.back().last = m;
            continue;
        }
        TicketGroup g;
        g.first = g.last = m;
        g.fareTo.assign(static_cast<std::size_t>(n), kMissing);
        for (int j = m + 1; j < n; ++j)
            g.fareTo[static_cast<std::size_t>(j)] = fares.at(m, j);
        groups.push_back(std::move(g));
    }
    return groups;
}

// Joins the neighbouring groups whose fares differ least (largest difference
// first, then the sum) until `limit` remain. The joined group charges the
// higher fare, so that no passenger pays less than the feed says.
void mergeTickets(std::vector<TicketGroup> &groups, int limit, const PatternStops &stops, Report &report)
{
    while (static_cast<int>(groups.size()) > limit) {
        std::size_t best = 0;
        std::pair<int, int> bestCost{0, 0};
        for (std::size_t t = 0; t + 1 < groups.size(); ++t) {
            const TicketGroup &a = groups[t], &b = groups[t + 1];
            std::pair<int, int> cost{0, 0};
            for (std::size_t k = static_cast<std::size_t>(b.first) + 1; k < a.fareTo.size(); ++k)
                if (a.fareTo[k] != kMissing && b.fareTo[k] != kMissing) {
                    const int d = std::abs(a.fareTo[k] - b.fareTo[k]);
                    cost = {std::max(cost.first, d), cost.second + d};
                }
            if (t == 0 || cost < bestCost) {
                best = t;
                bestCost = cost;
            }
        }
        TicketGroup &a = groups[best];
        const TicketGroup &b = groups[best + 1];
        report.note(QStringLiteral("merged the ticket numbers of %1 to %2 and of %3 to %4: their fares differ by "
                                   "at most %5 (%6 in all)")
                        .arg(label(stops, a.first), label(stops, a.last), label(stops, b.first), label(stops, b.last))
                        .arg(bestCost.first)
                        .arg(bestCost.second));
        for (std::size_t k = static_cast<std::size_t>(b.first) + 1; k < a.fareTo.size(); ++k)
            if (a.fareTo[k] == kMissing || (b.fareTo[k] != kMissing && b.fareTo[k] > a.fareTo[k]))
                a.fareTo[k] = b.fareTo[k];
        a.last = b.last;
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
}

// --- output ---

QByteArray tapeLine(const QString &line, int step, int sound)
{
    return csvField(toCp932(line)) + ',' + QByteArray::number(step) + ',' + QByteArray::number(sound) + "\r\n";
}

// All files or none, as far as the file system allows: each is written in
// full before any replaces its old version.
void writeFiles(const QDir &dir, const std::vector<std::pair<QString, QByteArray>> &files)
{
    std::vector<std::unique_ptr<QSaveFile>> saved;
    for (const auto &[name, data] : files) {
        auto file = std::make_unique<QSaveFile>(dir.filePath(name));
        if (!file->open(QIODevice::WriteOnly) || file->write(data) != data.size())
            throw FeedError{QStringLiteral("cannot write %1: %2").arg(file->fileName(), file->errorString())};
        saved.push_back(std::move(file));
    }
    for (const auto &file : saved)
        if (!file->commit())
            throw FeedError{QStringLiteral("cannot write %1: %2").arg(file->fileName(), file->errorString())};
}

const Pattern &choosePattern(const std::vector<Pattern> &patterns, const GtfsImportOptions &o)
{
    if (!o.tripId.isEmpty()) {
        const QByteArray trip = o.tripId.toUtf8();
        for (const Pattern &p : patterns)
            if (std::find(p.trips.begin(), p.trips.end(), trip) != p.trips.end())
                return p;
        throw FeedError{QStringLiteral("route %1 has no trip %2 with stop times").arg(o.routeId, o.tripId)};
    }
    if (!o.patternId.isEmpty()) {
        for (const Pattern &p : patterns)
            if (p.id == o.patternId)
                return p;
        throw FeedError{QStringLiteral("route %1 has no pattern %2 (it has 1 to %3; see gtfs-list)")
                            .arg(o.routeId, o.patternId)
                            .arg(patterns.size())};
    }
    if (patterns.size() > 1)
        throw FeedError{QStringLiteral("route %1 has %2 trip patterns: choose one with --pattern or --trip (see "
                                       "gtfs-list)")
                            .arg(o.routeId)
                            .arg(patterns.size())};
    return patterns.front();
}

int import(const GtfsImportOptions &o, QByteArray &out)
{
    const FeedFiles feed(o.feed);
    const QByteArray routeId = o.routeId.toUtf8();
    const std::vector<Route> routes = loadRoutes(feed);
    const auto route = std::find_if(routes.begin(), routes.end(), [&](const Route &r) { return r.id == routeId; });
    if (route == routes.end())
        throw FeedError{QStringLiteral("the feed has no route %1 (see gtfs-list)").arg(o.routeId)};
    const std::vector<Pattern> patterns = loadPatterns(feed, routeId).value(routeId);
    if (patterns.empty())
        throw FeedError{QStringLiteral("route %1 has no trips with stop times").arg(o.routeId)};
    const Pattern &pattern = choosePattern(patterns, o);
    const int n = static_cast<int>(pattern.stops.size());
    if (n < 2)
        throw FeedError{QStringLiteral("pattern %1 has %2 stop: the board needs at least 2").arg(pattern.id).arg(n)};
    if (n > kFareTableRows)
        throw FeedError{
            QStringLiteral("pattern %1 has %2 stops: the board holds %3").arg(pattern.id).arg(n).arg(kFareTableRows)};

    Report report;
    const QHash<QByteArray, Stop> allStops = loadStops(feed);
    const Names names = loadNames(feed, allStops);

    // Names as the board will hold them: code page 932, best fit.
    PatternStops stops;
    for (int i = 0; i < n; ++i) {
        const QByteArray &id = pattern.stops[static_cast<std::size_t>(i)];
        stops.ids.push_back(id);
        const auto stop = allStops.constFind(id);
        QString name;
        if (stop == allStops.cend()) {
            report.warn(QStringLiteral("stop %1 (stop %2 of the pattern) is not in stops.txt: its id is its name")
                            .arg(text(id))
                            .arg(i + 1));
            name = text(id);
            stops.zones.push_back(id);
        } else {
            name = names.display(id, *stop);
            if (name.isEmpty()) {
                report.warn(QStringLiteral("stop %1 (stop %2 of the pattern) has no name: its id is its name")
                                .arg(text(id))
                                .arg(i + 1));
                name = text(id);
            }
            stops.zones.push_back(stop->zone.isEmpty() ? id : stop->zone);
        }
        bool lossless = true;
        const QString written = fromCp932(toCp932(name, &lossless));
        stops.names.push_back(written);
        if (!lossless)
            report.warn(QStringLiteral("name not encodable in Shift-JIS: %1 \"%2\" is written as \"%3\"")
                            .arg(i + 1)
                            .arg(name, written));
        else if (written != name)
            report.note(QStringLiteral("name changed for Shift-JIS: %1 \"%2\" is written as \"%3\"")
                            .arg(i + 1)
                            .arg(name, written));
    }

    const FareRules rules = loadFareRules(feed, routeId, report);
    const FareMatrix fares = lookUpFares(stops, rules, routeId, report);
    checkFares(fares, stops, report);

    std::vector<TicketGroup> groups = groupTickets(fares);
    const int needed = static_cast<int>(groups.size());
    int rowCount = n;
    if (needed > o.maxTickets) {
        if (o.merge) {
            mergeTickets(groups, o.maxTickets, stops, report);
        } else {
            // The board cannot show more: end the route before the stop that
            // would issue one number too many.
            rowCount = groups[static_cast<std::size_t>(o.maxTickets)].first;
            groups.resize(static_cast<std::size_t>(o.maxTickets));
            report.warn(QStringLiteral("ticket numbers: the pattern needs %1, at most %2 fit: the file ends at %3 "
                                       "and leaves out %4 to %5 (--merge joins numbers instead)")
                            .arg(needed)
                            .arg(o.maxTickets)
                            .arg(label(stops, rowCount - 1), label(stops, rowCount), label(stops, n - 1)));
        }
    }

    std::vector<FareRow> rows(static_cast<std::size_t>(rowCount));
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (int k = groups[g].first; k <= groups[g].last; ++k)
            rows[static_cast<std::size_t>(k)].TicketNo = static_cast<std::int16_t>(g + 1);
    for (int k = 0; k < rowCount; ++k) {
        FareRow &row = rows[static_cast<std::size_t>(k)];
        row.StopName = stops.names[static_cast<std::size_t>(k)];
        // Numbers issued at or after this stop stay 0.
        for (std::size_t g = 0; g < groups.size() && groups[g].first < k; ++g) {
            const int v = groups[g].fareTo[static_cast<std::size_t>(k)];
            row.Cols[g] = static_cast<std::int16_t>(v == kMissing ? 0 : v);
        }
        row.col(kStepSoundColumn) = k == n - 1 ? 3 : 1;
    }

    // One announcement a stop: a welcome at the first, where the board
    // already stands, then one that steps the board to each next stop.
    QByteArray tape =
        tapeLine(QStringLiteral("ご乗車ありがとうございます。このバスは、%1行きです。").arg(stops.names.back()), 0, 1);
    for (int k = 1; k < rowCount; ++k) {
        const QString &name = stops.names[static_cast<std::size_t>(k)];
        if (k == n - 1)
            tape += tapeLine(QStringLiteral("次は、終点、%1です。お忘れ物のないようご注意ください。").arg(name), 1, 3);
        else
            tape += tapeLine(QStringLiteral("次は、%1です。").arg(name), 1, 1);
    }

    // The dictionary splits lines at commas.
    QByteArray readings = "# Readings from the feed's translations.txt (ja-Hrkt), written by hy3 gtfs-import.\n";
    int readingCount = 0;
    for (const auto &[surface, reading] : names.readings) {
        if (surface.contains(u',') || reading.contains(u','))
            continue;
        readings += (surface + u',' + reading).toUtf8() + '\n';
        ++readingCount;
    }

    int badRow = 0;
    const std::optional<QByteArray> image = serializeFareFile(rows, &badRow);
    if (!image)
        throw FeedError{QStringLiteral("row %1 could not be written").arg(badRow)};

    const int key = o.key >= 0 ? o.key : defaultKey(*route);
    const QString hy3Name = QStringLiteral("%1.hy3").arg(key), tapeName = QStringLiteral("%1tp.csv").arg(key);
    QStringList head;
    head << QStringLiteral("route %1 %2, pattern %3: %4, %5, %6 -> %7")
                .arg(o.routeId, routeTitle(*route), pattern.id, counted(n, "stop"),
                     counted(static_cast<int>(pattern.trips.size()), "trip"), stops.names.front(), stops.names.back());
    head << QStringLiteral("wrote %1 (%2, %3), %4 (%5), readings.txt (%6) to %7")
                .arg(hy3Name, counted(rowCount, "row"), counted(static_cast<int>(groups.size()), "ticket number"),
                     tapeName, counted(rowCount, "announcement"), counted(readingCount, "reading"),
                     QDir::toNativeSeparators(o.outDir));
    report.lines = head + report.lines;
    report.lines << (report.warnings == 0 ? QStringLiteral("no warnings") : counted(report.warnings, "warning"));
    const QByteArray reportText = report.lines.join(u'\n').toUtf8() + '\n';

    if (!QDir().mkpath(o.outDir))
        throw FeedError{QStringLiteral("cannot make the folder %1").arg(o.outDir)};
    writeFiles(QDir(o.outDir), {{hy3Name, *image},
                                {tapeName, tape},
                                {QStringLiteral("readings.txt"), readings},
                                {QStringLiteral("report.txt"), reportText}});
    out += reportText;
    return report.warnings == 0 ? kGtfsClean : kGtfsWarnings;
}

} // namespace

int gtfsList(const QString &feedPath, QByteArray &out, QByteArray &err)
{
    try {
        const FeedFiles feed(feedPath);
        const std::vector<Route> routes = loadRoutes(feed);
        const QHash<QByteArray, std::vector<Pattern>> patterns = loadPatterns(feed, {});
        const QHash<QByteArray, Stop> stops = loadStops(feed);
        const Names names = loadNames(feed, stops);
        const auto name = [&](const QByteArray &id) {
            const auto it = stops.constFind(id);
            return it == stops.cend() ? text(id) : names.display(id, *it);
        };
        QString listing;
        for (const Route &route : routes) {
            const auto found = patterns.constFind(route.id);
            const std::size_t count = found == patterns.cend() ? 0 : found->size();
            listing += QStringLiteral("route %1 %2 (key %3): %4\n")
                           .arg(text(route.id), routeTitle(route))
                           .arg(defaultKey(route))
                           .arg(counted(static_cast<int>(count), "pattern"));
            if (count == 0)
                continue;
            for (const Pattern &p : *found) {
                listing += QStringLiteral("  pattern %1: %2, %3, %4 -> %5")
                               .arg(p.id, counted(static_cast<int>(p.stops.size()), "stop"),
                                    counted(static_cast<int>(p.trips.size()), "trip"), name(p.stops.front()),
                                    name(p.stops.back()));
                if (p.firstDeparture >= 0)
                    listing += QStringLiteral(", first at %1").arg(clockText(p.firstDeparture));
                listing += QStringLiteral(", trip %1\n").arg(text(p.trips.front()));
            }
        }
        out += listing.toUtf8();
        return kGtfsClean;
    } catch (const FeedError &e) {
        err += QStringLiteral("hy3: %1\n").arg(e.message).toUtf8();
        return kGtfsNotWritten;
    }
}

int gtfsImport(const GtfsImportOptions &options, QByteArray &out, QByteArray &err)
{
    try {
        return import(options, out);
    } catch (const FeedError &e) {
        err += QStringLiteral("hy3: %1; nothing written\n").arg(e.message).toUtf8();
        return kGtfsNotWritten;
    }
}

} // namespace mirtos::hy3

#include "Gtfs.h"

#include "Prefectures.h"

#include "base/Cp932.h"
#include "base/Csv.h"
#include "base/CsvStream.h"
#include "base/SafeFile.h"
#include "farefile/FareFile.h"
#include "farefile/FareKind.h"
#include "farefile/Romaji.h"
#include "farefile/StopNames.h"
#include "farefile/TripTimes.h"
#include "sound/SpeechReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mirtos::hy3 {

namespace {

// Negative, so that it cannot be mistaken for a price of 0. The two meet again in the written
// rows, where import puts 0 for a missing fare.
constexpr int kMissing = -1;         // a stop pair without a fare
constexpr int kStepSoundColumn = 41; // the sample route's step sounds: 1 ordinary stop, 3 terminus
constexpr int kMaxRouteKey = 99999;  // the keypad takes five digits

// Anything that stops the import before a file is written.
struct FeedError {
    QString message;
};

constexpr qsizetype kChunkBytes = qsizetype{1} << 20;
constexpr qsizetype kMaxRecordBytes = 64 * 1024; // real records are under 1 KB

QString sizeText(qint64 bytes)
{
    if (bytes % (qint64{1} << 30) == 0)
        return QStringLiteral("%1 GB").arg(bytes >> 30);
    if (bytes % (qint64{1} << 20) == 0)
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    return QStringLiteral("%1 バイト").arg(bytes);
}

// Reads errno, so it must run before any other call that may set it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Owns one file descriptor and closes it on every way out, a thrown FeedError included. Copying is
// barred because two owners would close the same number twice, and by the second time it may
// belong to another file.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    // Gives the descriptor up: fd_ becomes -1, so the destructor leaves the number alone.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Opened without waiting for a writer, so that a FIFO is seen for what it
// is instead of blocking.
int openNonBlocking(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// The files of a feed, from a folder or from a .zip, each read as a stream
// of pieces. Only regular files are read; a zip entry is found by its plain
// file name, whatever folders its name holds, and never leaves memory.
class FeedFiles {
public:
    FeedFiles(const QString &path, const GtfsLimits &limits) : path_(path), limits_(limits)
    {
        Descriptor fd(openNonBlocking(path));
        if (fd.get() < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                throw FeedError{QStringLiteral("%1 というフォルダもファイルもありません").arg(path)};
            throw FeedError{QStringLiteral("%1 を開けません（%2）").arg(path, systemError())};
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            throw FeedError{QStringLiteral("%1 を開けません（%2）").arg(path, systemError())};
        if (S_ISDIR(st.st_mode))
            return; // a folder: each file is opened as it is read
        if (!S_ISREG(st.st_mode))
            throw FeedError{QStringLiteral("%1 はフォルダでも通常のファイルでもありません").arg(path)};
        if (st.st_size > limits_.feedBytes)
            throw FeedError{QStringLiteral("%1 はフィードの上限（%2）より大きいファイルです")
                                .arg(path, sizeText(limits_.feedBytes))};
        int code = 0;
        zip_ = zip_fdopen(fd.get(), ZIP_RDONLY, &code);
        if (!zip_) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const QString why = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            throw FeedError{QStringLiteral("%1 はフォルダでも読める .zip でもありません（%2）").arg(path, why)};
        }
        fd.release(); // the zip owns it
    }

    // `zip` must outlive the feed.
    FeedFiles(QByteArrayView zip, const GtfsLimits &limits) : path_(QStringLiteral("メモリー上の zip")), limits_(limits)
    {
        if (zip.size() > limits_.feedBytes)
            throw FeedError{QStringLiteral("%1 はフィードの上限（%2）より大きいファイルです")
                                .arg(path_, sizeText(limits_.feedBytes))};
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(zip.data(), static_cast<zip_uint64_t>(zip.size()), 0, &error);
        if (source)
            zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!zip_) {
            const QString why = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            if (source)
                zip_source_free(source);
            throw FeedError{QStringLiteral("%1 は読める .zip ではありません（%2）").arg(path_, why)};
        }
        zip_error_fini(&error);
    }

    ~FeedFiles()
    {
        if (zip_)
            zip_discard(zip_);
    }
    FeedFiles(const FeedFiles &) = delete;
    FeedFiles &operator=(const FeedFiles &) = delete;

    // Reads `name` as CSV, handing `body` the stream of its records; false
    // when the feed has no such file. Each file is read once, in pieces, its
    // bytes counted against the caps as they come.
    bool readCsv(const char *name, const std::function<void(CsvStream &)> &body)
    {
        const QString file = QString::fromLatin1(name);
        if (zip_)
            return readEntry(name, file, body);
        const QString filePath = QDir(path_).filePath(file);
        Descriptor fd(openNonBlocking(filePath));
        if (fd.get() < 0) {
            if (errno == ENOENT)
                return false;
            throw FeedError{QStringLiteral("%1 を開けません（%2）").arg(filePath, systemError())};
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            throw FeedError{QStringLiteral("%1 を開けません（%2）").arg(filePath, systemError())};
        if (!S_ISREG(st.st_mode))
            throw FeedError{QStringLiteral("%1 は通常のファイルではありません").arg(filePath)};
        qint64 total = 0;
        count(filePath, total, st.st_size); // refused before reading when it says it is too large
        total = 0;
        CsvStream csv(
            [&](char *into, qsizetype room) -> qsizetype {
                for (;;) {
                    const ssize_t got = ::read(fd.get(), into, static_cast<std::size_t>(room));
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got < 0)
                        throw FeedError{QStringLiteral("%1 を読めません（%2）").arg(filePath, systemError())};
                    count(filePath, total, got); // the file may grow while it is read
                    return got;
                }
            },
            kMaxRecordBytes, bufferFor(st.st_size));
        body(csv);
        inflated_ += total;
        return true;
    }

    // Holding `bytes` more of the feed; refused beyond the limit.
    void keep(qint64 bytes, const QString &file)
    {
        kept_ += bytes;
        if (kept_ > limits_.keptBytes)
            throw FeedError{QStringLiteral("%1: %2 を読むには、フィードを読むときのメモリーの上限（%3）では足りません")
                                .arg(path_, file, sizeText(limits_.keptBytes))};
    }
    void release(qint64 bytes) { kept_ -= bytes; }
    qint64 kept() const { return kept_; }

private:
    // A small file's reader is small: the fare tables are read for each
    // pattern. The reader grows past a longer record, or a file that grew.
    static qsizetype bufferFor(qint64 size)
    {
        return static_cast<qsizetype>(std::clamp<qint64>(size + 16, 4096, kChunkBytes));
    }

    // Adds `more` to the `total` of `file` read so far.
    void count(const QString &file, qint64 &total, qint64 more) const
    {
        total += more;
        if (total > limits_.fileBytes)
            throw FeedError{QStringLiteral("%1 はフィードの 1 ファイルの上限（%2）を超えています")
                                .arg(file, sizeText(limits_.fileBytes))};
        if (inflated_ + total > limits_.feedBytes)
            throw FeedError{QStringLiteral("%1 で、読んだファイルの合計がフィードの上限（%2）を超えます")
                                .arg(file, sizeText(limits_.feedBytes))};
    }

    // The one entry whose name, past its last folder, is `name`.
    std::optional<zip_uint64_t> locate(const char *name, const QString &file) const
    {
        const zip_int64_t n = zip_get_num_entries(zip_, 0);
        std::optional<zip_uint64_t> found;
        QByteArray foundName;
        for (zip_int64_t i = 0; i < n; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            const char *entry = zip_get_name(zip_, index, ZIP_FL_ENC_RAW);
            if (!entry)
                continue;
            const QByteArrayView whole(entry);
            const qsizetype slash = std::max(whole.lastIndexOf('/'), whole.lastIndexOf('\\'));
            if (whole.sliced(slash + 1) != QByteArrayView(name))
                continue;
            if (found)
                throw FeedError{QStringLiteral("%1: %2 という名前の項目が 2 つあります（%3 と %4）")
                                    .arg(path_, file, QString::fromUtf8(foundName), QString::fromUtf8(entry))};
            found = index;
            foundName = QByteArray(entry);
        }
        return found;
    }

    bool readEntry(const char *name, const QString &file, const std::function<void(CsvStream &)> &body)
    {
        const std::optional<zip_uint64_t> index = locate(name, file);
        if (!index)
            return false;
        const QString where = QStringLiteral("%1: %2").arg(path_, file);
        const auto fail = [&] {
            return FeedError{
                QStringLiteral("%1: %2 を読めません（%3）").arg(path_, file, QString::fromUtf8(zip_strerror(zip_)))};
        };
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip_, *index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            if ((mode & S_IFMT) != 0 && !S_ISREG(mode))
                throw FeedError{QStringLiteral("%1 は通常のファイルではありません").arg(where)};
        }
        qint64 total = 0;
        zip_stat_t st;
        zip_stat_init(&st);
        const bool stated = zip_stat_index(zip_, *index, 0, &st) == 0;
        // A size the entry admits to is refused before anything is inflated.
        if (stated && (st.valid & ZIP_STAT_SIZE))
            count(where, total, static_cast<qint64>(std::min<zip_uint64_t>(st.size, zip_uint64_t{1} << 62)));
        total = 0;
        // Text that inflates far more than real tables do is a bomb, whatever
        // size it admits to.
        qint64 inflatedCap = limits_.fileBytes;
        if (stated && (st.valid & ZIP_STAT_COMP_SIZE))
            inflatedCap = std::max(limits_.ratioFreeBytes,
                                   static_cast<qint64>(std::min<zip_uint64_t>(st.comp_size, zip_uint64_t{1} << 40)) *
                                       std::max<qint64>(limits_.inflateRatio, 1));
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> f(zip_fopen_index(zip_, *index, 0), zip_fclose);
        if (!f)
            throw fail();
        CsvStream csv(
            [&](char *into, qsizetype room) -> qsizetype {
                const zip_int64_t got = zip_fread(f.get(), into, static_cast<zip_uint64_t>(room));
                if (got < 0)
                    throw fail();
                count(where, total, got); // what it inflates to, whatever it admits to
                if (total > inflatedCap)
                    throw FeedError{
                        QStringLiteral(
                            "%1 は圧縮された大きさの %2 倍より大きく展開されます。壊れた zip か zip 爆弾です")
                            .arg(where)
                            .arg(limits_.inflateRatio)};
                return static_cast<qsizetype>(got);
            },
            kMaxRecordBytes,
            bufferFor(stated && (st.valid & ZIP_STAT_SIZE)
                          ? static_cast<qint64>(std::min<zip_uint64_t>(st.size, kChunkBytes))
                          : kChunkBytes));
        body(csv);
        inflated_ += total;
        return true;
    }

    QString path_;
    GtfsLimits limits_;
    zip_t *zip_ = nullptr;
    qint64 inflated_ = 0; // all files read so far
    // Estimated bytes the loaders hold at present; see keep().
    qint64 kept_ = 0;
};

// One record of a table, its fields views into the reader's buffer.
struct Row {
    const CsvStream &csv;
    int line;
};

// One CSV file of the feed, its columns found by name.
struct Table {
    QString name;
    // Header name to position. readTable lets the first of two equal names win.
    QHash<QByteArray, int> columns;

    int column(const char *c) const { return columns.value(QByteArray(c), -1); }
    int required(const char *c) const
    {
        const int i = column(c);
        if (i < 0)
            throw FeedError{QStringLiteral("%1 に %2 の列がありません").arg(name, QString::fromLatin1(c))};
        return i;
    }
    static QByteArrayView view(const Row &r, int c) { return r.csv.field(c); }
    static QByteArray field(const Row &r, int c) { return r.csv.field(c).toByteArray(); }
    // What keeping the record's fields holds: their text and, for each, a
    // string's header and heap block.
    static qint64 cost(const Row &r)
    {
        qint64 bytes = 0;
        for (qsizetype i = 0; i < r.csv.size(); ++i)
            bytes += r.csv.field(i).size();
        return 2 * bytes + 48 * (r.csv.size() + 1);
    }
};

FeedError tooLongRecord(const QString &table, int line)
{
    return FeedError{
        QStringLiteral("%1:%2: %3 バイトより長いレコードがあります").arg(table).arg(line).arg(kMaxRecordBytes)};
}

// Streams `name` through `header`, called once with the columns (none when
// the file is missing or empty), and `row`, called for each later record.
// A record past kMaxRecordBytes refuses the file.
void readTable(FeedFiles &feed, const char *name, bool required, const std::function<void(const Table &)> &header,
               const std::function<void(const Table &, const Row &)> &row)
{
    Table t;
    t.name = QString::fromLatin1(name);
    bool headed = false;
    const bool found = feed.readCsv(name, [&](CsvStream &csv) {
        while (csv.next()) {
            const Row r{csv, csv.line()};
            if (headed) {
                row(t, r);
                continue;
            }
            for (int i = 0; i < csv.size(); ++i) {
                const QByteArray column = Table::field(r, i);
                if (!t.columns.contains(column))
                    t.columns.insert(column, i);
            }
            headed = true;
            header(t);
        }
        if (csv.tooLong())
            throw tooLongRecord(t.name, csv.line());
    });
    if (!found && required)
        throw FeedError{QStringLiteral("フィードに %1 がありません").arg(t.name)};
    if (!headed)
        header(t);
}

QString text(const QByteArray &utf8)
{
    return QString::fromUtf8(utf8);
}

// Both markers are negative, so a test for >= 0 accepts a real time, midnight included.
constexpr int kNoTime = -1;  // the field is empty
constexpr int kBadTime = -2; // the field holds something else than a time
constexpr int kMaxHours = 99;

// GTFS allows 25:10:00 and, in GTFS-JP feeds, 6:28:00. Minutes and seconds
// are below 60; hours below 100 (a service day runs past midnight, not for days).
int secondsOf(QByteArrayView time)
{
    // H:MM:SS and HH:MM:SS, as nearly every row has them, without the split.
    if (const qsizetype n = time.size(); n == 7 || n == 8) {
        const auto digit = [&](qsizetype i) { return time[i] >= '0' && time[i] <= '9'; };
        const auto two = [&](qsizetype i) { return (time[i] - '0') * 10 + (time[i + 1] - '0'); };
        const qsizetype h = n - 6; // the digits of the hours
        if (digit(0) && digit(h - 1) && time[h] == ':' && digit(h + 1) && digit(h + 2) && time[h + 3] == ':' &&
            digit(h + 4) && digit(h + 5)) {
            const int hours = h == 1 ? time[0] - '0' : two(0), minutes = two(h + 1), seconds = two(h + 4);
            return minutes > 59 || seconds > 59 ? kBadTime : (hours * 60 + minutes) * 60 + seconds;
        }
    }
    const QByteArrayView t = time.trimmed();
    if (t.isEmpty())
        return kNoTime;
    int total = 0, parts = 0;
    for (qsizetype at = 0; at <= t.size(); ++parts) {
        qsizetype end = t.indexOf(':', at);
        if (end < 0)
            end = t.size();
        const QByteArrayView p = t.sliced(at, end - at);
        if (parts == 3 || p.isEmpty() || p.size() > 2 ||
            !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return kBadTime;
        const int v = p.size() == 1 ? p[0] - '0' : (p[0] - '0') * 10 + (p[1] - '0');
        if (v > (parts == 0 ? kMaxHours : 59))
            return kBadTime;
        total = total * 60 + v;
        at = end + 1;
    }
    return parts == 3 ? total : kBadTime;
}

// Hours run past 24, as in the feed: 90600 gives "25:10". Seconds are cut off, not rounded.
QString clockText(int seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
}

// Katakana lie 0x60 above the matching hiragana: U+3042 becomes U+30A2. The iteration marks U+309D
// and U+309E shift the same way; other characters stay as they are.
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
    QByteArray network; // network_id, for the newer fare files' leg rules
};

std::vector<Route> loadRoutes(FeedFiles &feed)
{
    std::vector<Route> routes;
    int id = -1, shortName = -1, longName = -1, network = -1;
    readTable(
        feed, "routes.txt", true,
        [&](const Table &t) {
            id = t.required("route_id");
            shortName = t.column("route_short_name");
            longName = t.column("route_long_name");
            network = t.column("network_id");
        },
        [&](const Table &t, const Row &r) {
            feed.keep(Table::cost(r), t.name);
            routes.push_back({Table::field(r, id), text(Table::field(r, shortName)), text(Table::field(r, longName)),
                              Table::field(r, network).trimmed()});
        });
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

int digitValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
        return c.unicode() - 0xFF10;
    return -1;
}

// The number the short name gives the keypad: the whole name when it is a
// number ("57", "５７"), else its one run of digits ("川57" is 57; "57-2"
// has two and gives none). Nothing beyond five digits.
std::optional<int> keyInName(const QString &shortName)
{
    std::optional<int> key;
    bool inRun = false;
    qint64 value = 0;
    for (const QChar c : shortName) {
        const int digit = digitValue(c);
        if (digit < 0) {
            inRun = false;
            continue;
        }
        if (!inRun && key)
            return std::nullopt; // a second run of digits
        if (!inRun)
            value = 0;
        inRun = true;
        value = value * 10 + digit;
        if (value > kMaxRouteKey)
            return std::nullopt;
        key = static_cast<int>(value);
    }
    return key;
}

// Each route's key, in the order of routes.txt, all different: the number
// in its short name unless an earlier route took it, else the lowest key
// from 1 that no route has.
std::vector<int> routeKeys(const std::vector<Route> &routes)
{
    std::vector<int> keys(routes.size(), -1);
    QSet<int> taken;
    for (std::size_t i = 0; i < routes.size(); ++i)
        if (const auto key = keyInName(routes[i].shortName); key && !taken.contains(*key)) {
            keys[i] = *key;
            taken.insert(*key);
        }
    int next = 1;
    for (int &key : keys) {
        if (key >= 0)
            continue;
        while (taken.contains(next))
            ++next;
        key = next;
        taken.insert(next);
    }
    return keys;
}

struct Stop {
    QString name;
    QByteArray zone;
    QByteArray parent;                              // parent_station
    bool station = false;                           // location_type 1
    std::optional<std::pair<double, double>> where; // stop_lat, stop_lon
};

// `order`, when given, gets the stop ids in file order.
QHash<QByteArray, Stop> loadStops(FeedFiles &feed, std::vector<QByteArray> *order = nullptr)
{
    QHash<QByteArray, Stop> stops;
    int id = -1, name = -1, zone = -1, parent = -1, type = -1, lat = -1, lon = -1;
    readTable(
        feed, "stops.txt", true,
        [&](const Table &t) {
            lat = t.column("stop_lat");
            lon = t.column("stop_lon");
            id = t.required("stop_id");
            name = t.required("stop_name");
            zone = t.column("zone_id");
            parent = t.column("parent_station");
            type = t.column("location_type");
        },
        [&](const Table &t, const Row &r) {
            const QByteArray stopId = Table::field(r, id);
            feed.keep(Table::cost(r), t.name);
            if (order && !stops.contains(stopId)) {
                feed.keep(2 * stopId.size() + 64, t.name);
                order->push_back(stopId);
            }
            bool latOk = false, lonOk = false;
            const double latitude = Table::field(r, lat).trimmed().toDouble(&latOk);
            const double longitude = Table::field(r, lon).trimmed().toDouble(&lonOk);
            stops.insert(stopId, {text(Table::field(r, name)).trimmed(), Table::field(r, zone),
                                  Table::field(r, parent).trimmed(), Table::field(r, type).trimmed() == "1",
                                  latOk && lonOk ? std::optional(std::pair(latitude, longitude)) : std::nullopt});
        });
    return stops;
}

// The operator's address (agency_jp.txt), empty when the feed has none.
QString agencyAddress(FeedFiles &feed)
{
    QString address;
    int column = -1;
    readTable(
        feed, "agency_jp.txt", false, [&](const Table &t) { column = t.column("agency_address"); },
        [&](const Table &, const Row &r) {
            if (address.isEmpty())
                address = text(Table::field(r, column)).trimmed();
        });
    return address;
}

// What translations.txt says about stop names: the Japanese name to show,
// the reading in katakana and the names in the other languages.
struct Names {
    QHash<QString, QString> nameByText;    // old form: trans_id -> ja
    QHash<QByteArray, QString> nameByStop; // newer form: stop id -> ja
    std::vector<std::pair<QString, QString>> readings;
    QHash<QString, QString> readingByText;    // surface -> reading
    QHash<QByteArray, QString> readingByStop; // newer form: stop id -> reading
    // By languageIndex(); Ja stays empty (nameBy* hold it).
    std::array<QHash<QString, QString>, kLanguageCount> byText;
    std::array<QHash<QByteArray, QString>, kLanguageCount> byStop;
    bool any = false; // the feed names a stop in a language or gives a reading

    QString display(const QByteArray &id, const Stop &stop) const
    {
        // A translation made for this very stop goes before one made for its text, which serves
        // every stop of that name. Without either, the name in stops.txt stands.
        if (const auto it = nameByStop.constFind(id); it != nameByStop.cend())
            return *it;
        return nameByText.value(stop.name, stop.name);
    }
};

// A feed's language code as the names file's language; the region forms
// zh-CN and zh-TW tell the script as well.
std::optional<Language> feedLanguage(const QByteArray &code)
{
    const QString c = QString::fromLatin1(code).trimmed();
    for (const char16_t *hans : {u"zh-CN", u"zh-SG"})
        if (c.compare(QStringView(hans), Qt::CaseInsensitive) == 0)
            return Language::ZhHans;
    for (const char16_t *hant : {u"zh-TW", u"zh-HK", u"zh-MO"})
        if (c.compare(QStringView(hant), Qt::CaseInsensitive) == 0)
            return Language::ZhHant;
    const std::optional<Language> l = languageFromCode(c);
    return l == Language::Ja ? std::nullopt : l;
}

Names loadNames(FeedFiles &feed, const QHash<QByteArray, Stop> &stops)
{
    Names names;
    QSet<QString> read;
    const auto addReading = [&](const QString &surface, const QString &reading) {
        if (surface.isEmpty() || reading.isEmpty() || read.contains(surface))
            return;
        read.insert(surface);
        names.readings.emplace_back(surface, toKatakana(reading));
        names.readingByText.insert(surface, reading);
        names.any = true;
    };
    const auto addName = [&](Language language, const QString &surface, const QByteArray &stopId, const QString &name) {
        if (name.isEmpty())
            return;
        names.any = true;
        if (!surface.isEmpty() && !names.byText[languageIndex(language)].contains(surface))
            names.byText[languageIndex(language)].insert(surface, name);
        if (!stopId.isEmpty())
            names.byStop[languageIndex(language)].insert(stopId, name);
    };
    enum { None, ByText, ByRecord } form = None;
    int id = -1, lang = -1, translation = -1, table = -1, fieldName = -1, record = -1, value = -1;
    readTable(
        feed, "translations.txt", false,
        [&](const Table &t) {
            if (t.column("trans_id") >= 0) {
                // The first GTFS-JP edition: the Japanese text itself is the key.
                form = ByText;
                id = t.required("trans_id");
                lang = t.required("lang");
                translation = t.required("translation");
            } else if (t.column("table_name") >= 0) {
                // The later form, keyed by the text or by the record.
                form = ByRecord;
                table = t.required("table_name");
                fieldName = t.required("field_name");
                lang = t.required("language");
                translation = t.required("translation");
                record = t.column("record_id");
                value = t.column("field_value");
            }
        },
        [&](const Table &t, const Row &r) {
            if (form == ByText) {
                const QByteArray l = Table::field(r, lang);
                const QString key = text(Table::field(r, id)).trimmed(),
                              v = text(Table::field(r, translation)).trimmed();
                if (l == "ja-Hrkt") {
                    feed.keep(Table::cost(r), t.name);
                    addReading(key, v);
                } else if (l == "ja" && !v.isEmpty()) {
                    feed.keep(Table::cost(r), t.name);
                    names.nameByText.insert(key, v);
                } else if (const std::optional<Language> language = feedLanguage(l)) {
                    feed.keep(Table::cost(r), t.name);
                    addName(*language, key, {}, v);
                }
            } else if (form == ByRecord) {
                if (Table::field(r, table) != "stops" || Table::field(r, fieldName) != "stop_name")
                    return;
                const QByteArray l = Table::field(r, lang), stopId = Table::field(r, record);
                const QString tr = text(Table::field(r, translation)).trimmed();
                QString surface = text(Table::field(r, value)).trimmed();
                if (surface.isEmpty() && stops.contains(stopId))
                    surface = stops.value(stopId).name;
                if (l == "ja-Hrkt") {
                    feed.keep(Table::cost(r), t.name);
                    addReading(surface, tr);
                    if (!stopId.isEmpty() && !tr.isEmpty())
                        names.readingByStop.insert(stopId, tr);
                } else if (l == "ja" && !tr.isEmpty()) {
                    feed.keep(Table::cost(r), t.name);
                    if (!stopId.isEmpty())
                        names.nameByStop.insert(stopId, tr);
                    else
                        names.nameByText.insert(surface, tr);
                } else if (const std::optional<Language> language = feedLanguage(l)) {
                    feed.keep(Table::cost(r), t.name);
                    addName(*language, surface, stopId, tr);
                }
            }
        });
    return names;
}

// --- the names the board shows ---

// A platform designation at the end of a name, after any blanks:
// 「１番のりば」「第2乗り場」「Aのりば」「3・4番のりば」, 「のりば3」「乗り場Ａ１」, and
// one in brackets, 「(A)」「（１）」「［2番］」「(1番のりば)」; digits and letters
// half- or full-width. A number glued to a letter or digit before it
// (「国道2461番のりば」) is taken for part of the name.
const QRegularExpression &platformSuffix()
{
    static const QRegularExpression suffix = [] {
        const QString digit = QStringLiteral("[0-9０-９]");
        const QString letter = QStringLiteral("[A-Za-zＡ-Ｚａ-ｚ]");
        const QString fresh = QStringLiteral("(?<![0-9０-９A-Za-zＡ-Ｚａ-ｚ])");
        const QString blanks = QStringLiteral("[\\s　]*");
        // 1, 12, 3・4, A, A1
        const QString mark = QStringLiteral("%1(?:%2%3{0,2}|%3{1,2}(?:[・、,]%3{1,2})*)").arg(fresh, letter, digit);
        const QString noriba = QStringLiteral("(?:のりば|のり場|乗り場|乗場)");
        const QString before = QStringLiteral("第?%1番?%2").arg(mark, noriba);
        const QString after = QStringLiteral("%1%2第?%3番?").arg(noriba, blanks, mark);
        const QString bare = QStringLiteral("第?%1番?").arg(mark);
        const QString bracketed =
            QStringLiteral("[(（\\[［〔【]%1(?:%2|%3|%4)%1[)）\\]］〕】]").arg(blanks, before, after, bare);
        return QRegularExpression(QStringLiteral("%1(?:%2|%3|%4)\\z").arg(blanks, before, after, bracketed));
    }();
    return suffix;
}

bool latinLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0xFF21 && u <= 0xFF3A) ||
           (u >= 0xFF41 && u <= 0xFF5A);
}

// Whether what is left before a platform designation still names the stop
// by itself: not empty, not a lone letter or number (「A1番のりば」), not
// ending in a joining mark (「駅前・1番のりば」) or in 「バス」 (「駅前バスのりば1」
// names the stand, not the stop).
bool namesTheStop(const QString &rest)
{
    if (rest.isEmpty() || rest.endsWith(u"バス"))
        return false;
    const QChar last = rest.back();
    if (last.isPunct() && last.category() != QChar::Punctuation_Close)
        return false;
    int latin = 0;
    for (const QChar c : rest) {
        if (!c.isLetter())
            continue;
        if (!latinLetter(c))
            return true; // kanji, kana
        ++latin;
    }
    return latin >= 2;
}

// Where the board's name for a stop comes from.
struct BoardName {
    enum Source { Own, Parent, WithoutPlatform };
    QString name;
    Source source = Own;
    QByteArray parent;     // Parent: the stop whose name it is
    QByteArray lostParent; // a parent_station that stops.txt does not hold
};

// The parent station's name; for a stop without one, its own name without
// a platform designation. A boarding area's station is its platform's
// parent; a parent that names no parent of its own is taken for the station
// even when its location_type is not 1. Three steps at most: parents that
// run in a circle end there.
BoardName boardName(const QByteArray &id, const Stop &stop, const QHash<QByteArray, Stop> &stops, const Names &names,
                    bool keepPlatform)
{
    BoardName b;
    b.name = names.display(id, stop);
    if (keepPlatform)
        return b;
    QByteArray at = stop.parent;
    for (int step = 0; step < 3 && !at.isEmpty() && at != id; ++step) {
        const auto parent = stops.constFind(at);
        if (parent == stops.cend()) {
            b.lostParent = at;
            break;
        }
        if (parent->station || parent->parent.isEmpty()) {
            const QString name = names.display(at, *parent);
            if (!name.isEmpty()) {
                b.name = name;
                b.source = BoardName::Parent;
                b.parent = at;
                return b;
            }
            break;
        }
        at = parent->parent;
    }
    const QString shorter = gtfsNameWithoutPlatform(b.name);
    if (shorter != b.name) {
        b.name = shorter;
        b.source = BoardName::WithoutPlatform;
    }
    return b;
}

// --- the names in other languages ---

bool digitChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
}

// A name no translation covers whole, made of translated parts where they
// cover it: 「川崎駅西口」「59」「番のりば」 gives "Kawasaki Station West Gate
// 59th Pole". A run of digits is a part of its own, kept as the digits; the
// fewest parts win. `spaced` puts a blank between parts, except after a
// number before a part that does not start with a capital ("59th",
// "59번"). Empty when the parts leave some of it out or it is one part.
QString joinedParts(const QString &name, const QHash<QString, QString> &parts, bool spaced)
{
    const qsizetype n = name.size();
    if (n < 2 || n > 200 || parts.isEmpty())
        return {};
    struct Step {
        int count = -1; // parts up to here; -1 unreached
        qsizetype from = 0;
        QString text;
        bool number = false;
    };
    std::vector<Step> best(static_cast<std::size_t>(n + 1));
    best[0].count = 0;
    const auto reach = [&](qsizetype from, qsizetype to, const QString &text, bool number) {
        Step &s = best[static_cast<std::size_t>(to)];
        const int count = best[static_cast<std::size_t>(from)].count + 1;
        if (s.count < 0 || count < s.count)
            s = {count, from, text, number};
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (best[static_cast<std::size_t>(i)].count < 0)
            continue;
        if (digitChar(name[i])) {
            qsizetype j = i;
            QString digits;
            for (; j < n && digitChar(name[j]); ++j)
                digits += QChar(name[j] >= u'０' ? u'0' + (name[j].unicode() - u'０') : name[j].unicode());
            reach(i, j, digits, true);
        }
        for (qsizetype len = 1; i + len <= n; ++len)
            if (const auto it = parts.constFind(name.mid(i, len)); it != parts.cend() && !it->isEmpty())
                reach(i, i + len, *it, false);
    }
    if (best[static_cast<std::size_t>(n)].count < 2)
        return {};
    std::vector<const Step *> chain;
    for (qsizetype at = n; at > 0; at = best[static_cast<std::size_t>(at)].from)
        chain.push_back(&best[static_cast<std::size_t>(at)]);
    if (std::all_of(chain.begin(), chain.end(), [](const Step *s) { return s->number; }))
        return {};
    QString out;
    const Step *before = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Step *s = *it;
        if (before && spaced && !(before->number && !s->text.front().isUpper()))
            out += u' ';
        out += s->text;
        before = s;
    }
    return out;
}

// Stop `name`'s name in `language`: the feed's for the stop `id` (empty
// when the name is not that stop's own), else for the text, else from parts.
QString nameIn(Language language, const QByteArray &id, const QString &name, const Names &names)
{
    const std::size_t i = languageIndex(language);
    if (const auto it = names.byStop[i].constFind(id); !id.isEmpty() && it != names.byStop[i].cend())
        return *it;
    if (const auto it = names.byText[i].constFind(name); it != names.byText[i].cend())
        return *it;
    return joinedParts(name, names.byText[i], language == Language::En || language == Language::Ko);
}

QString readingIn(const QByteArray &id, const QString &name, const Names &names)
{
    if (const auto it = names.readingByStop.constFind(id); !id.isEmpty() && it != names.readingByStop.cend())
        return *it;
    if (const auto it = names.readingByText.constFind(name); it != names.readingByText.cend())
        return *it;
    return joinedParts(name, names.readingByText, false);
}

// A stop's names in every language, as the names file holds them: the
// feed's, and where it has no English, the sign guideline's form from the
// reading (`englishMade` set, `reading` the reading it was made from).
struct StopNamesInFeed {
    std::array<QString, kLanguageCount> names;
    bool englishMade = false;
    QString reading;
};

StopNamesInFeed namesOfStop(const QByteArray &id, const QString &boardName, const Names &names)
{
    StopNamesInFeed out;
    out.names[languageIndex(Language::Ja)] = boardName;
    for (const Language language : kLanguages)
        if (language != Language::Ja)
            out.names[languageIndex(language)] = StopNames::folded(nameIn(language, id, boardName, names));
    QString &english = out.names[languageIndex(Language::En)];
    if (english.isEmpty()) {
        out.reading = readingIn(id, boardName, names);
        if (const std::optional<QString> made = englishStopName(boardName, out.reading)) {
            english = *made;
            // A name in Latin letters is its own English, made from nothing.
            out.englishMade = !out.reading.isEmpty();
        }
    }
    return out;
}

// The stop whose own name the board shows: nothing for a name cut from it.
QByteArray namedStop(const QByteArray &id, const BoardName &board)
{
    return board.source == BoardName::Parent ? board.parent : board.source == BoardName::Own ? id : QByteArray();
}

// --- trip patterns ---

struct Pattern {
    // Its place in the route's list, counted from 1, so it depends on the order of trips.txt.
    QString id;
    std::vector<QByteArray> stops;
    // In trips.txt order and not empty, since a pattern is made together with its first trip.
    std::vector<QByteArray> trips;
    int firstDeparture = -1; // seconds; -1 when no trip gives a time
};

// One call of a trip, as stop_times.txt gives it.
struct TimedCall {
    qint32 sequence = 0;
    QByteArray stop;
    int arrival = kNoTime, departure = kNoTime; // kNoTime also for a time that is not one
    bool timepoint = true;                      // timepoint 0: the times are approximate
    double distance = -1;                       // shape_dist_traveled; negative when not given
};

// What stop_times.txt gives for the trips asked for: each route's distinct
// stop sequences, and the calls of each pattern's first trip and of one
// trip named, in stop_sequence order (ties keep their file order).
struct StopTimes {
    QHash<QByteArray, std::vector<Pattern>> patterns;
    QHash<QByteArray, std::vector<TimedCall>> calls;
};

constexpr int kMaxReportedTimes = 20;

// Text keys looked up by a view of the reader's buffer, without a copy.
struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using ViewIndex = std::unordered_map<std::string, qint32, ViewHash, std::equal_to<>>;

std::string_view viewOf(QByteArrayView v)
{
    return {v.data(), static_cast<std::size_t>(v.size())};
}

// What a key of a ViewIndex holds: its text, the node and the bucket.
qint64 indexCost(qsizetype keyBytes)
{
    return keyBytes + 80;
}

// stop_sequence as QByteArrayView::toInt reads it, plain digits without
// its general parse.
int sequenceOf(QByteArrayView text, bool &ok)
{
    if (text.size() > 0 && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        ok = true;
        int v = 0;
        for (const char c : text)
            v = v * 10 + (c - '0');
        return v;
    }
    return text.toInt(&ok);
}

// The calls a trip of `n` is counted as holding: it grows by 8, then by
// doubling (8, 16, 32, ...).
std::size_t countedCalls(std::size_t n)
{
    return n == 0 ? 0 : std::max<std::size_t>(8, std::bit_ceil((n + 7) / 8) * 8);
}

constexpr std::uint32_t kStopGuesses = 1 << 16;

// Equal bytes, compared in place: ids are a few bytes long, shorter than a
// call of memcmp.
bool sameText(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
bool sameText(std::string_view a, std::string_view b)
{
    return sameText(QByteArrayView(a.data(), static_cast<qsizetype>(a.size())),
                    QByteArrayView(b.data(), static_cast<qsizetype>(b.size())));
}

// Thrown inside loadPatterns when a trip's rows come back after another's.
struct Interleaved {};

// Patterns are numbered per route in the order their first trip has in
// trips.txt; `onlyRoute` empty: every route. stop_times.txt is read once:
// as real feeds write it, each trip's rows together, so that a trip is
// settled when the next begins and only its own rows are held. A feed whose
// trips' rows are interleaved is read a second time, holding every trip's
// rows to the end. Times that are not times go to `doubts`, the first few
// with their line.
StopTimes loadPatterns(FeedFiles &feed, const QByteArray &onlyRoute, const QByteArray &wantedTrip, QStringList &doubts)
{
    std::vector<QByteArray> routeIds; // of the trips kept
    QHash<QByteArray, qint32> routeIndex;
    std::vector<qint32> tripRoute;
    std::vector<QByteArray> tripIds;
    ViewIndex tripIndex;
    {
        int route = -1, id = -1;
        readTable(
            feed, "trips.txt", true,
            [&](const Table &t) {
                route = t.required("route_id");
                id = t.required("trip_id");
            },
            [&](const Table &t, const Row &r) {
                const QByteArrayView routeId = Table::view(r, route), tripId = Table::view(r, id);
                if ((!onlyRoute.isEmpty() && routeId != onlyRoute) || tripIndex.count(viewOf(tripId)))
                    return;
                auto known = routeIndex.constFind(routeId.toByteArray());
                if (known == routeIndex.cend()) {
                    feed.keep(2 * routeId.size() + 96, t.name);
                    known = routeIndex.insert(routeId.toByteArray(), static_cast<qint32>(routeIds.size()));
                    routeIds.push_back(routeId.toByteArray());
                }
                feed.keep(indexCost(tripId.size()) + tripId.size() + 40, t.name);
                tripIndex.emplace(std::string(viewOf(tripId)), static_cast<qint32>(tripIds.size()));
                tripIds.push_back(tripId.toByteArray());
                tripRoute.push_back(*known);
            });
    }
    const qint32 wanted = [&] {
        const auto it = tripIndex.find(viewOf(wantedTrip));
        return wantedTrip.isEmpty() || it == tripIndex.end() ? -1 : it->second;
    }();

    // A call as read, before its trip is settled.
    struct Call {
        qint32 sequence, stop; // stop: index in stopIds
        qint32 arrival, departure;
        double distance;
        bool timepoint;
    };
    struct Seen {
        qint32 route;
        std::vector<qint32> stops;
        std::vector<qint32> trips; // in the order they were settled
        qint32 firstTrip;          // in trips.txt
        int firstDeparture = -1;
    };
    const qint32 tripCount = static_cast<qint32>(tripIds.size());
    std::vector<QByteArray> stopIds;
    ViewIndex stopIndex;
    std::vector<Seen> seen;
    QHash<QByteArray, qint32> seenIndex; // route and stop sequence -> index in seen
    QHash<qint32, std::vector<TimedCall>> keptCalls;
    QByteArray key; // of the trip being settled: its route and stops

    const auto readOnce = [&](bool holdAll) {
        std::vector<std::vector<Call>> calls(static_cast<std::size_t>(tripCount));
        // A settled trip's storage, taken by the next trip that begins: the
        // memory is counted as if each trip grew its own (see countedCalls).
        std::vector<Call> spare;
        std::vector<char> settled(static_cast<std::size_t>(tripCount), 0);
        const auto settle = [&](qint32 trip) {
            std::vector<Call> &c = calls[static_cast<std::size_t>(trip)];
            settled[static_cast<std::size_t>(trip)] = 1;
            if (c.empty())
                return;
            const auto bySequence = [](const Call &a, const Call &b) { return a.sequence < b.sequence; };
            if (!std::is_sorted(c.begin(), c.end(), bySequence)) // feeds write them in order
                std::stable_sort(c.begin(), c.end(), bySequence);
            // The time at the lowest sequence, the first such row.
            const Call *first = &c.front();
            const int start = first->departure >= 0 ? first->departure : first->arrival >= 0 ? first->arrival : -1;
            const qint32 route = tripRoute[static_cast<std::size_t>(trip)];
            // Built in place: one buffer for every trip, copied only for a new pattern.
            key.resize(static_cast<qsizetype>(sizeof route + sizeof(qint32) * c.size()));
            char *at = key.data();
            std::memcpy(at, &route, sizeof route);
            at += sizeof route;
            for (const Call &call : c) {
                std::memcpy(at, &call.stop, sizeof call.stop);
                at += sizeof call.stop;
            }
            qint32 index = seenIndex.value(key, -1);
            if (index < 0) {
                feed.keep(2 * key.size() + qint64{sizeof(Seen)} + 4 * static_cast<qint64>(c.size()) + 96,
                          QStringLiteral("stop_times.txt"));
                index = static_cast<qint32>(seen.size());
                seenIndex.insert(key, index);
                Seen s{route, {}, {}, trip};
                for (const Call &call : c)
                    s.stops.push_back(call.stop);
                seen.push_back(std::move(s));
            }
            Seen &s = seen[static_cast<std::size_t>(index)];
            feed.keep(8, QStringLiteral("stop_times.txt"));
            s.trips.push_back(trip);
            if (start >= 0 && (s.firstDeparture < 0 || start < s.firstDeparture))
                s.firstDeparture = start;
            const bool firstOfPattern = s.trips.size() == 1 || trip < s.firstTrip;
            if (firstOfPattern)
                s.firstTrip = trip;
            if (firstOfPattern || trip == wanted) {
                std::vector<TimedCall> timed;
                timed.reserve(c.size());
                for (const Call &call : c)
                    timed.push_back({call.sequence, stopIds[static_cast<std::size_t>(call.stop)],
                                     std::max(call.arrival, kNoTime), std::max(call.departure, kNoTime), call.timepoint,
                                     call.distance});
                feed.keep(qint64{sizeof(TimedCall)} * static_cast<qint64>(c.size()) + 64,
                          QStringLiteral("stop_times.txt"));
                keptCalls.insert(trip, std::move(timed));
            }
            feed.release(qint64{sizeof(Call)} * static_cast<qint64>(countedCalls(c.size())));
            c.clear();
            if (c.capacity() > spare.capacity())
                spare.swap(c);
            std::vector<Call>().swap(c);
        };

        int badTimes = 0;
        qint32 current = -1, lastTrip = -1;
        std::string currentId;
        // Trips repeat their stops: the stop that followed a stop on the
        // route last time (or began a trip of it) is tried before the index,
        // from a small table of guesses, each checked against the text.
        struct Guess {
            qint32 route = -1, previous = -1, stop = -1;
        };
        std::vector<Guess> guesses(kStopGuesses);
        qint32 previousStop = -1;
        int trip = -1, stop = -1, sequence = -1, departure = -1, arrival = -1, timepoint = -1, distance = -1;
        readTable(
            feed, "stop_times.txt", true,
            [&](const Table &t) {
                trip = t.required("trip_id");
                stop = t.required("stop_id");
                sequence = t.required("stop_sequence");
                departure = t.column("departure_time");
                arrival = t.column("arrival_time");
                timepoint = t.column("timepoint");
                // The first GTFS-JP feeds name it shape_dist_travel.
                distance = t.column("shape_dist_traveled");
                if (distance < 0)
                    distance = t.column("shape_dist_travel");
            },
            [&](const Table &t, const Row &r) {
                const std::string_view tripId = viewOf(Table::view(r, trip));
                if (!sameText(tripId, currentId)) {
                    // Most feeds keep the order of trips.txt.
                    qint32 next = lastTrip + 1;
                    if (next >= tripCount || !sameText(tripIds[static_cast<std::size_t>(next)], tripId)) {
                        const auto it = tripIndex.find(tripId);
                        next = it == tripIndex.end() ? -1 : it->second;
                    }
                    if (next >= 0)
                        lastTrip = next;
                    previousStop = -1;
                    if (next >= 0 && settled[static_cast<std::size_t>(next)])
                        throw Interleaved{};
                    if (current >= 0 && !holdAll)
                        settle(current);
                    current = next;
                    currentId.assign(tripId);
                }
                if (current < 0)
                    return;
                bool ok = false;
                const QByteArrayView seqText = Table::view(r, sequence);
                const int seq = sequenceOf(seqText, ok);
                if (!ok)
                    throw FeedError{
                        QStringLiteral("stop_times.txt:%1: stop_sequence「%2」が 32 ビットに収まる整数ではありません")
                            .arg(r.line)
                            .arg(text(seqText.toByteArray()))};
                const auto timeOf = [&](int column, const char *name) {
                    const int time = secondsOf(Table::view(r, column));
                    if (time == kBadTime && ++badTimes <= kMaxReportedTimes)
                        doubts << QStringLiteral("stop_times.txt:%1: %2「%3」は時刻（H:MM:SS、時は %4 未満）ではない"
                                                 "ので使いません")
                                      .arg(r.line)
                                      .arg(QString::fromLatin1(name), text(Table::field(r, column)))
                                      .arg(kMaxHours + 1);
                    return time;
                };
                const int departs = timeOf(departure, "departure_time"), arrives = timeOf(arrival, "arrival_time");

                const QByteArrayView stopId = Table::view(r, stop);
                const qint32 route = tripRoute[static_cast<std::size_t>(current)];
                Guess &guess = guesses[(static_cast<std::uint32_t>(route) * 0x9E3779B1u ^
                                        static_cast<std::uint32_t>(previousStop + 1)) %
                                       kStopGuesses];
                qint32 stopAt = guess.route == route && guess.previous == previousStop ? guess.stop : -1;
                if (stopAt < 0 || !sameText(stopIds[static_cast<std::size_t>(stopAt)], stopId)) {
                    auto known = stopIndex.find(viewOf(stopId));
                    if (known == stopIndex.end()) {
                        feed.keep(indexCost(stopId.size()) + stopId.size() + 40, t.name);
                        known =
                            stopIndex.emplace(std::string(viewOf(stopId)), static_cast<qint32>(stopIds.size())).first;
                        stopIds.push_back(stopId.toByteArray());
                    }
                    stopAt = known->second;
                    guess = {route, previousStop, stopAt};
                }
                previousStop = stopAt;
                double d = -1;
                if (const QByteArrayView dist = Table::view(r, distance); !dist.isEmpty()) {
                    const double v = (dist).toDouble(&ok);
                    if (ok && std::isfinite(v) && v >= 0)
                        d = v;
                }
                std::vector<Call> &c = calls[static_cast<std::size_t>(current)];
                if (c.size() == countedCalls(c.size())) {
                    const qint64 more = qint64{sizeof(Call)} * static_cast<qint64>(std::max<std::size_t>(c.size(), 8));
                    feed.keep(more, t.name);
                    if (c.capacity() == 0)
                        c.swap(spare);
                    c.reserve(c.size() + static_cast<std::size_t>(more / qint64{sizeof(Call)}));
                }
                c.push_back({seq, stopAt, arrives, departs, d, (Table::view(r, timepoint)) != "0"});
            });
        if (badTimes > kMaxReportedTimes)
            doubts << QStringLiteral("stop_times.txt: ほかにも時刻でない時刻が %1 個あります")
                          .arg(badTimes - kMaxReportedTimes);
        for (qint32 t = 0; t < tripCount; ++t)
            if (!settled[static_cast<std::size_t>(t)])
                settle(t);
    };
    const qsizetype doubtsBefore = doubts.size();
    const qint64 keptBefore = feed.kept();
    try {
        readOnce(false);
    } catch (const Interleaved &) {
        while (doubts.size() > doubtsBefore)
            doubts.removeLast();
        stopIds.clear();
        stopIndex.clear();
        seen.clear();
        seenIndex.clear();
        keptCalls.clear();
        feed.release(feed.kept() - keptBefore);
        readOnce(true);
    }

    StopTimes result;
    QHash<qint32, std::vector<std::size_t>> byRoute;
    std::vector<std::size_t> order(seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return seen[a].firstTrip < seen[b].firstTrip; });
    for (const std::size_t i : order) {
        Seen &s = seen[i];
        std::vector<Pattern> &list = result.patterns[routeIds[static_cast<std::size_t>(s.route)]];
        Pattern p;
        p.id = QString::number(list.size() + 1);
        for (const qint32 stop : s.stops)
            p.stops.push_back(stopIds[static_cast<std::size_t>(stop)]);
        std::sort(s.trips.begin(), s.trips.end());
        for (const qint32 trip : s.trips)
            p.trips.push_back(tripIds[static_cast<std::size_t>(trip)]);
        p.firstDeparture = s.firstDeparture;
        list.push_back(std::move(p));
        result.calls.insert(tripIds[static_cast<std::size_t>(s.firstTrip)], keptCalls.value(s.firstTrip));
    }
    if (wanted >= 0 && keptCalls.contains(wanted))
        result.calls.insert(tripIds[static_cast<std::size_t>(wanted)], keptCalls.value(wanted));
    return result;
}

// The key of each pattern that gtfs-import --all writes, by route (in the
// order of routes.txt) and pattern: a route of one pattern keeps the key
// routeKeys gives it; each pattern of a route with several, and a route
// whose short name gives no free number, takes the lowest key from 1 that
// none has.
std::vector<std::vector<int>> patternKeys(const std::vector<Route> &routes,
                                          const QHash<QByteArray, std::vector<Pattern>> &patterns)
{
    std::vector<std::vector<int>> keys(routes.size());
    QSet<int> taken;
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const auto found = patterns.constFind(routes[i].id);
        const std::size_t count = found == patterns.cend() ? 0 : found->size();
        keys[i].assign(count, -1);
        if (count != 1)
            continue;
        if (const auto key = keyInName(routes[i].shortName); key && !taken.contains(*key)) {
            keys[i].front() = *key;
            taken.insert(*key);
        }
    }
    int next = 1;
    for (std::vector<int> &route : keys)
        for (int &key : route) {
            if (key >= 0)
                continue;
            while (taken.contains(next))
                ++next;
            key = next;
            taken.insert(next);
        }
    return keys;
}

// --- the report ---

struct Report {
    QStringList lines;
    int warnings = 0;
    void warn(const QString &s)
    {
        lines << QStringLiteral("警告: ") + s;
        ++warnings;
    }
    void note(const QString &s) { lines << QStringLiteral("注: ") + s; }
};

// Stop names whose spoken reading is a guess: a kanji read by its own
// reading (KANJIDIC), one with none, or a place name the dictionary reads in
// several ways. The feed's readings (`readings`, as readings.txt holds them)
// win, so only what they leave is checked; the few listed are for the data
// author to hear first and put right in readings.txt.
// One converter for the patterns of an import: MeCab maps its dictionary
// once. One that could not open is made again, so that each pattern says so.
class ReadingChecker {
public:
    ReadingConverter &converter(const QByteArray &readings)
    {
        if (!converter_ || !converter_->isOpen()) {
            converter_ = std::make_unique<ReadingConverter>();
            (void)converter_->open(); // without the IPA dictionary it says so, and more names are guesses
        }
        converter_->loadDictionaryData(readings);
        return *converter_;
    }

private:
    std::unique_ptr<ReadingConverter> converter_;
};

void noteUncertainReadings(const std::vector<QString> &names, const QByteArray &readings, Report &report,
                           ReadingChecker &checker)
{
    ReadingConverter &converter = checker.converter(readings);
    QSet<QString> seen;
    for (const QString &name : names) {
        if (seen.contains(name))
            continue;
        seen.insert(name);
        const ReadingConverter::CheckedReading checked = converter.checkedReading(name);
        if (!checked.uncertain())
            continue;
        QStringList why;
        if (!checked.guessed.isEmpty())
            why << QStringLiteral("%1 を字の読みで").arg(checked.guessed.join(u'、'));
        if (!checked.unread.isEmpty())
            why << QStringLiteral("%1 は読めません").arg(checked.unread.join(u'、'));
        if (!checked.ambiguous.isEmpty())
            why << QStringLiteral("辞書の読み %1").arg(checked.ambiguous.join(u'、'));
        report.note(
            QStringLiteral("読みを確かめてください: %1（%2？ %3）").arg(name, checked.reading, why.join(u'、')));
    }
}

// --- fares ---

// The rules of one (route, origin, destination) key.
struct RuleSet {
    std::vector<std::pair<QByteArray, int>> fares; // fare id and price, in file order, each fare id once
    // Filled in after all rules are read. More than one entry means that the rules disagree.
    std::vector<int> prices;                       // the distinct prices, ascending
};

// A fare for a trip through a given set of zones. The feed spreads the set over one row a zone,
// and loadFareRules gathers the rows by fare and route.
struct ContainsRule {
    QByteArray fareId;
    int price = 0;
    QSet<QByteArray> zones;
};

struct FareRules {
    QHash<QByteArray, RuleSet> byKey;
    std::vector<ContainsRule> contains;
    bool any = false; // fare_rules.txt holds a rule
};

// An empty part means that the rule does not name it: "R1" without origin and destination is the
// fare for route R1 as a whole. The separator keeps "a", "bc" apart from "ab", "c".
QByteArray ruleKey(const QByteArray &route, const QByteArray &origin, const QByteArray &destination)
{
    return route + '\x1f' + origin + '\x1f' + destination;
}

// Only the rules that can apply to `routeId`: its own and those for every route.
FareRules loadFareRules(FeedFiles &feed, const QByteArray &routeId, Report &report)
{
    FareRules rules;
    QHash<QByteArray, int> prices;
    {
        int id = -1, price = -1;
        bool headed = false;
        readTable(
            feed, "fare_attributes.txt", false, [](const Table &) {},
            [&](const Table &t, const Row &r) {
                if (!headed) {
                    id = t.required("fare_id");
                    price = t.required("price");
                    headed = true;
                }
                feed.keep(Table::cost(r), t.name);
                bool ok = false;
                const double v = Table::field(r, price).toDouble(&ok);
                // The board's cells hold 16 bits.
                prices.insert(Table::field(r, id), ok && v >= 0 && v <= 32767 ? qRound(v) : kMissing);
            });
    }
    int fare = -1, route = -1, origin = -1, destination = -1, contains = -1;
    bool anyRule = false;
    QSet<QByteArray> unpriced;
    QHash<QByteArray, int> containsIndex; // fare id and route -> rule
    readTable(
        feed, "fare_rules.txt", false, [](const Table &) {},
        [&](const Table &t, const Row &r) {
            if (!anyRule) {
                fare = t.required("fare_id");
                route = t.column("route_id");
                origin = t.column("origin_id");
                destination = t.column("destination_id");
                contains = t.column("contains_id");
                anyRule = true;
            }
            const QByteArray ruleRoute = Table::field(r, route);
            if (!ruleRoute.isEmpty() && ruleRoute != routeId)
                return;
            feed.keep(Table::cost(r), t.name);
            const QByteArray fareId = Table::field(r, fare);
            const int price = prices.value(fareId, kMissing);
            if (price == kMissing) {
                unpriced.insert(fareId);
                return;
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
                return;
            }
            RuleSet &set = rules.byKey[ruleKey(ruleRoute, Table::field(r, origin), Table::field(r, destination))];
            if (std::none_of(set.fares.begin(), set.fares.end(), [&](const auto &f) { return f.first == fareId; }))
                set.fares.emplace_back(fareId, price);
        });
    rules.any = anyRule;
    if (!anyRule)
        return rules;
    for (RuleSet &set : rules.byKey) {
        for (const auto &f : set.fares)
            set.prices.push_back(f.second);
        std::sort(set.prices.begin(), set.prices.end());
        set.prices.erase(std::unique(set.prices.begin(), set.prices.end()), set.prices.end());
    }
    QList<QByteArray> sorted(unpriced.begin(), unpriced.end());
    std::sort(sorted.begin(), sorted.end());
    for (const QByteArray &id : sorted)
        report.warn(QStringLiteral("運賃 %1 には fare_attributes.txt に使える価格がないので、その規則は使いません")
                        .arg(text(id)));
    return rules;
}

// The stops of the pattern, by position.
struct PatternStops {
    // The three lists run in step: entry i of each is the stop at position i, and a stop visited
    // twice has two entries.
    std::vector<QByteArray> ids;
    std::vector<QByteArray> zones; // the zone, or the stop id when the stop has none
    std::vector<QString> names;    // as written to the board
    int size() const { return static_cast<int>(ids.size()); }
};

// Positions are shown from 1: position 0, stop S1 named "A", gives "1 A [S1]".
QString label(const PatternStops &s, int i)
{
    return QStringLiteral("%1 %2 [%3]")
        .arg(i + 1)
        .arg(s.names[static_cast<std::size_t>(i)], text(s.ids[static_cast<std::size_t>(i)]));
}

// Fares between positions i < j; kMissing where the rules give none.
class FareMatrix {
public:
    // All cells start as missing. Those with i >= j stay so, since the lookup fills pairs in
    // travel order alone.
    explicit FareMatrix(int n) : n_(n), cells_(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), kMissing) {}
    int size() const { return n_; }
    int at(int i, int j) const { return cells_[index(i, j)]; }
    int &at(int i, int j) { return cells_[index(i, j)]; }

private:
    std::size_t index(int i, int j) const
    {
        // Row by row: with 5 stops, the fare from 2 to 4 is at 2 * 5 + 4 = 14.
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(j);
    }
    int n_;
    std::vector<int> cells_;
};

// `fareIds` gets the fare_id each pair's price came from (i * n + j), so
// that the other kinds of fare can be priced from the same fare.
FareMatrix lookUpFares(const PatternStops &stops, const FareRules &rules, const QByteArray &routeId, Report &report,
                       std::vector<QByteArray> &fareIds)
{
    const int n = stops.size();
    FareMatrix fares(n);
    fareIds.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), QByteArray());
    const auto idAt = [&](int i, int j) -> QByteArray & {
        return fareIds[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)];
    };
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
                idAt(i, j) = set->fares.front().first;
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
                        idAt(i, j) = rule.fareId;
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
            for (std::size_t r = 0; r < pairs.size(); ++r) {
                const int price = set->prices[r];
                fares.at(pairs[r].first, pairs[r].second) = price;
                idAt(pairs[r].first, pairs[r].second) =
                    std::find_if(set->fares.begin(), set->fares.end(), [&](const auto &f) {
                        return f.second == price;
                    })->first;
            }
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
            used << label(stops, i) + QStringLiteral(" → ") + label(stops, j);
        report.warn(QStringLiteral("食い違う運賃規則: %2 に %1 があり、最初の %3 を使います")
                        .arg(prices.join(QStringLiteral("、")), used.join(QStringLiteral("、")))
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
            where << QStringLiteral("%1 [%2] を %3 番目")
                         .arg(stops.names[static_cast<std::size_t>(visits[id].front().toInt() - 1)], text(id),
                              visits[id].join(QStringLiteral("・")));
        report.note(QStringLiteral("運行パターンは %1に通ります。2 度以上出会う停留所の組 %2 個には通るたびの価格が"
                                   "あり、長い乗車に高い方を当てます")
                        .arg(where.join(QStringLiteral("、")))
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
                report.warn(QStringLiteral("運賃がありません: %1 → %2").arg(label(stops, i), label(stops, j)));
    for (int i = 0; i < n; ++i) {
        int highest = kMissing, at = -1;
        for (int j = i + 1; j < n; ++j) {
            const int v = fares.at(i, j);
            if (v == kMissing)
                continue;
            if (v < highest)
                report.warn(QStringLiteral("先で安くなる運賃: %1 から %3 までは %2 なのに、%5 までは %4")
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

// --- the other kinds of fare ---

bool namesAny(const QString &s, std::initializer_list<const char16_t *> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const char16_t *w) { return s.contains(QStringView(w), Qt::CaseInsensitive); });
}

// Which rider category is the child one is told by its name or description.
bool namesAChild(const QString &s)
{
    return namesAny(s, {u"小児", u"小学生", u"こども", u"子供", u"子ども", u"child"});
}

bool namesAnAdult(const QString &s)
{
    return namesAny(s, {u"大人", u"おとな", u"一般", u"adult"});
}

// rider_categories.txt in either form: GTFS+'s rider_category_description or
// the GTFS fares' rider_category_name and is_default_fare_category.
struct RiderCategories {
    QByteArray child; // the first category naming a child; empty when none does
    QString childName;
    QStringList otherChildren; // later categories naming a child, not used
    QSet<QByteArray> adults;   // the default category and those naming an adult
    QHash<QByteArray, QString> names;
};

RiderCategories loadRiderCategories(FeedFiles &feed, QStringList &doubts)
{
    RiderCategories c;
    int id = -1, name = -1, description = -1, isDefault = -1;
    readTable(
        feed, "rider_categories.txt", false,
        [&](const Table &t) {
            id = t.column("rider_category_id");
            name = t.column("rider_category_name");
            description = t.column("rider_category_description");
            isDefault = t.column("is_default_fare_category");
            if (id < 0 && !t.columns.isEmpty())
                doubts << QStringLiteral("rider_categories.txt に rider_category_id の列がないので、使いません");
        },
        [&](const Table &t, const Row &r) {
            const QByteArray category = Table::field(r, id).trimmed();
            if (id < 0 || category.isEmpty() || c.names.contains(category))
                return;
            QString label = text(Table::field(r, name)).trimmed();
            if (label.isEmpty())
                label = text(Table::field(r, description)).trimmed();
            feed.keep(Table::cost(r), t.name);
            c.names.insert(category, label.isEmpty() ? text(category) : label);
            if (namesAChild(label)) {
                if (c.child.isEmpty()) {
                    c.child = category;
                    c.childName = label;
                } else {
                    c.otherChildren << label;
                }
            } else if (Table::field(r, isDefault).trimmed() == "1" || namesAnAdult(label)) {
                c.adults.insert(category);
            }
        });
    return c;
}

int priceOf(const QByteArray &field)
{
    bool ok = false;
    const double v = field.trimmed().toDouble(&ok);
    // The board's cells hold 16 bits.
    return ok && v >= 0 && v <= 32767 ? qRound(v) : kMissing;
}

// fare_rider_categories.txt (GTFS+): each fare's price for `category`, and
// the categories it prices that rider_categories.txt does not call a child's.
struct CategoryPrices {
    QHash<QByteArray, int> byFare;
    QSet<QByteArray> otherCategories;
};

CategoryPrices loadCategoryPrices(FeedFiles &feed, const QByteArray &category, QStringList &doubts)
{
    CategoryPrices p;
    int fare = -1, rider = -1, price = -1;
    readTable(
        feed, "fare_rider_categories.txt", false,
        [&](const Table &t) {
            fare = t.column("fare_id");
            rider = t.column("rider_category_id");
            price = t.column("price");
            if ((fare < 0 || rider < 0 || price < 0) && !t.columns.isEmpty()) {
                doubts << QStringLiteral("fare_rider_categories.txt に fare_id・rider_category_id・price の列がそろって"
                                         "いないので、使いません");
                fare = -1;
            }
        },
        [&](const Table &t, const Row &r) {
            if (fare < 0)
                return;
            const QByteArray rc = Table::field(r, rider).trimmed();
            if (category.isEmpty() || rc != category) {
                if (!rc.isEmpty() && !p.otherCategories.contains(rc)) {
                    feed.keep(2 * rc.size() + 64, t.name);
                    p.otherCategories.insert(rc);
                }
                return;
            }
            feed.keep(Table::cost(r), t.name);
            const QByteArray id = Table::field(r, fare);
            if (!p.byFare.contains(id))
                p.byFare.insert(id, priceOf(Table::field(r, price)));
        });
    return p;
}

// The GTFS fares files: fare_leg_rules.txt prices a leg between the areas
// of stop_areas.txt with a product of fare_products.txt, sold on a medium of
// fare_media.txt to a rider category.
enum class Medium { Cash, Ic, Other };

struct ProductOffer {
    QByteArray category;
    Medium medium = Medium::Other;
    int amount = kMissing;
};

struct LegRule {
    QByteArray from, to, product; // an empty area: any
    int priority = 0;
};

struct NewerFares {
    QHash<QByteArray, std::vector<ProductOffer>> products;
    std::vector<LegRule> legs;
    QHash<QByteArray, QSet<QByteArray>> areasOfStop;
    QString icName; // the first transit card's name, for the report
};

// Only what can apply to `route` and the `stops` (with their stations):
// every route and stop when they are not given. Leg rules of a time frame
// are left out: the board shows the fares of the whole day.
NewerFares loadNewerFares(FeedFiles &feed, const Route *route, const QSet<QByteArray> *stops, QStringList &doubts)
{
    NewerFares f;
    QHash<QByteArray, Medium> media;
    {
        int id = -1, name = -1, type = -1;
        readTable(
            feed, "fare_media.txt", false,
            [&](const Table &t) {
                id = t.column("fare_media_id");
                name = t.column("fare_media_name");
                type = t.column("fare_media_type");
                if ((id < 0 || type < 0) && !t.columns.isEmpty()) {
                    doubts << QStringLiteral("fare_media.txt に fare_media_id と fare_media_type の列がそろって"
                                             "いないので、使いません");
                    id = -1;
                }
            },
            [&](const Table &t, const Row &r) {
                const QByteArray medium = Table::field(r, id).trimmed();
                if (id < 0 || medium.isEmpty() || media.contains(medium))
                    return;
                feed.keep(Table::cost(r), t.name);
                // 0 pays on board without a medium; 2 is a physical transit card.
                const QByteArray kind = Table::field(r, type).trimmed();
                const Medium m = kind == "0" ? Medium::Cash : kind == "2" ? Medium::Ic : Medium::Other;
                media.insert(medium, m);
                if (m == Medium::Ic && f.icName.isEmpty()) {
                    const QString n = text(Table::field(r, name)).trimmed();
                    f.icName = n.isEmpty() ? text(medium) : n;
                }
            });
    }
    {
        int id = -1, medium = -1, category = -1, amount = -1, currency = -1;
        readTable(
            feed, "fare_products.txt", false,
            [&](const Table &t) {
                id = t.column("fare_product_id");
                medium = t.column("fare_media_id");
                category = t.column("rider_category_id");
                amount = t.column("amount");
                currency = t.column("currency");
                if ((id < 0 || amount < 0) && !t.columns.isEmpty()) {
                    doubts << QStringLiteral("fare_products.txt に fare_product_id と amount の列がそろって"
                                             "いないので、使いません");
                    id = -1;
                }
            },
            [&](const Table &t, const Row &r) {
                if (id < 0)
                    return;
                const QByteArray cur = Table::field(r, currency).trimmed();
                if (!cur.isEmpty() && cur != "JPY")
                    return; // the board shows yen
                feed.keep(Table::cost(r), t.name);
                const QByteArray mediumId = Table::field(r, medium).trimmed();
                ProductOffer offer;
                offer.category = Table::field(r, category).trimmed();
                offer.medium = mediumId.isEmpty() ? Medium::Cash : media.value(mediumId, Medium::Other);
                offer.amount = priceOf(Table::field(r, amount));
                f.products[Table::field(r, id).trimmed()].push_back(offer);
            });
    }
    QSet<QByteArray> areas;
    {
        int area = -1, stop = -1;
        readTable(
            feed, "stop_areas.txt", false,
            [&](const Table &t) {
                area = t.column("area_id");
                stop = t.column("stop_id");
                if ((area < 0 || stop < 0) && !t.columns.isEmpty()) {
                    doubts << QStringLiteral("stop_areas.txt に area_id と stop_id の列がそろっていないので、"
                                             "使いません");
                    area = -1;
                }
            },
            [&](const Table &t, const Row &r) {
                const QByteArray stopId = Table::field(r, stop).trimmed(), areaId = Table::field(r, area).trimmed();
                if (area < 0 || areaId.isEmpty() || (stops && !stops->contains(stopId)))
                    return;
                feed.keep(Table::cost(r), t.name);
                f.areasOfStop[stopId].insert(areaId);
                areas.insert(areaId);
            });
    }
    QSet<QByteArray> networks;
    if (route) {
        if (!route->network.isEmpty())
            networks.insert(route->network);
        int network = -1, routeColumn = -1;
        readTable(
            feed, "route_networks.txt", false,
            [&](const Table &t) {
                network = t.column("network_id");
                routeColumn = t.column("route_id");
            },
            [&](const Table &t, const Row &r) {
                if (network < 0 || routeColumn < 0 || Table::field(r, routeColumn).trimmed() != route->id)
                    return;
                feed.keep(Table::cost(r), t.name);
                networks.insert(Table::field(r, network).trimmed());
            });
    }
    int product = -1, network = -1, from = -1, to = -1, priority = -1, fromTime = -1, toTime = -1;
    readTable(
        feed, "fare_leg_rules.txt", false,
        [&](const Table &t) {
            product = t.column("fare_product_id");
            network = t.column("network_id");
            from = t.column("from_area_id");
            to = t.column("to_area_id");
            priority = t.column("rule_priority");
            fromTime = t.column("from_timeframe_group_id");
            toTime = t.column("to_timeframe_group_id");
            if (product < 0 && !t.columns.isEmpty())
                doubts << QStringLiteral("fare_leg_rules.txt に fare_product_id の列がないので、使いません");
        },
        [&](const Table &t, const Row &r) {
            if (product < 0 || !Table::field(r, fromTime).trimmed().isEmpty() ||
                !Table::field(r, toTime).trimmed().isEmpty())
                return;
            const QByteArray net = Table::field(r, network).trimmed();
            if (route && !net.isEmpty() && !networks.contains(net))
                return;
            LegRule rule{Table::field(r, from).trimmed(), Table::field(r, to).trimmed(),
                         Table::field(r, product).trimmed(), Table::field(r, priority).trimmed().toInt()};
            if (stops && ((!rule.from.isEmpty() && !areas.contains(rule.from)) ||
                          (!rule.to.isEmpty() && !areas.contains(rule.to))))
                return;
            feed.keep(Table::cost(r), t.name);
            f.legs.push_back(std::move(rule));
        });
    return f;
}

enum class Category { Adult, Child, Other };

Category categoryOf(const QByteArray &category, const RiderCategories &c)
{
    if (category.isEmpty() || c.adults.contains(category))
        return Category::Adult;
    return category == c.child ? Category::Child : Category::Other;
}

// The fares of the pattern for each kind the leg rules price: for each pair
// the rules of the highest rule_priority, then those naming the most areas;
// of their products, the first sold on the kind's medium to its rider.
std::array<std::optional<FareMatrix>, 4> legFares(const NewerFares &f, const PatternStops &stops,
                                                  const QHash<QByteArray, Stop> &allStops, const RiderCategories &c)
{
    std::array<std::optional<FareMatrix>, 4> kinds;
    if (f.legs.empty())
        return kinds;
    QHash<QByteArray, std::vector<const LegRule *>> byAreas;
    for (const LegRule &rule : f.legs)
        byAreas[rule.from + '\x1f' + rule.to].push_back(&rule);
    const int n = stops.size();
    std::vector<std::vector<QByteArray>> areas(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QByteArray &id = stops.ids[static_cast<std::size_t>(i)];
        QSet<QByteArray> in = f.areasOfStop.value(id);
        if (const auto stop = allStops.constFind(id); stop != allStops.cend() && !stop->parent.isEmpty())
            in.unite(f.areasOfStop.value(stop->parent));
        auto &list = areas[static_cast<std::size_t>(i)];
        list.assign(in.begin(), in.end());
        std::sort(list.begin(), list.end());
        list.push_back(QByteArray()); // any area
    }
    const auto kindOf = [](Medium m, Category cat) -> int {
        if (m == Medium::Other || cat == Category::Other)
            return -1;
        return static_cast<int>(m == Medium::Ic ? (cat == Category::Child ? FareKind::ChildIc : FareKind::Ic)
                                                : (cat == Category::Child ? FareKind::Child : FareKind::Adult));
    };
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            std::vector<const LegRule *> best;
            std::pair<int, int> bestRank{0, 0};
            for (const QByteArray &from : areas[static_cast<std::size_t>(i)])
                for (const QByteArray &to : areas[static_cast<std::size_t>(j)])
                    for (const LegRule *rule : byAreas.value(from + '\x1f' + to)) {
                        const std::pair<int, int> rank{rule->priority,
                                                       int{!rule->from.isEmpty()} + int{!rule->to.isEmpty()}};
                        if (best.empty() || rank > bestRank) {
                            best.assign(1, rule);
                            bestRank = rank;
                        } else if (rank == bestRank) {
                            best.push_back(rule);
                        }
                    }
            std::sort(best.begin(), best.end()); // file order
            std::array<bool, 4> priced{};
            for (const LegRule *rule : best)
                for (const ProductOffer &offer : f.products.value(rule->product)) {
                    const int kind = kindOf(offer.medium, categoryOf(offer.category, c));
                    if (kind < 0 || offer.amount == kMissing || priced[static_cast<std::size_t>(kind)])
                        continue;
                    priced[static_cast<std::size_t>(kind)] = true;
                    auto &m = kinds[static_cast<std::size_t>(kind)];
                    if (!m)
                        m.emplace(n);
                    m->at(i, j) = offer.amount;
                }
        }
    return kinds;
}

int applyRule(const GtfsFareRule &rule, int fare)
{
    if (fare == kMissing)
        return kMissing;
    if (rule.kind == GtfsFareRule::HalfUp10)
        return (fare + 19) / 20 * 10;
    return std::max(0, fare - rule.yen);
}

FareMatrix byRule(const GtfsFareRule &rule, const FareMatrix &from)
{
    FareMatrix fares(from.size());
    for (int i = 0; i < from.size(); ++i)
        for (int j = i + 1; j < from.size(); ++j)
            fares.at(i, j) = applyRule(rule, from.at(i, j));
    return fares;
}

// One kind of fare along the pattern and where it came from.
struct KindFares {
    FareKind kind = FareKind::Adult;
    FareMatrix fares{0};
    QString source; // for the report: a file of the feed, or a rule
    bool fromRule = false;
};

QString ruleSource(const char *option, const GtfsFareRule &rule, const QString &from)
{
    return QStringLiteral("規則 %1 %2: %3").arg(QString::fromLatin1(option), gtfsFareRuleName(rule), from);
}

// The fares of each kind from the feed where it gives them, else from the
// rule asked for; a kind neither gives is left out. `adult` comes first.
std::vector<KindFares> otherKinds(KindFares adult, const std::vector<QByteArray> &adultFareIds,
                                  const std::array<std::optional<FareMatrix>, 4> &legs, const RiderCategories &riders,
                                  const CategoryPrices &childPrices, const QString &icName, const GtfsImportOptions &o,
                                  const PatternStops &stops, Report &report)
{
    const int n = stops.size();
    std::vector<KindFares> kinds;
    kinds.reserve(kFareKinds.size());
    kinds.push_back(std::move(adult));
    const auto find = [&](FareKind kind) -> const KindFares * {
        for (const KindFares &k : kinds)
            if (k.kind == kind)
                return &k;
        return nullptr;
    };
    const auto missing = [&](const KindFares &k, const FareMatrix &base, const std::function<QString(int, int)> &why) {
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (k.fares.at(i, j) == kMissing && base.at(i, j) != kMissing)
                    report.warn(QStringLiteral("%1の運賃がありません: %2 → %3%4")
                                    .arg(fareKindLabel(k.kind), label(stops, i), label(stops, j), why(i, j)));
    };
    const QString childName = riders.childName;

    // 小児・現金
    if (!childPrices.byFare.isEmpty() && !adultFareIds.empty()) {
        KindFares child{FareKind::Child, FareMatrix(n), QStringLiteral("fare_rider_categories.txt、%1").arg(childName)};
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const QByteArray &id = adultFareIds[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) +
                                                    static_cast<std::size_t>(j)];
                if (!id.isEmpty())
                    child.fares.at(i, j) = childPrices.byFare.value(id, kMissing);
            }
        missing(child, kinds.front().fares, [&](int i, int j) {
            const QByteArray &id =
                adultFareIds[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)];
            return QStringLiteral("（運賃 %1 に fare_rider_categories.txt の%2の価格がありません）")
                .arg(text(id), childName);
        });
        kinds.push_back(std::move(child));
    } else if (legs[static_cast<std::size_t>(FareKind::Child)]) {
        KindFares child{FareKind::Child, *legs[static_cast<std::size_t>(FareKind::Child)],
                        QStringLiteral("fare_products.txt、%1").arg(childName)};
        missing(child, kinds.front().fares, [](int, int) { return QString(); });
        kinds.push_back(std::move(child));
    } else if (o.childRule.kind != GtfsFareRule::None) {
        kinds.push_back({FareKind::Child, byRule(o.childRule, kinds.front().fares),
                         ruleSource("--child-rule", o.childRule, fareKindLabel(FareKind::Adult)), true});
    }
    if (childPrices.byFare.isEmpty() && !childPrices.otherCategories.isEmpty()) {
        QList<QByteArray> ids(childPrices.otherCategories.begin(), childPrices.otherCategories.end());
        std::sort(ids.begin(), ids.end());
        QStringList named;
        for (const QByteArray &id : ids)
            named << QStringLiteral("%1（%2）").arg(text(id), riders.names.value(id, QStringLiteral("説明なし")));
        report.note(QStringLiteral("fare_rider_categories.txt の区分 %1 は、rider_categories.txt の名前が小児（小児・"
                                   "小学生・こども・子供・子ども・child）を含まないので、小児運賃にしません")
                        .arg(named.join(QStringLiteral("、"))));
    }
    if (!riders.otherChildren.isEmpty() && find(FareKind::Child) && !find(FareKind::Child)->fromRule)
        report.note(QStringLiteral("小児の区分が複数あるので、最初の「%1」を使います（ほかに %2）")
                        .arg(childName, riders.otherChildren.join(QStringLiteral("、"))));

    // 大人・IC
    const QString icSource = QStringLiteral("fare_products.txt、%1").arg(icName);
    if (legs[static_cast<std::size_t>(FareKind::Ic)]) {
        KindFares ic{FareKind::Ic, *legs[static_cast<std::size_t>(FareKind::Ic)], icSource};
        missing(ic, kinds.front().fares, [](int, int) { return QString(); });
        kinds.push_back(std::move(ic));
    } else if (o.icRule.kind != GtfsFareRule::None) {
        kinds.push_back({FareKind::Ic, byRule(o.icRule, kinds.front().fares),
                         ruleSource("--ic-rule", o.icRule, fareKindLabel(FareKind::Adult)), true});
    }

    // 小児・IC: from the feed, else the IC rule on the child cash fares, else
    // the child rule on the adult IC fares.
    const KindFares *child = find(FareKind::Child), *ic = find(FareKind::Ic);
    if (legs[static_cast<std::size_t>(FareKind::ChildIc)] && ic) {
        KindFares childIc{FareKind::ChildIc, *legs[static_cast<std::size_t>(FareKind::ChildIc)],
                          QStringLiteral("%1、%2").arg(icSource, childName)};
        missing(childIc, ic->fares, [](int, int) { return QString(); });
        kinds.push_back(std::move(childIc));
    } else if (child && ic && o.icRule.kind != GtfsFareRule::None) {
        kinds.push_back({FareKind::ChildIc, byRule(o.icRule, child->fares),
                         ruleSource("--ic-rule", o.icRule, fareKindLabel(FareKind::Child)), true});
    } else if (child && ic && o.childRule.kind != GtfsFareRule::None) {
        kinds.push_back({FareKind::ChildIc, byRule(o.childRule, ic->fares),
                         ruleSource("--child-rule", o.childRule, fareKindLabel(FareKind::Ic)), true});
    }

    // A child fare above the adult fare of the same medium is most likely a
    // slip in the feed.
    for (const auto &[childKind, adultKind] :
         {std::pair(FareKind::Child, FareKind::Adult), std::pair(FareKind::ChildIc, FareKind::Ic)}) {
        const KindFares *c = find(childKind), *a = find(adultKind);
        if (!c || !a)
            continue;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (c->fares.at(i, j) != kMissing && a->fares.at(i, j) != kMissing &&
                    c->fares.at(i, j) > a->fares.at(i, j))
                    report.warn(
                        QStringLiteral("%1の運賃が%2より高い: %3 → %4（%1 %5、%2 %6）")
                            .arg(fareKindLabel(childKind), fareKindLabel(adultKind), label(stops, i), label(stops, j))
                            .arg(c->fares.at(i, j))
                            .arg(a->fares.at(i, j)));
    }
    std::sort(kinds.begin(), kinds.end(), [](const KindFares &a, const KindFares &b) { return a.kind < b.kind; });
    return kinds;
}

// --- ticket numbers ---

// Consecutive stops issuing one ticket number, and the fare of each kind
// from them to each later stop (kMissing where none).
struct TicketGroup {
    int first = 0, last = 0;
    std::vector<std::vector<int>> fareTo; // by kind (adult cash first), then stop
};

// Stops share a number when every kind of fare from them to every later stop
// is the same: the number is all the board knows of where a rider boarded.
std::vector<TicketGroup> groupTickets(const std::vector<const FareMatrix *> &kinds)
{
    const int n = kinds.front()->size();
    std::vector<TicketGroup> groups;
    for (int m = 0; m < n; ++m) {
        bool same = m > 0;
        for (const FareMatrix *fares : kinds)
            for (int j = m + 1; same && j < n; ++j)
                same = fares->at(m - 1, j) == fares->at(m, j);
        if (same) {
            groups.back().last = m;
            continue;
        }
        TicketGroup g;
        g.first = g.last = m;
        for (const FareMatrix *fares : kinds) {
            std::vector<int> &to = g.fareTo.emplace_back(static_cast<std::size_t>(n), kMissing);
            for (int j = m + 1; j < n; ++j)
                to[static_cast<std::size_t>(j)] = fares->at(m, j);
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

// Joins the neighbouring groups whose adult cash fares differ least (largest
// difference first, then the sum) until `limit` remain. The joined group
// charges, in each kind, the higher of its two fares, so that no rider pays
// less than the feed says.
void mergeTickets(std::vector<TicketGroup> &groups, int limit, const PatternStops &stops, Report &report)
{
    while (static_cast<int>(groups.size()) > limit) {
        std::size_t best = 0;
        std::pair<int, int> bestCost{0, 0};
        for (std::size_t t = 0; t + 1 < groups.size(); ++t) {
            const std::vector<int> &a = groups[t].fareTo.front(), &b = groups[t + 1].fareTo.front();
            std::pair<int, int> cost{0, 0};
            for (std::size_t k = static_cast<std::size_t>(groups[t + 1].first) + 1; k < a.size(); ++k)
                if (a[k] != kMissing && b[k] != kMissing) {
                    const int d = std::abs(a[k] - b[k]);
                    cost = {std::max(cost.first, d), cost.second + d};
                }
            if (t == 0 || cost < bestCost) {
                best = t;
                bestCost = cost;
            }
        }
        TicketGroup &a = groups[best];
        const TicketGroup &b = groups[best + 1];
        report.note(QStringLiteral("整理券番号をまとめました: %1〜%2 と %3〜%4（運賃の差は最大 %5、合計 %6）")
                        .arg(label(stops, a.first), label(stops, a.last), label(stops, b.first), label(stops, b.last))
                        .arg(bestCost.first)
                        .arg(bestCost.second));
        for (std::size_t kind = 0; kind < a.fareTo.size(); ++kind) {
            std::vector<int> &to = a.fareTo[kind];
            const std::vector<int> &other = b.fareTo[kind];
            for (std::size_t k = static_cast<std::size_t>(b.first) + 1; k < to.size(); ++k)
                if (to[k] == kMissing || (other[k] != kMissing && other[k] > to[k]))
                    to[k] = other[k];
        }
        a.last = b.last;
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
}

// --- the trip's times ---

// The times of the first `rowCount` stops of the trip, from its first
// departure. A stop without times, or whose timepoint is 0, takes the time
// between the timed stops around it in proportion to shape_dist_traveled
// when every stop between them has a distance and the distances rise, else
// in proportion to its place in the sequence. Each such stop, and each time
// raised so that none runs backwards, is noted. Nothing when the first or
// the last stop has no time: there is nothing to count from or to.
std::optional<TripTimes> makeTripTimes(const std::vector<TimedCall> &calls, const PatternStops &stops, int rowCount,
                                       const QString &tripId, const QString &fileName, Report &report)
{
    const int n = stops.size();
    if (static_cast<int>(calls.size()) != n)
        throw FeedError{QStringLiteral("stop_times.txt が読んでいる間に変わりました")};
    std::vector<int> arrival(static_cast<std::size_t>(n)), departure(static_cast<std::size_t>(n));
    std::vector<bool> timed(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < calls.size(); ++k) {
        const TimedCall &c = calls[k];
        if (c.stop != stops.ids[k])
            throw FeedError{QStringLiteral("stop_times.txt が読んでいる間に変わりました")};
        // One time given stands for both.
        arrival[k] = c.arrival >= 0 ? c.arrival : c.departure;
        departure[k] = c.departure >= 0 ? c.departure : c.arrival;
        timed[k] = arrival[k] >= 0;
    }
    for (const int end : {0, n - 1})
        if (!timed[static_cast<std::size_t>(end)]) {
            report.warn(QStringLiteral("時刻: 便 %1 には%3の %2 の時刻がないので、%4 は書きません")
                            .arg(tripId, label(stops, end), end == 0 ? QStringLiteral("始発") : QStringLiteral("終点"),
                                 fileName));
            return std::nullopt;
        }
    // The ends keep an approximate time: nothing lies beyond them.
    for (int k = 1; k < n - 1; ++k)
        timed[static_cast<std::size_t>(k)] =
            timed[static_cast<std::size_t>(k)] && calls[static_cast<std::size_t>(k)].timepoint;

    for (int a = 0; a < n - 1;) {
        int b = a + 1;
        while (!timed[static_cast<std::size_t>(b)])
            ++b;
        const auto at = [&](int k) { return static_cast<std::size_t>(k); };
        bool byDistance = calls[at(b)].distance > calls[at(a)].distance && calls[at(a)].distance >= 0;
        for (int k = a + 1; k <= b && byDistance; ++k)
            byDistance = calls[at(k)].distance >= calls[at(k - 1)].distance;
        const int from = departure[at(a)], span = arrival[at(b)] - departure[at(a)];
        for (int k = a + 1; k < b; ++k) {
            const double share = byDistance ? (calls[at(k)].distance - calls[at(a)].distance) /
                                                  (calls[at(b)].distance - calls[at(a)].distance)
                                            : static_cast<double>(k - a) / (b - a);
            arrival[at(k)] = departure[at(k)] = from + static_cast<int>(std::lround(share * span));
            if (k < rowCount)
                report.note(QStringLiteral("時刻: 便 %3 の %1 は、%2、%6 と %7 の間を%5の比で割り振って %4 に"
                                           "しました")
                                .arg(label(stops, k),
                                     calls[at(k)].arrival < 0 && calls[at(k)].departure < 0
                                         ? QStringLiteral("時刻がないので")
                                         : QStringLiteral("timepoint が 0 なので"),
                                     tripId, tripClockText(arrival[at(k)]),
                                     byDistance ? QStringLiteral("走行距離") : QStringLiteral("停留所の数"),
                                     label(stops, a), label(stops, b)));
        }
        a = b;
    }

    TripTimes times;
    times.trip = tripId;
    const int start = departure.front();
    times.firstDeparture = start;
    int previous = 0; // the departure of the row before
    for (int k = 0; k < rowCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        int arrives = k == 0 ? 0 : arrival[i] - start, departs = departure[i] - start;
        const bool early = arrives < previous;
        if (early) {
            report.note(QStringLiteral("時刻: 便 %2 の %1 に着く %3 が、前の停留所を出る %4 より前なので、%4 に着く"
                                       "とします")
                            .arg(label(stops, k), tripId, tripClockText(arrival[i]), tripClockText(previous + start)));
            arrives = previous;
        }
        if (departs < arrives) {
            if (!early) // else the note above says it
                report.note(
                    QStringLiteral("時刻: 便 %2 の %1 を出る %3 が、着く %4 より前なので、%4 に出るとします")
                        .arg(label(stops, k), tripId, tripClockText(departure[i]), tripClockText(arrives + start)));
            departs = arrives;
        }
        times.rows.push_back({k + 1, arrives, departs, stops.names[i]});
        previous = departs;
    }
    return times;
}

// --- output ---

QByteArray tapeLine(const QString &line, int step, int sound)
{
    // The text is turned into code page 932 before csvField sees it. The second byte of a
    // character there is 0x40 or above, so none can pass for a comma or a quote.
    return csvField(toCp932(line)) + ',' + QByteArray::number(step) + ',' + QByteArray::number(sound) + "\r\n";
}

// Replacing a later file failed after earlier ones were replaced.
struct PartlyWritten {
    QString message;
};

// The folder holds files of the key that this route did not write.
struct WouldOverwrite {
    QString message;
};

// All files or none, as far as the file system allows: each is written in
// full and synced before any replaces its old version.
void writeFiles(const QDir &dir, const std::vector<std::pair<QString, QByteArray>> &files)
{
    std::vector<FileToWrite> writes;
    for (const auto &[name, data] : files)
        writes.push_back({dir.filePath(name), data});
    QStringList written;
    const WriteResult r = writeFilesSafely(writes, &written);
    if (r)
        return;
    const QString failed = QStringLiteral("%1 に書き込めません（%2）").arg(QDir::toNativeSeparators(r.path), r.error);
    if (written.isEmpty())
        throw FeedError{failed};
    for (QString &path : written)
        path = QDir::toNativeSeparators(path);
    throw PartlyWritten{
        failed +
        QStringLiteral("。書けたのは %1 だけで、ほかのファイルは前のままです").arg(written.join(QStringLiteral("、")))};
}

// --- the record of what an output folder holds ---

const QString kImportsFile = QStringLiteral("imports.txt");
constexpr qint64 kMaxImportsBytes = qint64{1} << 20; // a line a route key: 100000 keys fit

// One line of imports.txt: the route whose import wrote the files of a key.
struct ImportRecord {
    int key = 0;
    QString routeId;
    QString route; // its short and long name, as the report's first line gives them
};

// Lines that are not a key, a route id and a name are left out; a later
// line for a key wins.
std::vector<ImportRecord> parseImports(QByteArrayView data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    std::vector<ImportRecord> records;
    QHash<int, std::size_t> byKey;
    for (const CsvRecord &r : parseCsv(data, CsvMode::Lenient).records) {
        if (r.fields.size() != 3)
            continue;
        const QByteArray key = r.fields[0].trimmed();
        if (key.isEmpty() || key.size() > 5 ||
            !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue; // the header among them
        const ImportRecord record{key.toInt(), text(r.fields[1]), text(r.fields[2])};
        if (const auto at = byKey.constFind(record.key); at != byKey.cend()) {
            records[*at] = record;
        } else {
            byKey.insert(record.key, records.size());
            records.push_back(record);
        }
    }
    return records;
}

QByteArray serializeImports(std::vector<ImportRecord> records)
{
    std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
    QByteArray data = "key,route_id,route\n";
    for (const ImportRecord &r : records)
        data +=
            QByteArray::number(r.key) + ',' + csvField(r.routeId.toUtf8()) + ',' + csvField(r.route.toUtf8()) + '\n';
    return data;
}

// The folder's imports.txt; nothing when it has none.
std::vector<ImportRecord> readImports(const QDir &dir)
{
    const QString path = QDir::toNativeSeparators(dir.filePath(kImportsFile));
    const QFileInfo info(dir.filePath(kImportsFile));
    if (!info.exists() && !info.isSymLink())
        return {};
    // Not opened unless it is a regular file: a FIFO would keep the import waiting.
    if (!info.isFile())
        throw FeedError{QStringLiteral("%1 は通常のファイルではありません").arg(path)};
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly))
        throw FeedError{QStringLiteral("%1 を開けません（%2）").arg(path, f.errorString())};
    const QByteArray data = f.read(kMaxImportsBytes + 1);
    if (f.error() != QFileDevice::NoError)
        throw FeedError{QStringLiteral("%1 を読めません（%2）").arg(path, f.errorString())};
    if (data.size() > kMaxImportsBytes)
        throw FeedError{QStringLiteral("%1 は %2 より大きく、hy3 gtfs-import が書いた記録ではないようです")
                            .arg(path, sizeText(kMaxImportsBytes))};
    return parseImports(data);
}

// Refuses to replace files of `key` that another route's import wrote, or
// that no import recorded, unless forced. Returns the records to write.
std::vector<ImportRecord> claimKey(const QDir &dir, int key, const QStringList &files, const ImportRecord &mine,
                                   bool force, Report &report, std::vector<ImportRecord> records)
{
    const auto held = std::find_if(records.begin(), records.end(), [&](const auto &r) { return r.key == key; });
    QString present;
    for (const QString &name : files)
        if (QFileInfo::exists(dir.filePath(name))) {
            present = QDir::toNativeSeparators(dir.filePath(name));
            break;
        }
    const bool ours = held != records.end() && held->routeId == mine.routeId && held->route == mine.route;
    if (!present.isEmpty() && !ours) {
        const QString whose =
            held != records.end()
                ? QStringLiteral("%1 は路線 %2（%3）を取り込んだファイルです").arg(present, held->routeId, held->route)
                : QStringLiteral("%1 がありますが、%2 にはそれを書いた取り込みの記録がありません")
                      .arg(present, kImportsFile);
        if (!force)
            throw WouldOverwrite{whose + QStringLiteral("。上書きするには --force を、別の系統番号で書くには --key を"
                                                        "付けてください")};
        report.note(QStringLiteral("--force: %1。系統 %2 のファイルを上書きします").arg(whose, QString::number(key)));
    }
    if (held != records.end())
        *held = mine;
    else
        records.push_back(mine);
    return records;
}

// --- the import ---

const Pattern &choosePattern(const std::vector<Pattern> &patterns, const GtfsImportOptions &o)
{
    if (!o.tripId.isEmpty()) {
        const QByteArray trip = o.tripId.toUtf8();
        for (const Pattern &p : patterns)
            if (std::find(p.trips.begin(), p.trips.end(), trip) != p.trips.end())
                return p;
        throw FeedError{QStringLiteral("路線 %1 には停車時刻のある便 %2 がありません").arg(o.routeId, o.tripId)};
    }
    if (!o.patternId.isEmpty()) {
        for (const Pattern &p : patterns)
            if (p.id == o.patternId)
                return p;
        throw FeedError{QStringLiteral("路線 %1 に運行パターン %2 はありません（1〜%3。hy3 gtfs-list で一覧できます）")
                            .arg(o.routeId, o.patternId, QString::number(patterns.size()))};
    }
    if (patterns.size() > 1)
        throw FeedError{QStringLiteral("路線 %1 には運行パターンが %2 個あります。--pattern か --trip で一つ選んで"
                                       "ください（hy3 gtfs-list で一覧できます）")
                            .arg(o.routeId, QString::number(patterns.size()))};
    return patterns.front();
}

// One pattern's files as gtfs-import writes them, its report after the
// lines `report` already holds.
struct PatternFiles {
    QString hy3Name, tapeName, timesName;
    QByteArray image, tape, readings, report;
    std::vector<std::pair<QString, QByteArray>> companions;
    std::optional<QByteArray> times;
    StopNames names; // the pattern's stops in each language
    int warnings = 0;
    QString firstStop, lastStop;
    int stops = 0;
};

// The folder's names file as an import finds it: the other routes' stops
// stay in it; one that cannot be read is left alone, with a warning.
struct NamesFile {
    StopNames names;
    bool writable = true;
};

NamesFile readNamesFile(const QDir &dir, bool write, Report &report)
{
    NamesFile file;
    const QString name = QString::fromUtf16(kStopNamesFileName);
    if (!write || !QFileInfo::exists(dir.filePath(name)))
        return file;
    StopNamesResult old = readStopNames(dir.filePath(name));
    if (old.names) {
        file.names = std::move(*old.names);
    } else {
        file.writable = false;
        report.warn(QStringLiteral("%1 を読めないので、書き換えずに残します（%2）")
                        .arg(QDir::toNativeSeparators(dir.filePath(name)), old.error));
    }
    return file;
}

void addNames(StopNames &into, const StopNames &from)
{
    for (const StopNames::Stop &stop : from.stops())
        for (const Language language : kLanguages)
            into.set(stop.names[languageIndex(Language::Ja)], language, stop.names[languageIndex(language)]);
}

PatternFiles makePattern(FeedFiles &feed, const QHash<QByteArray, Stop> &allStops, const Names &names,
                         const Route &route, const Pattern &pattern, const StopTimes &stopTimes, int key,
                         const GtfsImportOptions &o, const QString &outDir, bool writeNames, Report report,
                         ReadingChecker &readingChecker)
{
    const QByteArray &routeId = route.id;
    const QString hy3Name = QStringLiteral("%1.hy3").arg(key), tapeName = QStringLiteral("%1tp.csv").arg(key);
    const QString timesName = tripTimesFileName(QString::number(key));
    const int n = static_cast<int>(pattern.stops.size());
    if (n < 2)
        throw FeedError{QStringLiteral("運行パターン %1 の停留所は %2 つです（表示器には 2 つ以上要ります）")
                            .arg(pattern.id)
                            .arg(n)};
    if (n > kFareTableRows)
        throw FeedError{QStringLiteral("運行パターン %1 の停留所は %2 あります（表示器が持てるのは %3 まで）")
                            .arg(pattern.id)
                            .arg(n)
                            .arg(kFareTableRows)};

    // Names as the board will hold them: the stop's, not the platform's,
    // then code page 932, best fit.
    PatternStops stops;
    QStringList shortened;
    std::vector<QByteArray> nameIds; // the stop whose name the board shows; empty for a name cut from it
    std::vector<QString> boardNames; // before code page 932
    for (int i = 0; i < n; ++i) {
        const QByteArray &id = pattern.stops[static_cast<std::size_t>(i)];
        const QString where = QStringLiteral("%1 [%2]").arg(i + 1).arg(text(id));
        stops.ids.push_back(id);
        const auto stop = allStops.constFind(id);
        QString name;
        if (stop == allStops.cend()) {
            report.warn(QStringLiteral("停留所 %1 が stops.txt にないので、ID を名前にします").arg(where));
            name = text(id);
            stops.zones.push_back(id);
            nameIds.emplace_back();
        } else {
            const QString own = names.display(id, *stop);
            const BoardName board = boardName(id, *stop, allStops, names, o.keepPlatform);
            if (!board.lostParent.isEmpty())
                report.warn(QStringLiteral("停留所 %1 の親の駅 %2 が stops.txt にないので、停留所自身の名前を使います")
                                .arg(where, text(board.lostParent)));
            name = board.name;
            if (board.source == BoardName::Parent && name != own)
                shortened << QStringLiteral("停留所名: %1「%2」→「%3」（親の駅 %4 の名前）")
                                 .arg(where, own, name, text(board.parent));
            else if (board.source == BoardName::WithoutPlatform)
                shortened << QStringLiteral("停留所名: %1「%2」→「%3」（のりばを除きました）").arg(where, own, name);
            if (name.isEmpty()) {
                report.warn(QStringLiteral("停留所 %1 に名前がないので、ID を名前にします").arg(where));
                name = text(id);
            }
            stops.zones.push_back(stop->zone.isEmpty() ? id : stop->zone);
            nameIds.push_back(board.source == BoardName::Parent ? board.parent
                              : board.source == BoardName::Own  ? id
                                                                : QByteArray());
        }
        boardNames.push_back(name);
        bool lossless = true;
        const QString written = fromCp932(toCp932(name, &lossless));
        stops.names.push_back(written);
        if (!lossless)
            report.warn(
                QStringLiteral("Shift-JIS で表せない名前: %1「%2」を「%3」と書きます").arg(where, name, written));
        else if (written != name)
            report.note(
                QStringLiteral("Shift-JIS に合わせた名前: %1「%2」を「%3」と書きます").arg(where, name, written));
    }
    if (!shortened.isEmpty()) {
        report.note(QStringLiteral("停留所名 %1 個を、親の駅の名前か、のりばを除いた名前にしました（--keep-platform "
                                   "を付けるとそのまま書きます）")
                        .arg(shortened.size()));
        for (const QString &s : shortened)
            report.note(s);
    }

    const FareRules rules = loadFareRules(feed, routeId, report);
    std::vector<QByteArray> fareIds;
    KindFares adult{FareKind::Adult, lookUpFares(stops, rules, routeId, report, fareIds),
                    QStringLiteral("fare_attributes.txt")};
    QStringList fareDoubts;
    const RiderCategories riders = loadRiderCategories(feed, fareDoubts);
    QSet<QByteArray> stopSet(stops.ids.begin(), stops.ids.end());
    for (const QByteArray &id : stops.ids)
        if (const auto stop = allStops.constFind(id); stop != allStops.cend() && !stop->parent.isEmpty())
            stopSet.insert(stop->parent);
    const NewerFares newer = loadNewerFares(feed, &route, &stopSet, fareDoubts);
    const std::array<std::optional<FareMatrix>, 4> legs = legFares(newer, stops, allStops, riders);
    if (!rules.any) {
        if (const auto &cash = legs[static_cast<std::size_t>(FareKind::Adult)]) {
            adult.fares = *cash;
            adult.source = QStringLiteral("fare_products.txt");
        } else {
            report.warn(QStringLiteral("フィードに運賃規則（fare_rules.txt）がないので、運賃はすべて欠けています"));
        }
    }
    if (!rules.any)
        fareIds.clear();
    checkFares(adult.fares, stops, report);
    const CategoryPrices childPrices = loadCategoryPrices(feed, riders.child, fareDoubts);
    for (const QString &d : fareDoubts)
        report.warn(d);
    const std::vector<KindFares> kinds =
        otherKinds(std::move(adult), fareIds, legs, riders, childPrices, newer.icName, o, stops, report);

    std::vector<const FareMatrix *> kindFares;
    for (const KindFares &k : kinds)
        kindFares.push_back(&k.fares);
    std::vector<TicketGroup> groups = groupTickets(kindFares);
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
            report.warn(QStringLiteral("整理券番号: パターンには %1 個要りますが %2 個までしか入らないので、%3 で"
                                       "終わりにし、%4〜%5 を省きます（--merge なら番号をまとめます）")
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
            const int v = groups[g].fareTo.front()[static_cast<std::size_t>(k)];
            row.Cols[g] = static_cast<std::int16_t>(v == kMissing ? 0 : v);
        }
        row.col(kStepSoundColumn) = k == n - 1 ? 3 : 1;
    }
    // The companions: the same rows, each with its own kind's fares.
    std::vector<std::pair<FareKind, std::vector<FareRow>>> companions;
    for (std::size_t kind = 1; kind < kinds.size(); ++kind) {
        std::vector<FareRow> other = rows;
        for (int k = 0; k < rowCount; ++k)
            for (std::size_t g = 0; g < groups.size() && groups[g].first < k; ++g) {
                const int v = groups[g].fareTo[kind][static_cast<std::size_t>(k)];
                other[static_cast<std::size_t>(k)].Cols[g] = static_cast<std::int16_t>(v == kMissing ? 0 : v);
            }
        companions.emplace_back(kinds[kind].kind, std::move(other));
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

    // The region the stops lie in: the program reads the names not in the
    // feed's readings as they are said there (a line "# 地域 NN").
    std::vector<std::pair<double, double>> points;
    for (const QByteArray &id : stops.ids)
        if (const auto stop = allStops.constFind(id); stop != allStops.cend() && stop->where)
            points.push_back(*stop->where);
    const int region = feedPrefecture(points, agencyAddress(feed));
    // The dictionary splits lines at commas.
    QByteArray readings = "# フィードの translations.txt の読み（ja-Hrkt）。hy3 gtfs-import が書きました。\n";
    if (region)
        readings += QStringLiteral("# 地域 %1 %2（停留所の位置から。ほかの地名の読みに使います）\n")
                        .arg(region, 2, 10, QLatin1Char('0'))
                        .arg(prefectureName(region))
                        .toUtf8();
    int readingCount = 0;
    for (const auto &[surface, reading] : names.readings) {
        if (surface.contains(u',') || reading.contains(u','))
            continue;
        readings += (surface + u',' + reading).toUtf8() + '\n';
        ++readingCount;
    }
    noteUncertainReadings(stops.names, readings, report, readingChecker);

    // The names in the other languages, one line a stop of the fare file.
    StopNames routeNames;
    QStringList madeEnglish, noEnglish;
    for (int k = 0; k < rowCount; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        const QString &ja = stops.names[at];
        if (routeNames.find(ja))
            continue;
        const StopNamesInFeed found = namesOfStop(nameIds[at], boardNames[at], names);
        for (const Language language : kLanguages)
            routeNames.set(ja, language, found.names[languageIndex(language)]);
        if (found.englishMade)
            madeEnglish << QStringLiteral("%1 →「%2」（よみ %3）")
                               .arg(label(stops, k), routeNames.name(ja, Language::En), toKatakana(found.reading));
        else if (routeNames.name(ja, Language::En).isEmpty())
            noEnglish << label(stops, k);
    }
    if (!madeEnglish.isEmpty()) {
        report.note(QStringLiteral("英語名 %1 個をよみから作りました（names.csv の en の欄で直せます）")
                        .arg(madeEnglish.size()));
        for (const QString &m : madeEnglish)
            report.note(QStringLiteral("英語名をよみから作りました: ") + m);
    }
    if (names.any && !noEnglish.isEmpty())
        report.note(QStringLiteral("英語名もよみもない停留所 %1 個: %2")
                        .arg(noEnglish.size())
                        .arg(noEnglish.join(QStringLiteral("、"))));

    int badRow = 0;
    const std::optional<QByteArray> image = serializeFareFile(rows, &badRow);
    if (!image)
        throw FeedError{QStringLiteral("%1 行目を書き出せません").arg(badRow)};
    std::vector<std::pair<QString, QByteArray>> companionFiles;
    for (const auto &[kind, companionRows] : companions) {
        const std::optional<QByteArray> companion = serializeFareFile(companionRows, &badRow);
        if (!companion)
            throw FeedError{QStringLiteral("%1 の %2 行目を書き出せません").arg(fareKindLabel(kind)).arg(badRow)};
        companionFiles.emplace_back(fareKindFileName(QString::number(key), kind), *companion);
    }

    // The times of one trip: the one asked for, else the pattern's first in
    // trips.txt, as gtfs-list shows it.
    const QByteArray tripId = o.tripId.isEmpty() ? pattern.trips.front() : o.tripId.toUtf8();
    const std::optional<TripTimes> times =
        makeTripTimes(stopTimes.calls.value(tripId), stops, rowCount, text(tripId), timesName, report);
    QStringList head;
    head << QStringLiteral("路線 %1 %2、運行パターン %3: 停留所 %4、便 %5、%6 → %7")
                .arg(text(route.id), routeTitle(route), pattern.id, QString::number(n),
                     QString::number(pattern.trips.size()), stops.names.front(), stops.names.back());
    QString companionsWritten;
    if (kinds.size() > 1) {
        QStringList sources, written;
        for (const KindFares &k : kinds)
            sources << QStringLiteral("%1（%2）").arg(fareKindLabel(k.kind), k.source);
        for (const auto &file : companionFiles)
            written << file.first;
        head << QStringLiteral("運賃: %1").arg(sources.join(QStringLiteral("、")));
        companionsWritten =
            QStringLiteral("、%1（%2 と同じ行と整理券番号）").arg(written.join(QStringLiteral("・")), hy3Name);
    }
    const QString timesWritten = times ? QStringLiteral("、%1（便 %2、始発 %3）")
                                             .arg(timesName, text(tripId), tripClockText(*times->firstDeparture))
                                       : QString();
    const QString namesWritten =
        writeNames ? QStringLiteral("、names.csv（停留所 %1 個）").arg(routeNames.stops().size()) : QString();
    head << QStringLiteral("%1 に、%2（%3 行、整理券番号 %4 個）%10、%5（放送 %6 行）%7、readings.txt（読み %8 個）"
                           "%11を書きました（系統 %9）")
                .arg(QDir::toNativeSeparators(outDir), hy3Name, QString::number(rowCount),
                     QString::number(groups.size()), tapeName, QString::number(rowCount), timesWritten,
                     QString::number(readingCount), QString::number(key))
                .arg(companionsWritten, namesWritten);
    report.lines = head + report.lines;
    report.lines << (report.warnings == 0 ? QStringLiteral("警告なし")
                                          : QStringLiteral("警告 %1 件").arg(report.warnings));
    PatternFiles files;
    files.hy3Name = hy3Name;
    files.tapeName = tapeName;
    files.timesName = timesName;
    files.image = *image;
    files.tape = tape;
    files.readings = readings;
    files.report = report.lines.join(u'\n').toUtf8() + '\n';
    files.companions = std::move(companionFiles);
    if (times)
        files.times = serializeTripTimes(*times);
    files.names = std::move(routeNames);
    files.warnings = report.warnings;
    files.firstStop = stops.names.front();
    files.lastStop = stops.names.back();
    files.stops = rowCount;
    return files;
}

// Removes what an earlier import of `key` wrote that this one did not.
void removeStale(const QDir &dir, int key, const PatternFiles &f)
{
    const QString timesName = f.timesName;
    // Times of an earlier import would not fit the new fare file.
    if (!f.times && QFileInfo::exists(dir.filePath(timesName)) && !QFile::remove(dir.filePath(timesName)))
        throw PartlyWritten{QStringLiteral("前の取り込みの時刻ファイル %1 を消せません")
                                .arg(QDir::toNativeSeparators(dir.filePath(timesName)))};
    // Nor would fares of a kind this import did not write.
    for (const FareKind kind : kFareKinds) {
        const QString name = fareKindFileName(QString::number(key), kind);
        if (kind == FareKind::Adult ||
            std::any_of(f.companions.begin(), f.companions.end(), [&](const auto &c) { return c.first == name; }))
            continue;
        if (QFileInfo::exists(dir.filePath(name)) && !QFile::remove(dir.filePath(name)))
            throw PartlyWritten{QStringLiteral("前の取り込みの運賃ファイル %1 を消せません")
                                    .arg(QDir::toNativeSeparators(dir.filePath(name)))};
    }
}

// `write` false: the whole import but the output folder, neither read nor written.
int import(FeedFiles &feed, const GtfsImportOptions &o, QByteArray &out, bool write)
{
    const QByteArray routeId = o.routeId.toUtf8();
    const std::vector<Route> routes = loadRoutes(feed);
    const auto route = std::find_if(routes.begin(), routes.end(), [&](const Route &r) { return r.id == routeId; });
    if (route == routes.end())
        throw FeedError{
            QStringLiteral("フィードに路線 %1 はありません（hy3 gtfs-list で一覧できます）").arg(o.routeId)};
    const int key = o.key >= 0 ? o.key : routeKeys(routes)[static_cast<std::size_t>(route - routes.begin())];
    const QString hy3Name = QStringLiteral("%1.hy3").arg(key), tapeName = QStringLiteral("%1tp.csv").arg(key);
    const QString timesName = tripTimesFileName(QString::number(key));
    const QDir dir(o.outDir);
    Report report;
    QStringList keyFiles{hy3Name, tapeName, timesName};
    for (const FareKind kind : kFareKinds)
        if (kind != FareKind::Adult)
            keyFiles << fareKindFileName(QString::number(key), kind);
    // Before the feed is read on: a refusal should not keep anyone waiting.
    const ImportRecord mine{key, o.routeId, routeTitle(*route)};
    const std::vector<ImportRecord> imports =
        write ? claimKey(dir, key, keyFiles, mine, o.force, report, readImports(dir)) : std::vector<ImportRecord>{mine};

    QStringList doubts;
    const StopTimes stopTimes = loadPatterns(feed, routeId, o.tripId.toUtf8(), doubts);
    static const std::vector<Pattern> none;
    const auto found = stopTimes.patterns.constFind(routeId);
    const std::vector<Pattern> &patterns = found == stopTimes.patterns.cend() ? none : *found;
    for (const QString &d : doubts)
        report.warn(d);
    if (patterns.empty())
        throw FeedError{QStringLiteral("路線 %1 には停車時刻のある便がありません").arg(o.routeId)};
    const Pattern &pattern = choosePattern(patterns, o);
    const QHash<QByteArray, Stop> allStops = loadStops(feed);
    const Names names = loadNames(feed, allStops);
    NamesFile namesFile = readNamesFile(dir, write, report);
    ReadingChecker readingChecker;
    const PatternFiles f = makePattern(feed, allStops, names, *route, pattern, stopTimes, key, o, o.outDir,
                                       namesFile.writable, report, readingChecker);
    if (!write) {
        out += f.report;
        return f.warnings == 0 ? kGtfsClean : kGtfsWarnings;
    }

    if (!QDir().mkpath(o.outDir))
        throw FeedError{QStringLiteral("フォルダ %1 を作れません").arg(QDir::toNativeSeparators(o.outDir))};
    std::vector<std::pair<QString, QByteArray>> files{{f.hy3Name, f.image}};
    files.insert(files.end(), f.companions.begin(), f.companions.end());
    files.emplace_back(f.tapeName, f.tape);
    if (f.times)
        files.emplace_back(f.timesName, *f.times);
    files.emplace_back(QStringLiteral("readings.txt"), f.readings);
    if (namesFile.writable) {
        addNames(namesFile.names, f.names);
        files.emplace_back(QString::fromUtf16(kStopNamesFileName), serializeStopNames(namesFile.names));
    }
    files.emplace_back(kImportsFile, serializeImports(imports));
    files.emplace_back(QStringLiteral("report.txt"), f.report);
    writeFiles(dir, files);
    out += f.report;
    removeStale(dir, key, f);
    return f.warnings == 0 ? kGtfsClean : kGtfsWarnings;
}

// Every pattern of every route, each under its key of patternKeys, from
// one reading of the feed. A pattern the board cannot hold is left out with
// a warning. Beside the files of each key go readings.txt, imports.txt,
// routes.csv (the index of what was written) and one report.txt of all.
int importAll(FeedFiles &feed, const GtfsImportOptions &o, QByteArray &out)
{
    const std::vector<Route> routes = loadRoutes(feed);
    QStringList doubts;
    const StopTimes stopTimes = loadPatterns(feed, {}, {}, doubts);
    const std::vector<std::vector<int>> keys = patternKeys(routes, stopTimes.patterns);
    const QDir dir(o.outDir);

    // Every key claimed before a file is written.
    Report report;
    for (const QString &d : doubts)
        report.warn(d);
    std::vector<ImportRecord> imports = readImports(dir);
    int total = 0;
    for (std::size_t r = 0; r < routes.size(); ++r)
        for (const int key : keys[r]) {
            QStringList keyFiles{QStringLiteral("%1.hy3").arg(key), QStringLiteral("%1tp.csv").arg(key),
                                 tripTimesFileName(QString::number(key))};
            for (const FareKind kind : kFareKinds)
                if (kind != FareKind::Adult)
                    keyFiles << fareKindFileName(QString::number(key), kind);
            const ImportRecord mine{key, text(routes[r].id), routeTitle(routes[r])};
            imports = claimKey(dir, key, keyFiles, mine, o.force, report, imports);
            ++total;
        }
    const QHash<QByteArray, Stop> allStops = loadStops(feed);
    const Names names = loadNames(feed, allStops);
    NamesFile namesFile = readNamesFile(dir, true, report);

    if (!QDir().mkpath(o.outDir))
        throw FeedError{QStringLiteral("フォルダ %1 を作れません").arg(QDir::toNativeSeparators(o.outDir))};
    QByteArray reports, readings;
    ReadingChecker readingChecker;
    static const std::vector<Pattern> none;
    QByteArray index = "key,route_id,pattern,route_short_name,route_long_name,first_stop,last_stop,stops\n";
    int warnings = report.warnings, done = 0, written = 0;
    QStringList skipped;
    for (std::size_t r = 0; r < routes.size(); ++r) {
        const Route &route = routes[r];
        const auto found = stopTimes.patterns.constFind(route.id);
        const std::vector<Pattern> &patterns = found == stopTimes.patterns.cend() ? none : *found;
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            const int key = keys[r][i];
            if (o.progress)
                o.progress(done++, total);
            try {
                const PatternFiles f = makePattern(feed, allStops, names, route, patterns[i], stopTimes, key, o,
                                                   o.outDir, namesFile.writable, Report{}, readingChecker);
                std::vector<std::pair<QString, QByteArray>> files{{f.hy3Name, f.image}};
                files.insert(files.end(), f.companions.begin(), f.companions.end());
                files.emplace_back(f.tapeName, f.tape);
                if (f.times)
                    files.emplace_back(f.timesName, *f.times);
                writeFiles(dir, files);
                removeStale(dir, key, f);
                reports += f.report + '\n';
                readings = f.readings;
                addNames(namesFile.names, f.names);
                warnings += f.warnings;
                ++written;
                index += QByteArray::number(key) + ',' + csvField(route.id) + ',' + patterns[i].id.toUtf8() + ',' +
                         csvField(route.shortName.toUtf8()) + ',' + csvField(route.longName.toUtf8()) + ',' +
                         csvField(f.firstStop.toUtf8()) + ',' + csvField(f.lastStop.toUtf8()) + ',' +
                         QByteArray::number(f.stops) + '\n';
            } catch (const FeedError &e) {
                report.warn(QStringLiteral("路線 %1 の運行パターン %2（系統 %3）は書きません: %4")
                                .arg(text(route.id), patterns[i].id, QString::number(key), e.message));
                ++warnings;
            }
        }
    }
    if (o.progress)
        o.progress(done, total);
    report.lines.prepend(QStringLiteral("%1 に、路線 %2 本の運行パターン %3 個を書きました（routes.csv に一覧）")
                             .arg(QDir::toNativeSeparators(o.outDir))
                             .arg(routes.size())
                             .arg(written));
    report.lines << (warnings == 0 ? QStringLiteral("警告なし") : QStringLiteral("警告 %1 件").arg(warnings));
    const QByteArray summary = report.lines.join(u'\n').toUtf8() + '\n';
    if (readings.isEmpty())
        readings = "# フィードの translations.txt の読み（ja-Hrkt）。hy3 gtfs-import が書きました。\n";
    std::vector<std::pair<QString, QByteArray>> folderFiles{{QStringLiteral("readings.txt"), readings}};
    if (namesFile.writable)
        folderFiles.emplace_back(QString::fromUtf16(kStopNamesFileName), serializeStopNames(namesFile.names));
    folderFiles.emplace_back(kImportsFile, serializeImports(imports));
    folderFiles.emplace_back(QStringLiteral("routes.csv"), index);
    folderFiles.emplace_back(QStringLiteral("report.txt"), reports + summary);
    writeFiles(dir, folderFiles);
    out += summary;
    return warnings == 0 ? kGtfsClean : kGtfsWarnings;
}

// --- the listing ---

// The kinds of fare the feed carries and where from, as 「運賃: 大人・現金
// （fare_attributes.txt）、…」.
QString fareKindsLine(FeedFiles &feed, QStringList &doubts)
{
    bool cash = false;
    int price = -1;
    readTable(
        feed, "fare_attributes.txt", false, [&](const Table &t) { price = t.column("price"); },
        [&](const Table &, const Row &r) { cash = cash || priceOf(Table::field(r, price)) != kMissing; });
    const RiderCategories riders = loadRiderCategories(feed, doubts);
    const bool child = !loadCategoryPrices(feed, riders.child, doubts).byFare.isEmpty();
    const NewerFares newer = loadNewerFares(feed, nullptr, nullptr, doubts);
    std::array<bool, 4> offered{};
    for (const LegRule &leg : newer.legs)
        for (const ProductOffer &offer : newer.products.value(leg.product)) {
            const Category category = categoryOf(offer.category, riders);
            if (offer.medium == Medium::Other || category == Category::Other || offer.amount == kMissing)
                continue;
            const FareKind kind = offer.medium == Medium::Ic
                                      ? (category == Category::Child ? FareKind::ChildIc : FareKind::Ic)
                                      : (category == Category::Child ? FareKind::Child : FareKind::Adult);
            offered[static_cast<std::size_t>(kind)] = true;
        }
    QStringList kinds;
    const auto add = [&](FareKind kind, const QString &source) {
        kinds << QStringLiteral("%1（%2）").arg(fareKindLabel(kind), source);
    };
    const auto has = [&](FareKind kind) { return offered[static_cast<std::size_t>(kind)]; };
    if (cash)
        add(FareKind::Adult, QStringLiteral("fare_attributes.txt"));
    else if (has(FareKind::Adult))
        add(FareKind::Adult, QStringLiteral("fare_products.txt"));
    if (child)
        add(FareKind::Child, QStringLiteral("fare_rider_categories.txt、%1").arg(riders.childName));
    else if (has(FareKind::Child))
        add(FareKind::Child, QStringLiteral("fare_products.txt、%1").arg(riders.childName));
    if (has(FareKind::Ic))
        add(FareKind::Ic, QStringLiteral("fare_products.txt、%1").arg(newer.icName));
    if (has(FareKind::ChildIc))
        add(FareKind::ChildIc, QStringLiteral("fare_products.txt、%1、%2").arg(newer.icName, riders.childName));
    return QStringLiteral("運賃: %1\n")
        .arg(kinds.isEmpty() ? QStringLiteral("なし") : kinds.join(QStringLiteral("、")));
}

void list(FeedFiles &feed, QByteArray &out, QByteArray &err)
{
    const std::vector<Route> routes = loadRoutes(feed);
    const std::vector<int> keys = routeKeys(routes);
    QStringList doubts;
    const QHash<QByteArray, std::vector<Pattern>> patterns = loadPatterns(feed, {}, {}, doubts).patterns;
    const std::vector<std::vector<int>> allKeys = patternKeys(routes, patterns);
    const QHash<QByteArray, Stop> stops = loadStops(feed);
    const Names names = loadNames(feed, stops);
    const auto name = [&](const QByteArray &id) {
        const auto it = stops.constFind(id);
        return it == stops.cend() ? text(id) : names.display(id, *it);
    };
    QString listing;
    // The listing is held as UTF-16 and again as UTF-8.
    const auto add = [&](const QString &line) {
        feed.keep(4 * line.size(), QStringLiteral("一覧"));
        listing += line;
    };
    add(fareKindsLine(feed, doubts));
    for (std::size_t r = 0; r < routes.size(); ++r) {
        const Route &route = routes[r];
        const auto found = patterns.constFind(route.id);
        const std::size_t count = found == patterns.cend() ? 0 : found->size();
        add(QStringLiteral("路線 %1 %2（系統 %3）: 運行パターン %4 個\n")
                .arg(text(route.id), routeTitle(route), QString::number(keys[r]), QString::number(count)));
        if (count == 0)
            continue;
        for (std::size_t i = 0; i < count; ++i) {
            const Pattern &p = (*found)[i];
            QString line = QStringLiteral("  パターン %1: 停留所 %2、便 %3、%4 → %5")
                               .arg(p.id, QString::number(p.stops.size()), QString::number(p.trips.size()),
                                    name(p.stops.front()), name(p.stops.back()));
            if (p.firstDeparture >= 0)
                line += QStringLiteral("、始発 %1").arg(clockText(p.firstDeparture));
            line += QStringLiteral("、便 %1").arg(text(p.trips.front()));
            // One key a route serves a route of one pattern; --all gives each of several its own.
            if (count > 1)
                line += QStringLiteral("、--all では系統 %1").arg(allKeys[r][i]);
            line += u'\n';
            add(line);
        }
    }
    out += listing.toUtf8();
    for (const QString &d : doubts)
        err += QStringLiteral("hy3: 警告: %1\n").arg(d).toUtf8();
}

void stopNames(FeedFiles &feed, bool keepPlatform, std::vector<GtfsStopName> &out)
{
    std::vector<QByteArray> order;
    const QHash<QByteArray, Stop> stops = loadStops(feed, &order);
    const Names names = loadNames(feed, stops);
    for (const QByteArray &id : order) {
        const Stop &stop = *stops.constFind(id);
        feed.keep(6 * (id.size() + stop.name.size()) + 256, QStringLiteral("停留所名"));
        const BoardName board = boardName(id, stop, stops, names, keepPlatform);
        const StopNamesInFeed found = namesOfStop(namedStop(id, board), board.name, names);
        out.push_back({text(id), names.display(id, stop), board.name, found.names, found.englishMade});
    }
}

int explain(const std::function<void()> &run, QByteArray &err)
{
    try {
        run();
        return kGtfsClean;
    } catch (const FeedError &e) {
        err += QStringLiteral("hy3: %1\n").arg(e.message).toUtf8();
        return kGtfsNotWritten;
    }
}

} // namespace

std::optional<GtfsFareRule> gtfsChildRule(const QString &text)
{
    if (text == u"half-up-10")
        return GtfsFareRule{GtfsFareRule::HalfUp10, 0};
    return std::nullopt;
}

std::optional<GtfsFareRule> gtfsIcRule(const QString &text)
{
    if (text == u"same")
        return GtfsFareRule{GtfsFareRule::Minus, 0};
    static const QRegularExpression minus(QStringLiteral("\\Aminus-([1-9][0-9]{0,3})\\z"));
    const QRegularExpressionMatch m = minus.match(text);
    if (!m.hasMatch() || m.captured(1).toInt() > 1000)
        return std::nullopt;
    return GtfsFareRule{GtfsFareRule::Minus, m.captured(1).toInt()};
}

QString gtfsFareRuleName(const GtfsFareRule &rule)
{
    switch (rule.kind) {
    case GtfsFareRule::HalfUp10: return QStringLiteral("half-up-10（半額を 10 円単位に切り上げ）");
    case GtfsFareRule::Minus:
        return rule.yen == 0 ? QStringLiteral("same（同じ額）")
                             : QStringLiteral("minus-%1（%1 円引き、0 円まで）").arg(rule.yen);
    case GtfsFareRule::None: break;
    }
    return QStringLiteral("なし");
}

int gtfsImportZip(QByteArrayView zip, const GtfsImportOptions &options, QByteArray &out, QByteArray &err)
{
    try {
        FeedFiles feed(zip, options.limits);
        return import(feed, options, out, false);
    } catch (const FeedError &e) {
        err += QStringLiteral("hy3: %1\n").arg(e.message).toUtf8();
        return kGtfsNotWritten;
    }
}

QString gtfsNameWithoutPlatform(const QString &name)
{
    const QRegularExpressionMatch m = platformSuffix().match(name);
    if (!m.hasMatch())
        return name;
    const QString rest = name.left(m.capturedStart()).trimmed();
    return namesTheStop(rest) ? rest : name;
}

int gtfsList(const QString &feedPath, QByteArray &out, QByteArray &err, const GtfsLimits &limits)
{
    return explain(
        [&] {
            FeedFiles feed(feedPath, limits);
            list(feed, out, err);
        },
        err);
}

int gtfsListZip(QByteArrayView zip, QByteArray &out, QByteArray &err, const GtfsLimits &limits)
{
    return explain(
        [&] {
            FeedFiles feed(zip, limits);
            list(feed, out, err);
        },
        err);
}

int gtfsStopNames(const QString &feedPath, bool keepPlatform, std::vector<GtfsStopName> &names, QByteArray &err,
                  const GtfsLimits &limits)
{
    return explain(
        [&] {
            FeedFiles feed(feedPath, limits);
            stopNames(feed, keepPlatform, names);
        },
        err);
}

int gtfsStopNamesZip(QByteArrayView zip, bool keepPlatform, std::vector<GtfsStopName> &names, QByteArray &err,
                     const GtfsLimits &limits)
{
    return explain(
        [&] {
            FeedFiles feed(zip, limits);
            stopNames(feed, keepPlatform, names);
        },
        err);
}

qsizetype gtfsTableRecords(const QString &name, QByteArrayView data, QByteArray &err)
{
    try {
        qsizetype records = -1; // the header is no record
        qsizetype at = 0;
        CsvStream csv(
            [&](char *into, qsizetype room) {
                const qsizetype n = std::min(room, data.size() - at);
                std::memcpy(into, data.data() + at, static_cast<std::size_t>(n));
                at += n;
                return n;
            },
            kMaxRecordBytes, kChunkBytes);
        while (csv.next())
            ++records;
        if (csv.tooLong())
            throw tooLongRecord(name, csv.line());
        return qMax<qsizetype>(records, 0);
    } catch (const FeedError &e) {
        err += QStringLiteral("hy3: %1\n").arg(e.message).toUtf8();
        return -1;
    }
}

QByteArray gtfsRewriteImports(QByteArrayView data)
{
    return serializeImports(parseImports(data));
}

int gtfsImport(const GtfsImportOptions &options, QByteArray &out, QByteArray &err)
{
    try {
        FeedFiles feed(options.feed, options.limits);
        return options.all ? importAll(feed, options, out) : import(feed, options, out, true);
    } catch (const FeedError &e) {
        err += QStringLiteral("hy3: %1。何も書いていません\n").arg(e.message).toUtf8();
        return kGtfsNotWritten;
    } catch (const WouldOverwrite &e) {
        err += QStringLiteral("hy3: %1。何も書いていません\n").arg(e.message).toUtf8();
        return kGtfsWouldOverwrite;
    } catch (const PartlyWritten &e) {
        err += QStringLiteral("hy3: %1\n").arg(e.message).toUtf8();
        return kGtfsPartlyWritten;
    }
}

} // namespace mirtos::hy3

// Any bytes as a GTFS feed, three ways: as a .zip (libzip's reading of the
// archive and ours of its entries), as one CSV file of a feed (the table
// reader), and cut at form feeds into the feed's files, zipped in memory,
// listed (what the listing makes of routes, trips, stop times, stops,
// translations and the fare files), named (the board's name of every stop:
// parent stations, platforms left out) and imported in memory (route 1's
// pattern 1: its fares of every kind, tickets and times). The same bytes
// are a stop name and an output folder's imports.txt too. None may fault,
// and each refusal says why.
#include "Gtfs.h"

#include <QString>

#include <zip.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void expectReason(int code, const QByteArray &err)
{
    if (code != mirtos::hy3::kGtfsClean && (code != mirtos::hy3::kGtfsNotWritten || err.isEmpty()))
        std::abort();
}

// The board's names: each stop's own with --keep-platform; without it, never
// empty where the stop's own name is not.
void expectNames(QByteArrayView zip)
{
    using mirtos::hy3::GtfsStopName;
    std::vector<GtfsStopName> kept, board;
    QByteArray err;
    const int keptCode = mirtos::hy3::gtfsStopNamesZip(zip, true, kept, err);
    expectReason(keptCode, err);
    err.clear();
    const int boardCode = mirtos::hy3::gtfsStopNamesZip(zip, false, board, err);
    expectReason(boardCode, err);
    if (keptCode != boardCode || kept.size() != board.size())
        std::abort();
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].boardName != kept[i].name || (board[i].boardName.isEmpty() && !board[i].name.isEmpty()))
            std::abort();
}

// A name loses at most a platform at its end, and never all of itself.
void expectShorter(const QString &name)
{
    const QString shorter = mirtos::hy3::gtfsNameWithoutPlatform(name);
    if (shorter != name && (shorter.isEmpty() || !name.startsWith(shorter) || shorter.size() >= name.size() ||
                            shorter != shorter.trimmed()))
        std::abort();
}

// The parts as stored entries of a zip made in memory.
QByteArray zipOf(const std::vector<QByteArrayView> &parts)
{
    static constexpr std::array<const char *, 13> names = {
        "routes.txt",     "trips.txt",           "stop_times.txt",           "stops.txt",      "translations.txt",
        "fare_rules.txt", "fare_attributes.txt", "rider_categories.txt",     "fare_media.txt", "fare_products.txt",
        "stop_areas.txt", "fare_leg_rules.txt",  "fare_rider_categories.txt"};
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *zip = out ? zip_open_from_source(out, ZIP_TRUNCATE, &error) : nullptr;
    if (!zip)
        std::abort();
    zip_source_keep(out);
    for (std::size_t i = 0; i < parts.size() && i < names.size(); ++i) {
        zip_source_t *src = zip_source_buffer(zip, parts[i].data(), static_cast<zip_uint64_t>(parts[i].size()), 0);
        const zip_int64_t index = src ? zip_file_add(zip, names[i], src, 0) : -1;
        if (index < 0 || zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0)
            std::abort();
    }
    if (zip_close(zip) != 0)
        std::abort();
    QByteArray bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(out, &st) != 0 || zip_source_open(out) != 0)
        std::abort();
    bytes.resize(static_cast<qsizetype>(st.size));
    if (zip_source_read(out, bytes.data(), st.size) != static_cast<zip_int64_t>(st.size))
        std::abort();
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&error);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QByteArray out, err;
    expectReason(mirtos::hy3::gtfsListZip(bytes, out, err), err);

    err.clear();
    if (mirtos::hy3::gtfsTableRecords(QStringLiteral("stop_times.txt"), bytes, err) < 0 && err.isEmpty())
        std::abort();

    // What gtfs-import writes back of a folder's record reads back the same.
    const QByteArray imports = mirtos::hy3::gtfsRewriteImports(bytes);
    if (mirtos::hy3::gtfsRewriteImports(imports) != imports)
        std::abort();
    if (bytes.size() <= 4096)
        expectShorter(QString::fromUtf8(bytes).trimmed());

    if (bytes.startsWith("PK"))
        return 0;
    std::vector<QByteArrayView> parts;
    for (qsizetype start = 0;;) {
        const qsizetype end = bytes.indexOf('\f', start);
        parts.push_back(bytes.sliced(start, (end < 0 ? bytes.size() : end) - start));
        if (end < 0)
            break;
        start = end + 1;
    }
    const QByteArray zip = zipOf(parts);
    out.clear();
    err.clear();
    expectReason(mirtos::hy3::gtfsListZip(zip, out, err), err);
    expectNames(zip);

    mirtos::hy3::GtfsImportOptions options;
    options.routeId = QStringLiteral("1");
    options.patternId = QStringLiteral("1");
    options.merge = true;
    options.maxTickets = 3;
    options.childRule = *mirtos::hy3::gtfsChildRule(QStringLiteral("half-up-10"));
    options.icRule = *mirtos::hy3::gtfsIcRule(QStringLiteral("minus-10"));
    out.clear();
    err.clear();
    const int imported = mirtos::hy3::gtfsImportZip(zip, options, out, err);
    // An import that went through has a report.
    if (imported != mirtos::hy3::kGtfsWarnings)
        expectReason(imported, err);
    if (imported != mirtos::hy3::kGtfsNotWritten && out.isEmpty())
        std::abort();
    return 0;
}

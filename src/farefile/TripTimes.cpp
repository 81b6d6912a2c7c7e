#include "farefile/TripTimes.h"

#include "base/Csv.h"
#include "base/Paths.h"

#include <QStringDecoder>

#include <iterator>

namespace mirtos {

namespace {

const QByteArrayView kHeader[] = {"row", "arrival", "departure", "stop", "trip", "first_departure"};
constexpr qsizetype kRowFields = 4;                   // without the trip's columns
constexpr qsizetype kTripFields = std::size(kHeader); // with them

TripTimesResult refused(int line, const QString &why)
{
    TripTimesResult r;
    r.error = line > 0 ? QStringLiteral("%1行目: %2").arg(line).arg(why) : why;
    return r;
}

bool isDigits(QByteArrayView s)
{
    if (s.isEmpty())
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// "H:MM:SS" or "HH:MM:SS", minutes and seconds below 60.
std::optional<int> clockSeconds(QByteArrayView s)
{
    const qsizetype first = s.indexOf(':');
    if (first < 1 || first > 2 || s.size() != first + 6 || s[first + 3] != ':')
        return std::nullopt;
    const QByteArrayView h = s.first(first), m = s.sliced(first + 1, 2), sec = s.sliced(first + 4, 2);
    if (!isDigits(h) || !isDigits(m) || !isDigits(sec))
        return std::nullopt;
    const int minutes = m.toInt(), seconds = sec.toInt();
    if (minutes > 59 || seconds > 59)
        return std::nullopt;
    return h.toInt() * 3600 + minutes * 60 + seconds;
}

// "# trip <id>, first departure H:MM:SS"; any other comment says nothing.
void readComment(QByteArrayView line, TripTimes &times)
{
    static constexpr QByteArrayView prefix = "# trip ", middle = ", first departure ";
    if (!line.startsWith(prefix))
        return;
    const qsizetype at = line.lastIndexOf(middle);
    if (at < prefix.size())
        return;
    const auto time = clockSeconds(line.sliced(at + middle.size()));
    if (!time)
        return;
    times.trip = QString::fromUtf8(line.sliced(prefix.size(), at - prefix.size()));
    times.firstDeparture = *time;
}

// A whole number from 0 to `high` in a field, or the reason it is not one.
std::optional<int> number(const QByteArray &field, int high, const QString &what, QString &why)
{
    const QString shown = QString::fromUtf8(field.left(40));
    if (field.startsWith('-') && isDigits(QByteArrayView(field).sliced(1))) {
        why = QStringLiteral("%1「%2」が負の数です").arg(what, shown);
        return std::nullopt;
    }
    if (!isDigits(field)) {
        why = QStringLiteral("%1「%2」が整数ではありません").arg(what, shown);
        return std::nullopt;
    }
    qsizetype digits = 0;
    while (digits < field.size() - 1 && field[digits] == '0')
        ++digits; // leading zeros
    const QByteArrayView significant = QByteArrayView(field).sliced(digits);
    const qint64 value = significant.size() > 9 ? qint64{high} + 1 : significant.toLongLong();
    if (value > high) {
        why = QStringLiteral("%1「%2」が大きすぎます（上限 %3）").arg(what, shown).arg(high);
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace

TripTimesResult parseTripTimes(QByteArrayView data)
{
    if (data.size() > kMaxTripTimesBytes)
        return refused(0, QStringLiteral("ファイルが大きすぎます（%1 バイト、上限 %2 バイト）")
                              .arg(data.size())
                              .arg(kMaxTripTimesBytes));
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    {
        QStringDecoder probe(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = probe.decode(data);
        Q_UNUSED(decoded);
        if (probe.hasError())
            return refused(firstBadUtf8Line(data), QStringLiteral("UTF-8 の文字ではないバイトがあります"));
    }

    TripTimes times;
    // Comment and blank lines, up to the header.
    int line = 1;
    qsizetype pos = 0;
    for (; pos < data.size(); ++line) {
        qsizetype end = data.indexOf('\n', pos);
        const qsizetype next = end < 0 ? data.size() : end + 1;
        if (end < 0)
            end = data.size();
        QByteArrayView text = data.sliced(pos, end - pos);
        if (text.endsWith('\r'))
            text.chop(1);
        if (text.startsWith('#'))
            readComment(text, times);
        else if (!text.trimmed().isEmpty())
            break;
        pos = next;
    }
    if (pos >= data.size())
        return refused(0, data.trimmed().isEmpty()
                              ? QStringLiteral("空のファイルです")
                              : QStringLiteral("見出し行 row,arrival,departure,stop がありません"));

    const CsvResult csv = parseCsv(data.sliced(pos));
    const int offset = line - 1;
    if (!csv.error.isEmpty())
        return refused(csv.errorLine + offset, QStringLiteral("CSV として読めません（%1）").arg(csv.error));
    if (csv.records.empty())
        return refused(line, QStringLiteral("見出し行 row,arrival,departure,stop がありません"));
    // The header, then rows.
    const CsvRecord &header = csv.records.front();
    const qsizetype fields = header.fields.size();
    bool headerOk = fields == kRowFields || fields == kTripFields;
    for (qsizetype i = 0; headerOk && i < fields; ++i)
        headerOk = header.fields[i] == kHeader[i];
    if (!headerOk)
        return refused(header.line + offset,
                       QStringLiteral("見出し行は row,arrival,departure,stop（続けて trip,first_departure "
                                      "も書けます）のはずです"));
    if (csv.records.size() == 1)
        return refused(header.line + offset, QStringLiteral("見出し行のあとに行がありません"));
    if (csv.records.size() - 1 > kMaxTripTimesRows)
        return refused(csv.records[kMaxTripTimesRows + 1].line + offset,
                       QStringLiteral("行が多すぎます（上限 %1 行）").arg(kMaxTripTimesRows));

    times.rows.reserve(csv.records.size() - 1);
    for (std::size_t i = 1; i < csv.records.size(); ++i) {
        const CsvRecord &rec = csv.records[i];
        const int at = rec.line + offset;
        if (rec.fields.front().startsWith('#'))
            return refused(at, QStringLiteral("# で始まる注釈は見出し行の前にだけ書けます"));
        if (rec.fields.size() != fields)
            return refused(at,
                           fields == kRowFields
                               ? QStringLiteral("欄が %1 個あります（行番号, 到着, 発車, 停留所名の 4 個のはずです）")
                                     .arg(rec.fields.size())
                               : QStringLiteral("欄が %1 個あります（行番号, 到着, 発車, 停留所名, 便, "
                                                "始発時刻の 6 個のはずです）")
                                     .arg(rec.fields.size()));
        QString why;
        const auto row = number(rec.fields[0], kMaxTripTimesRows, QStringLiteral("行番号"), why);
        if (!row)
            return refused(at, why);
        if (*row == 0)
            return refused(at, QStringLiteral("行番号は 1 から数えます"));
        const auto arrival = number(rec.fields[1], kMaxTripSeconds, QStringLiteral("到着"), why);
        if (!arrival)
            return refused(at, why);
        const auto departure = number(rec.fields[2], kMaxTripSeconds, QStringLiteral("発車"), why);
        if (!departure)
            return refused(at, why);
        times.rows.push_back({*row, *arrival, *departure, QString::fromUtf8(rec.fields[3]), at});
        if (fields == kTripFields) {
            // One trip a file: every line says the same as the first.
            const CsvRecord &first = csv.records[1];
            if (i > 1 && (rec.fields[4] != first.fields[4] || rec.fields[5] != first.fields[5]))
                return refused(at, QStringLiteral("便と始発時刻が最初の行と違います（一つの便の時刻のはずです）"));
            if (i == 1) {
                const auto time = clockSeconds(rec.fields[5]);
                if (!time)
                    return refused(at, QStringLiteral("始発時刻「%1」が H:MM:SS の時刻ではありません")
                                           .arg(QString::fromUtf8(rec.fields[5].left(40))));
                times.trip = QString::fromUtf8(rec.fields[4]);
                times.firstDeparture = *time;
            }
        }
    }
    TripTimesResult r;
    r.times = std::move(times);
    return r;
}

TripTimesResult readTripTimes(const QString &path)
{
    const FileBytes file = readRegularFile(path, kMaxTripTimesBytes);
    return file.bytes ? parseTripTimes(*file.bytes) : refused(0, file.error);
}

QString checkTripTimes(const TripTimes &times, int fareRows)
{
    const auto at = [](const TripTimes::Row &r) {
        return r.line > 0 ? QStringLiteral("%1行目: ").arg(r.line) : QStringLiteral("%1番目の行: ").arg(r.row);
    };
    if (static_cast<qsizetype>(times.rows.size()) != fareRows)
        return QStringLiteral("時刻の行が %1 行あります（運賃ファイルは %2 行）").arg(times.rows.size()).arg(fareRows);
    for (std::size_t i = 0; i < times.rows.size(); ++i) {
        const TripTimes::Row &r = times.rows[i];
        const int expected = static_cast<int>(i) + 1;
        if (r.row != expected)
            return at(r) + QStringLiteral("行番号が %1 です（%2 のはずです）").arg(r.row).arg(expected);
        if (r.arrival > r.departure)
            return at(r) + QStringLiteral("到着 %1 が発車 %2 より後です")
                               .arg(tripClockText(r.arrival), tripClockText(r.departure));
        if (i > 0 && r.arrival < times.rows[i - 1].departure)
            return at(r) + QStringLiteral("到着 %1 が前の行の発車 %2 より前です")
                               .arg(tripClockText(r.arrival), tripClockText(times.rows[i - 1].departure));
    }
    return {};
}

QByteArray serializeTripTimes(const TripTimes &times)
{
    const bool trip = times.firstDeparture && *times.firstDeparture >= 0 && *times.firstDeparture <= kMaxTripSeconds;
    QByteArray out = trip ? "row,arrival,departure,stop,trip,first_departure\n" : "row,arrival,departure,stop\n";
    const QByteArray tripFields =
        trip ? ',' + csvField(times.trip.toUtf8()) + ',' + tripClockText(*times.firstDeparture).toUtf8() : QByteArray();
    for (const TripTimes::Row &r : times.rows)
        out += QByteArray::number(r.row) + ',' + QByteArray::number(r.arrival) + ',' + QByteArray::number(r.departure) +
               ',' + csvField(r.stop.toUtf8()) + tripFields + '\n';
    return out;
}

QString tripTimesFileName(const QString &key)
{
    return key + QStringLiteral("times.csv");
}

QString tripClockText(int seconds)
{
    const QChar zero(u'0');
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

} // namespace mirtos

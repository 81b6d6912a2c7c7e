#include "supportlib/Csv.h"

#include <csv.h>

namespace mirtos {

namespace {

struct Collector {
    CsvResult *result;
    QList<QByteArray> fields;
    int currentLine = 1; // the physical line being fed
    int startLine = 1;   // the line a record beginning now would start on
    int recordLine = 0;  // where the record being built began (0: none yet)
};

// libcsv's state before the first character of a record (its ROW_NOT_BEGUN).
constexpr int kRowNotBegun = 0;

void onField(void *data, size_t len, void *user)
{
    auto *c = static_cast<Collector *>(user);
    if (c->recordLine == 0)
        c->recordLine = c->startLine;
    c->fields.append(QByteArray(static_cast<const char *>(data), static_cast<qsizetype>(len)));
}

void onRecord(int, void *user)
{
    auto *c = static_cast<Collector *>(user);
    c->result->records.push_back({c->recordLine ? c->recordLine : c->currentLine, std::move(c->fields)});
    c->fields.clear();
    c->recordLine = 0;
}

} // namespace

CsvResult parseCsv(QByteArrayView data, CsvMode mode)
{
    CsvResult result;
    csv_parser parser;
    if (csv_init(&parser, mode == CsvMode::Strict ? CSV_STRICT | CSV_STRICT_FINI : 0) != 0) {
        result.error = QStringLiteral("CSV parser could not start");
        return result;
    }
    Collector collector{&result, {}, 1, 1, 0};
    // Fed one physical line at a time, so each record knows where it began.
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype end = data.indexOf('\n', pos);
        end = end < 0 ? data.size() : end + 1;
        const QByteArrayView line = data.sliced(pos, end - pos);
        // A line fed while no record is under way is where the next one starts.
        if (collector.recordLine == 0 && collector.fields.isEmpty() && parser.pstate == kRowNotBegun)
            collector.startLine = collector.currentLine;
        if (csv_parse(&parser, line.data(), static_cast<size_t>(line.size()), onField, onRecord, &collector) !=
            static_cast<size_t>(line.size())) {
            result.error = QString::fromUtf8(csv_strerror(csv_error(&parser)));
            result.errorLine = collector.recordLine ? collector.recordLine : collector.startLine;
            csv_free(&parser);
            return result;
        }
        ++collector.currentLine;
        pos = end;
    }
    --collector.currentLine; // the last line fed
    if (csv_fini(&parser, onField, onRecord, &collector) != 0) {
        result.error = QStringLiteral("a quoted field is not closed");
        result.errorLine = collector.recordLine ? collector.recordLine : collector.startLine;
    }
    csv_free(&parser);
    return result;
}

QByteArray csvField(const QByteArray &field)
{
    const bool quote = field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r') ||
                       (!field.isEmpty() &&
                        (field.front() == ' ' || field.front() == '\t' || field.back() == ' ' || field.back() == '\t'));
    if (!quote)
        return field;
    QByteArray out = field;
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

} // namespace mirtos

#include "base/Csv.h"

#include <QStringDecoder>

#include <csv.h>

namespace mirtos {

namespace {

// libcsv's state before the first character of a record (its ROW_NOT_BEGUN).
constexpr int kRowNotBegun = 0;

// libcsv's errors in the words the user reads.
QString parseError(int code)
{
    switch (code) {
    case CSV_EPARSE:
        return QStringLiteral("引用符で囲まれていないフィールドに引用符があるか、閉じた引用符の後に文字があります");
    case CSV_ENOMEM: return QStringLiteral("メモリーが足りません");
    case CSV_ETOOBIG: return QStringLiteral("フィールドが大きすぎます");
    default: return QStringLiteral("CSV の読み取りに失敗しました");
    }
}

} // namespace

struct CsvReader::State {
    csv_parser parser;
    bool started = false;
    Sink sink;
    QList<QByteArray> fields;
    qsizetype fieldBytes = 0;
    std::vector<CsvRecord> done; // complete, not yet handed on
    int currentLine = 1;         // the physical line being fed
    int startLine = 1;           // the line a record beginning now would start on
    int recordLine = 0;          // where the record being built began (0: none yet)
    bool lineStart = true;       // the next byte fed begins a physical line
    QString error;
    int errorLine = 0;

    void fail(const QString &why)
    {
        error = why;
        errorLine = recordLine ? recordLine : startLine;
    }

    static void onField(void *data, size_t len, void *user)
    {
        auto *s = static_cast<State *>(user);
        if (s->recordLine == 0)
            s->recordLine = s->startLine;
        s->fields.append(QByteArray(static_cast<const char *>(data), static_cast<qsizetype>(len)));
        s->fieldBytes += static_cast<qsizetype>(len);
    }

    static void onRecord(int, void *user)
    {
        auto *s = static_cast<State *>(user);
        CsvRecord record{s->recordLine ? s->recordLine : s->currentLine, std::move(s->fields)};
        s->fields.clear();
        s->fieldBytes = 0;
        s->recordLine = 0;
        s->done.push_back(std::move(record));
    }

    void handOn()
    {
        std::vector<CsvRecord> records = std::move(done);
        done.clear();
        for (CsvRecord &r : records)
            sink(std::move(r));
    }
};

CsvReader::CsvReader(CsvMode mode, Sink sink) : d_(std::make_unique<State>())
{
    d_->sink = std::move(sink);
    if (csv_init(&d_->parser, mode == CsvMode::Strict ? CSV_STRICT | CSV_STRICT_FINI : 0) != 0)
        d_->fail(QStringLiteral("CSV の読み取りを始められません"));
    else
        d_->started = true;
}

CsvReader::~CsvReader()
{
    if (d_->started)
        csv_free(&d_->parser);
}

bool CsvReader::feed(QByteArrayView data)
{
    State &s = *d_;
    if (!s.error.isEmpty())
        return false;
    // Fed one physical line at a time, so each record knows where it began.
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype end = data.indexOf('\n', pos);
        const bool wholeLine = end >= 0;
        end = wholeLine ? end + 1 : data.size();
        const QByteArrayView line = data.sliced(pos, end - pos);
        // A line fed while no record is under way is where the next one starts.
        if (s.lineStart && s.recordLine == 0 && s.fields.isEmpty() && s.parser.pstate == kRowNotBegun)
            s.startLine = s.currentLine;
        if (csv_parse(&s.parser, line.data(), static_cast<size_t>(line.size()), State::onField, State::onRecord, &s) !=
            static_cast<size_t>(line.size())) {
            s.fail(parseError(csv_error(&s.parser)));
            s.handOn();
            return false;
        }
        s.handOn();
        s.lineStart = wholeLine;
        if (wholeLine)
            ++s.currentLine;
        pos = end;
    }
    return true;
}

bool CsvReader::finish()
{
    State &s = *d_;
    if (!s.error.isEmpty())
        return false;
    if (s.lineStart)
        --s.currentLine; // the last line fed
    if (csv_fini(&s.parser, State::onField, State::onRecord, &s) != 0) {
        s.fail(QStringLiteral("引用符で始まるフィールドが閉じていません"));
        return false;
    }
    s.handOn();
    return true;
}

const QString &CsvReader::error() const
{
    return d_->error;
}

int CsvReader::errorLine() const
{
    return d_->errorLine;
}

qsizetype CsvReader::pendingBytes() const
{
    return d_->fieldBytes + (d_->started ? static_cast<qsizetype>(d_->parser.entry_pos) : 0);
}

int CsvReader::pendingLine() const
{
    return d_->recordLine ? d_->recordLine : d_->startLine;
}

CsvResult parseCsv(QByteArrayView data, CsvMode mode)
{
    CsvResult result;
    CsvReader reader(mode, [&](CsvRecord &&r) { result.records.push_back(std::move(r)); });
    if (!reader.feed(data) || !reader.finish()) {
        result.error = reader.error();
        result.errorLine = reader.errorLine();
    }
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

int firstBadUtf8Line(QByteArrayView data)
{
    int line = 1;
    for (qsizetype start = 0; start <= data.size(); ++line) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(data.sliced(start, end - start));
        Q_UNUSED(decoded);
        if (decoder.hasError())
            return line;
        start = end + 1;
    }
    return 0;
}

} // namespace mirtos

#pragma once
// CSV records (RFC 4180: quoted fields may hold commas, line breaks and
// doubled quotes) through libcsv, with the line each record starts on.
// Works on bytes, so UTF-8 and Shift-JIS text pass alike: neither uses the
// bytes of ',' or '"' inside a character.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mirtos {

struct CsvRecord {
    int line = 0; // 1-based line the record starts on
    QList<QByteArray> fields;
};

struct CsvResult {
    std::vector<CsvRecord> records;
    QString error;     // empty when the whole text parsed
    int errorLine = 0; // line of the error
};

enum class CsvMode {
    Strict,  // a quote inside an unquoted field, or an unclosed quote, is an error
    Lenient, // such quotes are kept as text: open data from many editors has them
};

// Blank lines yield no record. Blanks around unquoted fields are dropped.
CsvResult parseCsv(QByteArrayView data, CsvMode mode = CsvMode::Strict);

// The same records from text fed in pieces of any size, each record handed
// on as soon as it is complete: for files too large to hold whole. The sink
// may throw: it runs outside the C parser.
class CsvReader {
public:
    using Sink = std::function<void(CsvRecord &&)>;
    explicit CsvReader(CsvMode mode, Sink sink);
    ~CsvReader();
    CsvReader(const CsvReader &) = delete;
    CsvReader &operator=(const CsvReader &) = delete;

    // False on a CSV error, and after one; see error() and errorLine().
    bool feed(QByteArrayView data);
    // The end of the text: hands on the last record.
    bool finish();
    const QString &error() const;
    int errorLine() const;
    // The bytes of the record not yet complete, and the line it began on.
    qsizetype pendingBytes() const;
    int pendingLine() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

// One field written for CSV: quoted when it holds a comma, a quote, a line
// break or blanks at its ends.
QByteArray csvField(const QByteArray &field);

// The first line (1-based) holding bytes that are not UTF-8; 0 when every
// line is UTF-8. Lines end at LF.
int firstBadUtf8Line(QByteArrayView data);

} // namespace mirtos

#pragma once
// CSV records (RFC 4180: quoted fields may hold commas, line breaks and
// doubled quotes) through libcsv, with the line each record starts on.
// Works on bytes, so UTF-8 and Shift-JIS text pass alike: neither uses the
// bytes of ',' or '"' inside a character.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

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

// One field written for CSV: quoted when it holds a comma, a quote, a line
// break or blanks at its ends.
QByteArray csvField(const QByteArray &field);

} // namespace mirtos

#pragma once
// The fare file <route key>.hy3: a 16-bit row count, then one record per stop
// in driving order. All integers little-endian, no header, no padding.
//
//   record: u16 L | L bytes stop name (code page 932) | i16 ticket number |
//           150 x i16 data columns

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace mirtos {

inline constexpr int kFareColumns = 150;   // data columns per row
inline constexpr int kFareTableRows = 301; // rows the fare table holds
inline constexpr int kFareCells = 40;      // columns 1 to 40 are fares

struct FareRow {
    QString StopName;
    std::int16_t TicketNo = 0;
    std::array<std::int16_t, kFareColumns> Cols{}; // Cols[0] is data column 1

    // Data column n, 1 to 150.
    std::int16_t col(int n) const { return Cols[static_cast<std::size_t>(n - 1)]; }
    std::int16_t &col(int n) { return Cols[static_cast<std::size_t>(n - 1)]; }

    friend bool operator==(const FareRow &, const FareRow &) = default;
};

enum class FareFileError {
    None,
    NoCount,     // fewer than 2 bytes: not even a row count
    BadCount,    // a negative count
    TooManyRows, // a count above the limit given to the parser
    Truncated,   // the data ends inside a row record
};

struct ParsedFareFile {
    std::optional<std::int16_t> count; // the count as written, when present
    std::vector<FareRow> rows;         // the rows read in full, in order
    FareFileError error = FareFileError::None;
    int errorRow = 0;             // 1-based row that could not be read (Truncated)
    qsizetype trailingBytes = 0;  // bytes after the last record
    std::vector<int> badNameRows; // 1-based rows whose name is not valid code page 932
};

// Reads a whole fare file image. A count above `maxRows` is refused before any
// row is read. Never reads past the data.
ParsedFareFile parseFareFile(QByteArrayView data, int maxRows = kFareTableRows);

// Writes rows as a fare file image. Names are encoded to code page 932; a name
// that cannot be encoded, or is longer than 65535 bytes, fails the whole write
// and `badRow` names it (1-based).
std::optional<QByteArray> serializeFareFile(const std::vector<FareRow> &rows, int *badRow = nullptr);

} // namespace mirtos

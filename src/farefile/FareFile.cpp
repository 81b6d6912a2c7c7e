#include "farefile/FareFile.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Cp932.h"

namespace mirtos {

ParsedFareFile parseFareFile(QByteArrayView data, int maxRows)
{
    ParsedFareFile out;
    ByteReader in(data);
    out.count = in.readI16();
    if (!out.count) {
        out.error = FareFileError::NoCount;
        return out;
    }
    const int n = *out.count;
    if (n < 0) {
        out.error = FareFileError::BadCount;
        return out;
    }
    if (n > maxRows) {
        out.error = FareFileError::TooManyRows;
        return out;
    }
    // Reserve only what the data can possibly hold: a count is not trusted.
    constexpr qsizetype minRecord = 2 + 2 + 2 * kFareColumns;
    out.rows.reserve(static_cast<std::size_t>(qMin<qsizetype>(n, in.remaining() / minRecord)));
    for (int r = 1; r <= n; ++r) {
        FareRow row;
        const auto len = in.readU16();
        const auto name = len ? in.readBytes(*len) : std::nullopt;
        const auto ticket = name ? in.readI16() : std::nullopt;
        const auto cols = ticket ? in.readBytes(2 * kFareColumns) : std::nullopt;
        if (!cols) {
            out.error = FareFileError::Truncated;
            out.errorRow = r;
            return out;
        }
        bool valid = true;
        row.StopName = fromCp932(*name, &valid);
        if (!valid)
            out.badNameRows.push_back(r);
        row.TicketNo = *ticket;
        ByteReader colReader(*cols);
        for (auto &c : row.Cols)
            c = *colReader.readI16(); // 300 bytes were checked above
        out.rows.push_back(std::move(row));
    }
    out.trailingBytes = in.remaining();
    return out;
}

std::optional<QByteArray> serializeFareFile(const std::vector<FareRow> &rows, int *badRow)
{
    if (rows.size() > 32767) {
        if (badRow)
            *badRow = 32768;
        return std::nullopt;
    }
    ByteWriter out;
    out.writeI16(static_cast<std::int16_t>(rows.size()));
    int r = 0;
    for (const FareRow &row : rows) {
        ++r;
        bool lossless = true;
        const QByteArray name = toCp932(row.StopName, &lossless);
        if (!lossless || name.size() > 0xFFFF) {
            if (badRow)
                *badRow = r;
            return std::nullopt;
        }
        out.writeU16(static_cast<std::uint16_t>(name.size()));
        out.writeBytes(name);
        out.writeI16(row.TicketNo);
        for (const auto c : row.Cols)
            out.writeI16(c);
    }
    return out.take();
}

} // namespace mirtos

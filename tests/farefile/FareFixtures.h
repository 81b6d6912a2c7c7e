#pragma once
// Fare file images for tests, written with the project's own writer.

#include "../TestFiles.h"
#include "farefile/FareFile.h"

#include <QString>

#include <vector>

namespace mirtos::test {

// n rows named "停留所1".., ticket number = row, column c = row * 1000 + c.
inline std::vector<FareRow> numberedRows(int n)
{
    std::vector<FareRow> rows(static_cast<std::size_t>(n));
    for (int r = 1; r <= n; ++r) {
        FareRow &row = rows[static_cast<std::size_t>(r - 1)];
        row.StopName = QStringLiteral("停留所%1").arg(r);
        row.TicketNo = static_cast<std::int16_t>(r);
        for (int c = 1; c <= kFareColumns; ++c)
            row.col(c) = static_cast<std::int16_t>((r * 1000 + c) % 32000);
    }
    return rows;
}

inline QByteArray imageOf(const std::vector<FareRow> &rows)
{
    return serializeFareFile(rows).value();
}

// A bare count followed by `rows` (possibly fewer than the count says).
inline QByteArray imageWithCount(std::int16_t count, const std::vector<FareRow> &rows)
{
    QByteArray image = imageOf(rows);
    image[0] = static_cast<char>(count & 0xFF);
    image[1] = static_cast<char>((count >> 8) & 0xFF);
    return image;
}

} // namespace mirtos::test

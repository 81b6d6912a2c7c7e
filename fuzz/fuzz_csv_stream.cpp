// Any bytes as CSV text, read by the streaming reader in pieces and a
// buffer whose sizes the first byte picks: it must read every record as the
// lenient whole-text parser does, wherever the reads end, and stop at a
// record (or a run of blanks) longer than its limit. Lines are the same
// where no lone CR ends a record: the whole-text parser gives a record begun
// after one the line of the record before.
#include "base/Csv.h"
#include "base/CsvStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + (data[0] & 0x0F);
    const qsizetype buffer = 16 << ((data[0] >> 4) & 0x07);
    const qsizetype maxRecord = data[0] & 0x80 ? 64 : 1 << 20;
    const QByteArrayView text(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    qsizetype at = 0;
    mirtos::CsvStream csv(
        [&](char *into, qsizetype room) {
            const qsizetype n = std::min({room, piece, text.size() - at});
            std::memcpy(into, text.data() + at, static_cast<std::size_t>(n));
            at += n;
            return n;
        },
        maxRecord, buffer);
    QByteArrayView body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    const mirtos::CsvResult whole = mirtos::parseCsv(body, mirtos::CsvMode::Lenient);
    const bool sameLines = !text.contains('\r');
    std::size_t n = 0;
    int line = 0;
    while (csv.next()) {
        if (n >= whole.records.size() || csv.line() < line)
            std::abort();
        line = csv.line();
        const mirtos::CsvRecord &r = whole.records[n++];
        if ((sameLines ? r.line != line : r.line > line) || r.fields.size() != csv.size())
            std::abort();
        for (qsizetype i = 0; i < csv.size(); ++i)
            if (csv.field(i) != r.fields[i])
                std::abort();
    }
    if (csv.tooLong()) {
        // Where the long record starts, or a long run of blanks that holds none.
        if (csv.line() < line || (n < whole.records.size() && sameLines && whole.records[n].line < csv.line()))
            std::abort();
    } else if (n != whole.records.size()) {
        std::abort();
    }
    return 0;
}

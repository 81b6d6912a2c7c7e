#pragma once
// CSV records read in one pass from a stream of any length, each handed as
// views of its fields into a buffer the reader reuses: no allocation per
// record or field. Quoted fields, quotes and blanks are read as CsvMode::
// Lenient reads them (libcsv's rules): quoted fields may hold commas, line
// breaks and doubled quotes; a stray quote is text; blanks around a field
// are dropped; blank lines yield no record. A byte order mark at the start
// is skipped; lines may end in LF, CRLF or CR; the last needs no line break.

#include <QByteArrayView>

#include <functional>
#include <vector>

namespace mirtos {

class CsvStream {
public:
    // Fills `into` with up to `room` bytes; 0 at the end of the text. It may
    // throw: the stream holds nothing that a throw would leak.
    using Read = std::function<qsizetype(char *into, qsizetype room)>;

    static constexpr qsizetype kDefaultBufferBytes = qsizetype{1} << 20;

    // A record longer than `maxRecordBytes` (as the text has it, quotes and
    // all) ends the reading: see tooLong(). The buffer grows to hold one.
    CsvStream(Read read, qsizetype maxRecordBytes, qsizetype bufferBytes = kDefaultBufferBytes);

    // The next record; false at the end of the text or at a record too long.
    bool next();
    qsizetype size() const { return static_cast<qsizetype>(fields_.size()); }
    // Field `i`, or an empty view beyond the record's last field. Valid until
    // the next call of next().
    QByteArrayView field(qsizetype i) const
    {
        return i >= 0 && i < size() ? fields_[static_cast<std::size_t>(i)] : QByteArrayView();
    }
    // The 1-based line the record starts on.
    int line() const { return recordLine_; }
    // next() stopped at a record longer than the limit, starting on line().
    bool tooLong() const { return tooLong_; }

private:
    enum class Parsed { Record, NeedMore, End };
    Parsed parse();
    bool fill();

    Read read_;
    qsizetype maxRecordBytes_;
    std::vector<char> buffer_;
    qsizetype begin_ = 0, end_ = 0; // the bytes not yet parsed
    qsizetype recordEnd_ = 0;       // where the record parse() found ends
    bool eof_ = false, started_ = false, tooLong_ = false;
    std::vector<char> unquoted_; // quoted fields without their quotes; never reallocated within a record
    std::vector<QByteArrayView> fields_;
    int line_ = 1; // at begin_
    int recordLine_ = 0;
};

} // namespace mirtos

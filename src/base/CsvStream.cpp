#include "base/CsvStream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace mirtos {

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

bool lineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The bytes that end an unquoted field.
constexpr std::array<bool, 256> kEndsField = [] {
    std::array<bool, 256> t{};
    t[static_cast<unsigned char>(',')] = t[static_cast<unsigned char>('\r')] = t[static_cast<unsigned char>('\n')] =
        true;
    return t;
}();

// The first byte from `p` that ends an unquoted field, or `end`. Eight bytes
// at a time where eight are left: a byte equal to c is a zero byte of w ^ c,
// and the lowest flag of the zero-byte test is exact.
const char *fieldEnd(const char *p, const char *end)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        const auto zeroBytes = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
        while (end - p >= 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, 8);
            const std::uint64_t hit =
                zeroBytes(w ^ (ones * ',')) | zeroBytes(w ^ (ones * '\r')) | zeroBytes(w ^ (ones * '\n'));
            if (hit != 0)
                return p + std::countr_zero(hit) / 8;
            p += 8;
        }
    }
    while (p < end && !kEndsField[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

} // namespace

CsvStream::CsvStream(Read read, qsizetype maxRecordBytes, qsizetype bufferBytes)
    : read_(std::move(read)), maxRecordBytes_(std::max<qsizetype>(maxRecordBytes, 1)),
      buffer_(static_cast<std::size_t>(std::max<qsizetype>(bufferBytes, 16))), unquoted_(buffer_.size())
{}

// Keeps the bytes not yet parsed and reads more after them, growing the
// buffer when they fill it. False when nothing more could be read.
bool CsvStream::fill()
{
    if (eof_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, static_cast<std::size_t>(end_ - begin_));
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == static_cast<qsizetype>(buffer_.size())) {
        buffer_.resize(buffer_.size() * 2);
        unquoted_.resize(buffer_.size());
    }
    const qsizetype got = read_(buffer_.data() + end_, static_cast<qsizetype>(buffer_.size()) - end_);
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

bool CsvStream::next()
{
    if (tooLong_)
        return false;
    if (!started_) {
        started_ = true;
        while (end_ < 3 && fill()) {
        }
        if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0)
            begin_ = 3;
    }
    for (;;) {
        const Parsed parsed = parse();
        if (parsed == Parsed::End)
            return false;
        // The bytes of the record parsed so far, or all of it.
        if ((parsed == Parsed::Record ? recordEnd_ : end_) - begin_ > maxRecordBytes_) {
            tooLong_ = true;
            fields_.clear();
            return false;
        }
        if (parsed == Parsed::Record) {
            begin_ = recordEnd_;
            return true;
        }
        fill();
    }
}

// One record from begin_, as libcsv's parser without CSV_STRICT reads it.
// NeedMore when the bytes end inside it and more may follow; nothing is
// changed then but line_, so that it can be parsed again after a fill.
CsvStream::Parsed CsvStream::parse()
{
    fields_.clear();
    const char *const base = buffer_.data();
    const char *p = base + begin_;
    const char *const end = base + end_;
    // Blank lines are no part of a record: kept past for good.
    for (const char *q = p;;) {
        while (q < end && blank(*q))
            ++q;
        if (q == end || !lineEnd(*q))
            break;
        if (*q == '\n')
            ++line_;
        p = ++q;
        begin_ = p - base;
    }
    recordLine_ = line_;
    const int lineAtStart = line_;
    const auto needMore = [&] {
        line_ = lineAtStart; // parsed again from its start after a fill
        return Parsed::NeedMore;
    };
    char *out = unquoted_.data();
    bool rowBegun = false;
    const auto finish = [&](const char *at) {
        recordEnd_ = at - base;
        return Parsed::Record;
    };
    for (;;) {
        // Before a field: blanks are skipped.
        while (p < end && blank(*p))
            ++p;
        if (p == end) {
            if (!eof_)
                return needMore();
            if (!rowBegun) {
                begin_ = end_;
                return Parsed::End;
            }
            fields_.emplace_back(); // after a comma at the very end
            return finish(p);
        }
        if (lineEnd(*p)) { // after a comma: the row began
            if (*p == '\n')
                ++line_;
            fields_.emplace_back();
            return finish(p + 1);
        }
        rowBegun = true;
        if (*p == ',') {
            fields_.emplace_back();
            ++p;
            continue;
        }
        if (*p != '"') {
            // Unquoted: up to a comma or a line end; a quote is text.
            const char *start = p;
            p = fieldEnd(p, end);
            if (p == end && !eof_)
                return needMore();
            const char *last = p;
            while (last > start && blank(last[-1]))
                --last;
            fields_.emplace_back(start, last - start);
            if (p == end)
                return finish(p);
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p == '\n')
                ++line_;
            return finish(p + 1);
        }
        // Quoted: the text up to a quote that a comma, a line end or the end
        // follows, blanks between them dropped. A doubled quote is one; a
        // quote followed by anything else is text, and the field goes on.
        ++p;
        char *const start = out;
        bool mightEnd = false; // just after a quote that may close the field
        int blanks = 0;        // blanks since that quote
        for (;;) {
            if (p == end) {
                if (!eof_)
                    return needMore();
                if (mightEnd)
                    out -= blanks + 1;
                fields_.emplace_back(start, out - start);
                return finish(p);
            }
            if (!mightEnd) {
                const auto *quote = static_cast<const char *>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
                const char *stop = quote ? quote : end;
                line_ += static_cast<int>(std::count(p, stop, '\n'));
                std::memcpy(out, p, static_cast<std::size_t>(stop - p));
                out += stop - p;
                p = stop;
                if (quote) {
                    *out++ = '"';
                    ++p;
                    mightEnd = true;
                    blanks = 0;
                }
                continue;
            }
            const char c = *p;
            if (c == ',' || lineEnd(c)) {
                out -= blanks + 1;
                fields_.emplace_back(start, out - start);
                ++p;
                if (c == ',')
                    break;
                if (c == '\n')
                    ++line_;
                return finish(p);
            }
            ++p;
            if (blank(c)) {
                *out++ = c;
                ++blanks;
            } else if (c == '"') {
                if (blanks > 0) {
                    *out++ = c; // stays just after a quote
                    blanks = 0;
                } else {
                    mightEnd = false; // a doubled quote: the first one stands
                }
            } else {
                *out++ = c;
                mightEnd = false;
            }
        }
    }
}

} // namespace mirtos

#include "base/CsvStream.h"
#include "base/Csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace mirtos {
namespace {

struct StreamRecord {
    int line = 0;
    QList<QByteArray> fields;
    bool operator==(const StreamRecord &) const = default;
};

// Every record of `text`, fed `piece` bytes a read into a buffer of
// `buffer` bytes; a record too long ends the list with line -line.
std::vector<StreamRecord> streamed(const QByteArray &text, qsizetype piece, qsizetype buffer,
                                   qsizetype maxRecord = 1 << 16)
{
    qsizetype at = 0;
    CsvStream csv(
        [&](char *into, qsizetype room) {
            const qsizetype n = std::min({room, piece, text.size() - at});
            std::memcpy(into, text.constData() + at, static_cast<std::size_t>(n));
            at += n;
            return n;
        },
        maxRecord, buffer);
    std::vector<StreamRecord> records;
    while (csv.next()) {
        StreamRecord r{csv.line(), {}};
        for (qsizetype i = 0; i < csv.size(); ++i)
            r.fields << csv.field(i).toByteArray();
        EXPECT_TRUE(csv.field(csv.size()).isEmpty());
        records.push_back(r);
    }
    if (csv.tooLong())
        records.push_back({-csv.line(), {}});
    return records;
}

TEST(CsvStream, EdgeCasesReadTheSameWhereverTheReadsAndTheBufferEnd)
{
    const QByteArray longField(100, 'x');
    const struct {
        const char *what;
        QByteArray text;
        std::vector<StreamRecord> records;
    } cases[] = {
        {"quotes, doubled quotes and commas inside them",
         "a,\"b,c\",\"say \"\"hi\"\"\"\n",
         {{1, {"a", "b,c", "say \"hi\""}}}},
        {"line breaks inside quotes count as lines",
         "\"two\nlines\",x\r\nnext,\"a\r\nb\"\nthird\n",
         {{1, {"two\nlines", "x"}}, {3, {"next", "a\r\nb"}}, {5, {"third"}}}},
        {"a byte order mark, CRLF and blank lines",
         "\xEF\xBB\xBFid,name\r\n\r\n  \r\n1,n\r\n",
         {{1, {"id", "name"}}, {4, {"1", "n"}}}},
        {"empty fields, and blanks around fields dropped",
         ",, a b ,\" q \" ,\n,\n",
         {{1, {"", "", "a b", " q ", ""}}, {2, {"", ""}}}},
        {"no line break after the last record", "a,b\nc,\"d\"", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"a comma at the very end", "a,", {{1, {"a", ""}}}},
        {"stray quotes are text, an unclosed one runs to the end",
         "1,5\" screen\n\"x\"y,z\"\n2,\"open",
         {{1, {"1", "5\" screen"}}, {2, {"x\"y,z"}}, {3, {"2", "open"}}}},
        {"a lone CR ends a record", "a\rb\n", {{1, {"a"}}, {1, {"b"}}}},
        {"a field longer than the buffer",
         "s," + longField + ",\"" + longField + "\"\nt\n",
         {{1, {"s", longField, longField}}, {2, {"t"}}}},
        {"a record past the limit stops the reading on its line",
         "ok\n\n\"" + QByteArray(300, 'y') + "\nok\n",
         {{1, {"ok"}}, {-3, {}}}},
    };
    for (const auto &c : cases)
        for (const auto &[piece, buffer] :
             {std::pair<qsizetype, qsizetype>{1, 16}, {7, 16}, {4096, 32}, {1 << 20, 1 << 20}}) {
            const std::vector<StreamRecord> got = streamed(c.text, piece, buffer, 256);
            EXPECT_EQ(got, c.records) << c.what << ", reads of " << piece << ", buffer " << buffer;
        }
}

TEST(CsvStream, ReadsAsTheLenientParserDoes)
{
    // Odd texts where the two could part: blanks and quotes in every place.
    const QByteArray texts[] = {
        "\"a\" ,b\n\"a\" x\"\n", "\"a\" \"b\" c,d\n", " \" a \"\"\" , \"\"\"\"\n", "\"\"\n\"\",\"\"\r\n", "x \t,\t y\n",
        "\"a\"  \n\"b\"\t",      "\"a\"\"",
    };
    for (const QByteArray &text : texts) {
        const CsvResult lenient = parseCsv(text, CsvMode::Lenient);
        ASSERT_TRUE(lenient.error.isEmpty());
        std::vector<StreamRecord> want;
        for (const CsvRecord &r : lenient.records)
            want.push_back({r.line, r.fields});
        EXPECT_EQ(streamed(text, 3, 16), want) << text.toStdString();
    }
}

TEST(CsvStream, FindsEachFieldEndAtEveryPlaceInAWord)
{
    // Unquoted fields of every length up to three words, UTF-8 and blanks
    // among them, each ended by a comma, LF, CRLF, CR or the text's end.
    const char *const ends[] = {",", "\n", "\r\n", "\r"};
    QByteArray text;
    int n = 0;
    for (int length = 0; length <= 24; ++length)
        for (const char *end : ends) {
            QByteArray field;
            for (int i = 0; i < length; ++i)
                field += i % 5 == 4 ? QByteArray("\xE5\xB7\x9D") : QByteArray(1, static_cast<char>('a' + (n + i) % 26));
            if (length > 2)
                field[length / 2] = ' ';
            text += field + end;
            ++n;
        }
    text += "last";
    const CsvResult lenient = parseCsv(text, CsvMode::Lenient);
    ASSERT_TRUE(lenient.error.isEmpty());
    std::vector<StreamRecord> want;
    for (const CsvRecord &r : lenient.records)
        want.push_back({r.line, r.fields});
    for (const auto &[piece, buffer] : {std::pair<qsizetype, qsizetype>{1, 16}, {5, 16}, {13, 64}, {4096, 1 << 20}})
        EXPECT_EQ(streamed(text, piece, buffer), want) << "reads of " << piece << ", buffer " << buffer;
}

} // namespace
} // namespace mirtos

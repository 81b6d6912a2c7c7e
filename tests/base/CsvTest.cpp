#include "base/Csv.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace mirtos {
namespace {

TEST(Csv, QuotedFieldsKeepCommasQuotesAndLineBreaks)
{
    const CsvResult r = parseCsv("a,\"b,c\",\"say \"\"hi\"\"\"\r\n\r\n\"two\nlines\",x\n  padded  , \" kept \"\nlast");
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.records.size(), 4u);
    EXPECT_EQ(r.records[0].fields, (QList<QByteArray>{"a", "b,c", "say \"hi\""}));
    EXPECT_EQ(r.records[0].line, 1);
    EXPECT_EQ(r.records[1].fields, (QList<QByteArray>{"two\nlines", "x"}));
    EXPECT_EQ(r.records[1].line, 3);
    EXPECT_EQ(r.records[2].fields, (QList<QByteArray>{"padded", " kept "}));
    EXPECT_EQ(r.records[2].line, 5);
    EXPECT_EQ(r.records[3].fields, (QList<QByteArray>{"last"}));
    EXPECT_EQ(r.records[3].line, 6);
}

TEST(Csv, ShiftJisBytesPassUnchanged)
{
    // 「ソ」 is 0x83 0x5C: its trail byte is a backslash, which must not matter.
    const QByteArray sjis("\x83\x5C\x83\x74\x83\x67,1\r\n");
    const CsvResult r = parseCsv(sjis);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].fields[0], QByteArray("\x83\x5C\x83\x74\x83\x67"));
}

TEST(Csv, MalformedQuotesNameTheirLine)
{
    const CsvResult stray = parseCsv("ok,1\nbad\"quote,2\n");
    EXPECT_FALSE(stray.error.isEmpty());
    EXPECT_EQ(stray.errorLine, 2);
    const CsvResult open = parseCsv("ok,1\n\"never closed,2\nmore\n");
    EXPECT_FALSE(open.error.isEmpty());
    EXPECT_EQ(open.errorLine, 2);
}

TEST(Csv, LenientModeKeepsStrayQuotesAsText)
{
    // As published feeds have them: a quote inside an unquoted field, and a
    // last field whose quote is never closed.
    const CsvResult r = parseCsv("id,name\r\n1,5\" screen\r\n2,\"open", CsvMode::Lenient);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[1].fields, (QList<QByteArray>{"1", "5\" screen"}));
    EXPECT_EQ(r.records[1].line, 2);
    EXPECT_EQ(r.records[2].fields, (QList<QByteArray>{"2", "open"}));
}

TEST(Csv, FieldsAreQuotedOnlyWhenTheyNeedIt)
{
    EXPECT_EQ(csvField("plain"), QByteArray("plain"));
    EXPECT_EQ(csvField("a,b"), QByteArray("\"a,b\""));
    EXPECT_EQ(csvField("q\"q"), QByteArray("\"q\"\"q\""));
    EXPECT_EQ(csvField(" lead"), QByteArray("\" lead\""));
    const QByteArray tricky = " x,\"y\"\nz ";
    const CsvResult back = parseCsv(csvField(tricky) + "\n");
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_EQ(back.records[0].fields[0], tricky);
}

} // namespace
TEST(Csv, TextFedInPiecesGivesTheSameRecordsAndLines)
{
    // Every cut, also inside quotes, line breaks and the last line.
    const QByteArray text("a,b\r\n\n\"multi\nline\",\"q\"\"uote\"\r\n  padded , x\nlast");
    const CsvResult whole = parseCsv(text);
    ASSERT_TRUE(whole.error.isEmpty());
    ASSERT_EQ(whole.records.size(), 4u);
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        std::vector<CsvRecord> got;
        CsvReader reader(CsvMode::Strict, [&](CsvRecord &&r) { got.push_back(std::move(r)); });
        ASSERT_TRUE(reader.feed(QByteArrayView(text).first(cut)));
        ASSERT_TRUE(reader.feed(QByteArrayView(text).sliced(cut)));
        ASSERT_TRUE(reader.finish());
        ASSERT_EQ(got.size(), whole.records.size()) << cut;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].fields, whole.records[i].fields) << cut << " " << i;
            EXPECT_EQ(got[i].line, whole.records[i].line) << cut << " " << i;
        }
    }
    // The record under way, and a sink that throws leaves the reader whole.
    CsvReader reader(CsvMode::Strict, [](CsvRecord &&r) {
        if (r.fields.front() == "stop")
            throw std::runtime_error("stopped");
    });
    ASSERT_TRUE(reader.feed("ok\n\n\"open"));
    EXPECT_EQ(reader.pendingBytes(), 4);
    EXPECT_EQ(reader.pendingLine(), 3);
    EXPECT_THROW(reader.feed("\"\nstop\n"), std::runtime_error);
}

} // namespace mirtos

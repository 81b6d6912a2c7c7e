#include "farefile/FareFile.h"

#include "FareFixtures.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(FareFileFormat, RecordLayoutIsCountThenNameTicketAndColumns)
{
    std::vector<FareRow> rows(1);
    rows[0].StopName = QStringLiteral("駅前A"); // two double-byte characters and one single
    rows[0].TicketNo = -2;
    rows[0].col(1) = 210;
    rows[0].col(150) = -1;
    const QByteArray image = test::imageOf(rows);
    ASSERT_EQ(image.size(), 2 + 304 + 5);
    EXPECT_EQ(image.left(2), QByteArray("\x01\x00", 2));
    EXPECT_EQ(image.mid(2, 2), QByteArray("\x05\x00", 2));
    EXPECT_EQ(image.mid(4, 5), QByteArray("\x89\x77\x91\x4F"
                                          "A"));
    EXPECT_EQ(image.mid(9, 2), QByteArray("\xFE\xFF", 2));
    EXPECT_EQ(image.mid(11, 2), QByteArray("\xD2\x00", 2));
    EXPECT_EQ(image.right(2), QByteArray("\xFF\xFF", 2));

    const ParsedFareFile parsed = parseFareFile(image);
    EXPECT_EQ(parsed.error, FareFileError::None);
    ASSERT_EQ(parsed.rows.size(), 1u);
    EXPECT_EQ(parsed.rows[0], rows[0]);
    EXPECT_EQ(parsed.trailingBytes, 0);
}

TEST(FareFileFormat, ParserNeverReadsPastTheData)
{
    const QByteArray whole = test::imageOf(test::numberedRows(3));
    // Every prefix of a valid file either parses (the whole) or fails cleanly.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        const ParsedFareFile parsed = parseFareFile(QByteArrayView(whole).first(n));
        EXPECT_NE(parsed.error, FareFileError::None) << n;
        EXPECT_LE(parsed.rows.size(), 3u);
        if (n >= 2) {
            EXPECT_EQ(parsed.error, FareFileError::Truncated);
            EXPECT_EQ(parsed.errorRow, static_cast<int>(parsed.rows.size()) + 1);
        }
    }
}

TEST(FareFileFormat, ReportsTrailingBytesAndInvalidNames)
{
    QByteArray image = test::imageOf(test::numberedRows(2));
    image[4] = '\x85'; // the first name now starts with an undefined pair
    image[5] = '\x40';
    image.append("xyz");
    const ParsedFareFile parsed = parseFareFile(image);
    EXPECT_EQ(parsed.error, FareFileError::None);
    EXPECT_EQ(parsed.trailingBytes, 3);
    EXPECT_EQ(parsed.badNameRows, std::vector<int>{1});
}

TEST(FareFileFormat, WriterRefusesNamesShiftJisCannotHold)
{
    std::vector<FareRow> rows = test::numberedRows(3);
    rows[1].StopName = QStringLiteral("서울역");
    int badRow = 0;
    EXPECT_FALSE(serializeFareFile(rows, &badRow));
    EXPECT_EQ(badRow, 2);
}

TEST(FareFileFormat, CountAboveTheLimitIsRefusedBeforeReadingRows)
{
    const ParsedFareFile parsed = parseFareFile(test::imageWithCount(302, test::numberedRows(1)));
    EXPECT_EQ(parsed.error, FareFileError::TooManyRows);
    EXPECT_TRUE(parsed.rows.empty());
}

} // namespace
} // namespace mirtos

#include "farefile/TripTimes.h"

#include "../TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

const QByteArray kTimesHeader = "row,arrival,departure,stop\n";
const QByteArray kTripHeader = "row,arrival,departure,stop,trip,first_departure\n";

TEST(TripTimesFile, ReadsTheCommentTheRowsAndQuotedNames)
{
    const QByteArray file = "\xEF\xBB\xBF# written by hand\r\n"
                            "# trip 21000-0-平日（月～金）-001, first departure 25:07:09\r\n"
                            "\r\n"
                            "row,arrival,departure,stop\r\n"
                            "1,0,0,川崎駅西口\r\n"
                            "2,120,150,\"南幸町,二丁目\"\r\n"
                            "\r\n"
                            "3,0151,151,\" 前後に空白 \"\r\n";
    const TripTimesResult r = parseTripTimes(file);
    ASSERT_TRUE(r.times) << r.error.toStdString();
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.times->firstDeparture, 25 * 3600 + 7 * 60 + 9);
    EXPECT_EQ(r.times->trip, QStringLiteral("21000-0-平日（月～金）-001"));
    ASSERT_EQ(r.times->rows.size(), 3u);
    const struct {
        int row, arrival, departure, line;
        QString stop;
    } expected[] = {
        {1, 0, 0, 5, QStringLiteral("川崎駅西口")},
        {2, 120, 150, 6, QStringLiteral("南幸町,二丁目")},
        {3, 151, 151, 8, QStringLiteral(" 前後に空白 ")},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const TripTimes::Row &row = r.times->rows[i];
        EXPECT_EQ(row.row, expected[i].row) << i;
        EXPECT_EQ(row.arrival, expected[i].arrival) << i;
        EXPECT_EQ(row.departure, expected[i].departure) << i;
        EXPECT_EQ(row.line, expected[i].line) << i;
        EXPECT_EQ(row.stop, expected[i].stop) << i;
    }
    EXPECT_EQ(checkTripTimes(*r.times, 3), QString());

    // Written back, it reads the same; without the trip comment, no departure.
    const TripTimesResult again = parseTripTimes(serializeTripTimes(*r.times));
    ASSERT_TRUE(again.times) << again.error.toStdString();
    EXPECT_EQ(again.times->firstDeparture, r.times->firstDeparture);
    EXPECT_EQ(again.times->trip, r.times->trip);
    ASSERT_EQ(again.times->rows.size(), 3u);
    EXPECT_EQ(again.times->rows[2].stop, expected[2].stop);
    EXPECT_EQ(again.times->rows[1].departure, 150);
    const TripTimesResult plain = parseTripTimes("# trip T, first departure 7:5:00\n" + kTimesHeader + "1,0,0,a\n");
    ASSERT_TRUE(plain.times);
    EXPECT_FALSE(plain.times->firstDeparture);
    EXPECT_EQ(tripTimesFileName(QStringLiteral("57")), QStringLiteral("57times.csv"));
}

// The trip in two columns of the table, as written now, and in the comment
// line of files written before: both read as the same trip.
TEST(TripTimesFile, TheTripsColumnsAndTheOldCommentReadTheSame)
{
    const QByteArray columns = kTripHeader + "1,0,0,川崎駅西口,\"21000-0-平日,001\",25:07:09\r\n"
                                             "2,120,150,\"南幸町,二丁目\",\"21000-0-平日,001\",25:07:09\r\n";
    const QByteArray comment = "# trip 21000-0-平日,001, first departure 25:07:09\n" + kTimesHeader +
                               "1,0,0,川崎駅西口\n2,120,150,\"南幸町,二丁目\"\n";
    for (const QByteArray &file : {columns, comment}) {
        SCOPED_TRACE(file.toStdString());
        const TripTimesResult r = parseTripTimes(file);
        ASSERT_TRUE(r.times) << r.error.toStdString();
        EXPECT_EQ(r.times->trip, QStringLiteral("21000-0-平日,001"));
        EXPECT_EQ(r.times->firstDeparture, 25 * 3600 + 7 * 60 + 9);
        ASSERT_EQ(r.times->rows.size(), 2u);
        EXPECT_EQ(r.times->rows[1].stop, QStringLiteral("南幸町,二丁目"));
        EXPECT_EQ(r.times->rows[1].departure, 150);
        EXPECT_EQ(r.times->rows[1].line, file == columns ? 3 : 4);
        // Written now, the trip is in the columns: no comment line for a CSV tool to stumble on.
        EXPECT_EQ(serializeTripTimes(*r.times), kTripHeader +
                                                    "1,0,0,川崎駅西口,\"21000-0-平日,001\",25:07:09\n"
                                                    "2,120,150,\"南幸町,二丁目\",\"21000-0-平日,001\",25:07:09\n");
    }
    // Without a first departure the file keeps to the four columns.
    const TripTimesResult plain = parseTripTimes(kTimesHeader + "1,0,0,a\n");
    ASSERT_TRUE(plain.times);
    EXPECT_EQ(serializeTripTimes(*plain.times), kTimesHeader + "1,0,0,a\n");
}

TEST(TripTimesFile, RefusesWhatIsNotATimesFileNamingTheLine)
{
    const auto rows = [](const QByteArray &lines) { return kTimesHeader + lines; };
    const QByteArray wideName(100, 'x');
    const struct {
        const char *what;
        QByteArray data;
        QString error;
    } cases[] = {
        {"empty", "", QStringLiteral("空のファイルです")},
        {"blank lines only", "\r\n \n", QStringLiteral("空のファイルです")},
        {"comments only", "# trip T, first departure 7:00:00\n",
         QStringLiteral("見出し行 row,arrival,departure,stop がありません")},
        {"bad header", "# c\nrow,arrival,depart,stop\n1,0,0,a\n",
         QStringLiteral(
             "2行目: 見出し行は row,arrival,departure,stop（続けて trip,first_departure も書けます）のはずです")},
        {"header with a fifth column", "row,arrival,departure,stop,x\n1,0,0,a,b\n",
         QStringLiteral(
             "1行目: 見出し行は row,arrival,departure,stop（続けて trip,first_departure も書けます）のはずです")},
        {"no header", "1,0,0,a\n",
         QStringLiteral(
             "1行目: 見出し行は row,arrival,departure,stop（続けて trip,first_departure も書けます）のはずです")},
        {"header only", "# c\n" + kTimesHeader, QStringLiteral("2行目: 見出し行のあとに行がありません")},
        {"not a number", rows("1,0,0,a\n2,x,5,b\n"), QStringLiteral("3行目: 到着「x」が整数ではありません")},
        {"a fraction", rows("1,0,1.5,a\n"), QStringLiteral("2行目: 発車「1.5」が整数ではありません")},
        {"a sign", rows("+1,0,0,a\n"), QStringLiteral("2行目: 行番号「+1」が整数ではありません")},
        {"empty time", rows("1,,0,a\n"), QStringLiteral("2行目: 到着「」が整数ではありません")},
        {"negative", rows("1,-5,0,a\n"), QStringLiteral("2行目: 到着「-5」が負の数です")},
        {"above 99:59:59", rows("1,0,360000,a\n"),
         QStringLiteral("2行目: 発車「360000」が大きすぎます（上限 359999）")},
        {"huge", rows("1,0,99999999999999999999,a\n"),
         QStringLiteral("2行目: 発車「99999999999999999999」が大きすぎます（上限 359999）")},
        {"huge with zeros", rows("1,0,0000000000004294967296,a\n"),
         QStringLiteral("2行目: 発車「0000000000004294967296」が大きすぎます（上限 359999）")},
        {"row too large", rows("32768,0,0,a\n"), QStringLiteral("2行目: 行番号「32768」が大きすぎます（上限 32767）")},
        {"row 0", rows("0,0,0,a\n"), QStringLiteral("2行目: 行番号は 1 から数えます")},
        {"too many columns", rows("1,0,0,a\n2,0,0,b,c\n"),
         QStringLiteral("3行目: 欄が 5 個あります（行番号, 到着, 発車, 停留所名の 4 個のはずです）")},
        {"too few columns", rows("1,0,0\n"),
         QStringLiteral("2行目: 欄が 3 個あります（行番号, 到着, 発車, 停留所名の 4 個のはずです）")},
        {"the trip's columns in another order", "row,arrival,departure,stop,first_departure,trip\n1,0,0,a,7:00:00,T\n",
         QStringLiteral(
             "1行目: 見出し行は row,arrival,departure,stop（続けて trip,first_departure も書けます）のはずです")},
        {"the trip's columns missing a field", kTripHeader + "1,0,0,a,T\n",
         QStringLiteral("2行目: 欄が 5 個あります（行番号, 到着, 発車, 停留所名, 便, 始発時刻の 6 個のはずです）")},
        {"a first departure that is no time", kTripHeader + "1,0,0,a,T,7:00\n",
         QStringLiteral("2行目: 始発時刻「7:00」が H:MM:SS の時刻ではありません")},
        {"no first departure", kTripHeader + "1,0,0,a,T,\n",
         QStringLiteral("2行目: 始発時刻「」が H:MM:SS の時刻ではありません")},
        {"another trip on a later line", kTripHeader + "1,0,0,a,T,7:00:00\n2,5,5,b,U,7:00:00\n",
         QStringLiteral("3行目: 便と始発時刻が最初の行と違います（一つの便の時刻のはずです）")},
        {"another departure on a later line", kTripHeader + "1,0,0,a,T,7:00:00\n2,5,5,b,T,7:00:01\n",
         QStringLiteral("3行目: 便と始発時刻が最初の行と違います（一つの便の時刻のはずです）")},
        {"comment after the header", rows("1,0,0,a\n# trip T, first departure 7:00:00\n"),
         QStringLiteral("3行目: # で始まる注釈は見出し行の前にだけ書けます")},
        {"not UTF-8", rows("1,0,0,a\n2,0,0,\x83\x6f\x83\x58\n"),
         QStringLiteral("3行目: UTF-8 の文字ではないバイトがあります")},
        {"over the size cap", rows("1,0,0," + QByteArray(kMaxTripTimesBytes, 'x') + "\n"),
         QStringLiteral("ファイルが大きすぎます（%1 バイト、上限 4194304 バイト）")
             .arg(kTimesHeader.size() + 7 + kMaxTripTimesBytes)},
    };
    for (const auto &c : cases) {
        const TripTimesResult r = parseTripTimes(c.data);
        EXPECT_FALSE(r.times) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }

    // A quote left open is a CSV error on the line it opens.
    const TripTimesResult open = parseTripTimes("# c\n" + rows("1,0,0,\"a\n2,0,0,b\n"));
    EXPECT_FALSE(open.times);
    EXPECT_TRUE(open.error.startsWith(QStringLiteral("3行目: CSV として読めません（"))) << open.error.toStdString();

    // As many rows as a fare file can count, and one more.
    QByteArray many = kTimesHeader;
    for (int r = 1; r <= kMaxTripTimesRows; ++r)
        many += QByteArray::number(r) + ",0,0,s\n";
    const TripTimesResult most = parseTripTimes(many);
    ASSERT_TRUE(most.times) << most.error.toStdString();
    EXPECT_EQ(most.times->rows.size(), static_cast<std::size_t>(kMaxTripTimesRows));
    const TripTimesResult tooMany = parseTripTimes(many + "1,0,0,s\n");
    EXPECT_FALSE(tooMany.times);
    EXPECT_EQ(tooMany.error, QStringLiteral("32769行目: 行が多すぎます（上限 32767 行）"));
}

TEST(TripTimesFile, ReadingAFileStopsAtTheSizeCap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("57times.csv"));
    EXPECT_EQ(readTripTimes(path).error, QStringLiteral("ファイルがありません: %1").arg(path));
    EXPECT_EQ(readTripTimes(dir.path()).error, QStringLiteral("通常のファイルではありません: %1").arg(dir.path()));
    const QByteArray rows = kTimesHeader + "1,0,0,a\n2,60,90,b\n";
    ASSERT_TRUE(test::writeFile(path, rows));
    const TripTimesResult small = readTripTimes(path);
    ASSERT_TRUE(small.times) << small.error.toStdString();
    EXPECT_EQ(small.times->rows.size(), 2u);
    ASSERT_TRUE(test::writeFile(path, rows + QByteArray(kMaxTripTimesBytes, '\n')));
    // Read one byte past the cap, not the whole file.
    EXPECT_EQ(readTripTimes(path).error,
              QStringLiteral("ファイルが大きすぎます（%1 バイト、上限 4194304 バイト）").arg(kMaxTripTimesBytes + 1));
}

TEST(TripTimesFile, CheckAgainstTheFareFileNamesTheFirstProblem)
{
    const auto times = [](const QByteArray &lines) {
        const TripTimesResult r = parseTripTimes(kTimesHeader + lines);
        EXPECT_TRUE(r.times) << r.error.toStdString();
        return r.times.value_or(TripTimes{});
    };
    const struct {
        const char *what;
        QByteArray lines;
        int fareRows;
        QString error;
    } cases[] = {
        {"fine", "1,0,0,a\n2,60,90,b\n3,90,90,c\n", 3, QString()},
        {"a row short", "1,0,0,a\n2,60,90,b\n", 3, QStringLiteral("時刻の行が 2 行あります（運賃ファイルは 3 行）")},
        {"a row too many", "1,0,0,a\n2,60,90,b\n3,90,90,c\n", 2,
         QStringLiteral("時刻の行が 3 行あります（運賃ファイルは 2 行）")},
        {"rows swapped", "1,0,0,a\n3,60,90,b\n2,90,90,c\n", 3,
         QStringLiteral("3行目: 行番号が 3 です（2 のはずです）")},
        {"a row repeated", "1,0,0,a\n1,60,90,b\n", 2, QStringLiteral("3行目: 行番号が 1 です（2 のはずです）")},
        {"arrives after it leaves", "1,0,0,a\n2,3661,3600,b\n", 2,
         QStringLiteral("3行目: 到着 1:01:01 が発車 1:00:00 より後です")},
        {"arrives before the last left", "1,0,0,a\n2,60,90,b\n3,89,100,c\n", 3,
         QStringLiteral("4行目: 到着 0:01:29 が前の行の発車 0:01:30 より前です")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkTripTimes(times(c.lines), c.fareRows), c.error) << c.what;

    // Rows made in memory are named by their place.
    TripTimes made;
    made.rows = {{1, 0, 0, QStringLiteral("a")}, {2, 50, 40, QStringLiteral("b")}};
    EXPECT_EQ(checkTripTimes(made, 2), QStringLiteral("2番目の行: 到着 0:00:50 が発車 0:00:40 より後です"));
}

} // namespace
} // namespace mirtos

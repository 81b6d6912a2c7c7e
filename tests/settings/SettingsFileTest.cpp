/*
 * Pins the binary layout of the settings file and how damaged or oversized content is handled.
 * Options are turned into a SettingsRecord by GetOptionInfo, encodeSettings makes the bytes, and
 * decodeSettings reads them back field by field. Texts are stored as a 16-bit little-endian byte
 * count followed by Shift-JIS, so one wrong count would shift every field behind it; many checks
 * therefore look at what follows a text.
 */
#include "settings/SettingsFile.h"

#include "../QtPrinters.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(SettingsFileLayout, EmptyTextsMake488BytesWithTheCellsLast)
{
    SettingsRecord r;
    // Every cell gets its own first value, so the first and last six bytes of the table prove both
    // its order and its end.
    for (int n = 0; n < 40; ++n)
        r.Cells[static_cast<std::size_t>(n)] = {static_cast<std::int16_t>(n), 2, 3};
    const QByteArray image = encodeSettings(r);
    // 40 cells of three 16-bit values take 240 bytes, so the table starts at 488 - 240 = 248 and
    // its count sits just before, at 246. Expected bytes are given with an explicit length because
    // they contain zeros, at which a plain literal would end.
    ASSERT_EQ(image.size(), 488);
    EXPECT_EQ(image.mid(246, 2), QByteArray("\x28\x00", 2)) << "the cell count";
    // The last 240 bytes: Shift, ZeroMode, FillZero for each cell.
    EXPECT_EQ(image.mid(248, 6), QByteArray("\x00\x00\x02\x00\x03\x00", 6));
    EXPECT_EQ(image.right(6), QByteArray("\x27\x00\x02\x00\x03\x00", 6));
}

TEST(SettingsFileLayout, TextsChoicesAndColoursInTheirEncoding)
{
    Options o = Options::atCreation(QDate(2026, 12, 20));
    o.FareDir = QStringLiteral("あ");
    o.PanelIndividual = 1;
    o.SeiriNumColor[0] = RGB(1, 2, 3);
    o.InfoCell[0] = 7;
    SettingsRecord r;
    GetOptionInfo(o, r);
    const QByteArray image = encodeSettings(r);
    EXPECT_EQ(image.left(4), QByteArray("\x02\x00\x82\xA0", 4)) << "count 2, then あ in Shift-JIS";
    // FareDir takes 2 count bytes and 2 text bytes, and the empty TapeDir takes only its 2 count
    // bytes.
    const int seiri = 4 + 2; // after the two folder texts
    EXPECT_EQ(image.mid(seiri, 2), QByteArray("\x01\x00", 2)) << "automatic captions on";
    EXPECT_EQ(image.mid(seiri + 2, 4), QByteArray("\x01\x02\x03\x00", 4)) << "0x00BBGGRR";
    // A choice is stored as one 16-bit flag per alternative: choice 1 of two becomes 0, then -1
    // (FF FF).
    EXPECT_EQ(image.mid(seiri + 18, 4), QByteArray("\x00\x00\xFF\xFF", 4)) << "individual panels: the second flag";
    // GetOptionInfo does this conversion (7 becomes 6), so it shows in the record before any
    // encoding.
    EXPECT_EQ(r.InfoCell[0], 6) << "a cell is stored as its list position";
    EXPECT_EQ(r.SeiriFixedDate, QStringLiteral("2026/12/20"));
}

TEST(SettingsFileLayout, RoundTripAndAShortFileKeepsTheRest)
{
    SettingsRecord written;
    written.FareDir = QStringLiteral("/data/運賃");
    written.StepSndByValue[2] = QStringLiteral("ピンポン.wav");
    written.CustColors[16] = 0x00123456;
    written.FormLeft = -1500;
    written.Cells[39] = {1, 3, 4};
    const QByteArray image = encodeSettings(written);

    SettingsRecord read;
    bool complete = false;
    EXPECT_EQ(decodeSettings(image, read, &complete), settingsFieldCount());
    EXPECT_TRUE(complete);
    EXPECT_EQ(read, written);

    // Cut inside the panel state: everything before is read, the rest kept.
    SettingsRecord partial;
    partial.PanelTop = 777;
    partial.Cells[0] = {9, 9, 9};
    // Counted from the end: 240 bytes of cells and their 2-byte count go first, then the fields
    // before them. PanelTop and the cells lie behind the cut and must keep the values set above,
    // while FareDir lies before it and is read.
    const qsizetype cut = image.size() - 240 - 2 - 68 - 8 - 3;
    const int fields = decodeSettings(QByteArrayView(image).first(cut), partial, &complete);
    EXPECT_FALSE(complete);
    EXPECT_LT(fields, settingsFieldCount());
    EXPECT_EQ(partial.FareDir, written.FareDir);
    EXPECT_EQ(partial.PanelTop, 777);
    EXPECT_EQ(partial.Cells[0], (SettingsRecord::Cell{9, 9, 9}));
    // A text count beyond the data is not trusted.
    QByteArray lying = image;
    // Both count bytes become FF, which claims 65535 bytes for the very first text. Decoding stops
    // there with no field read, so the record stays as it was.
    lying[0] = '\xFF';
    lying[1] = '\xFF';
    SettingsRecord untouched;
    EXPECT_EQ(decodeSettings(lying, untouched, &complete), 0);
    EXPECT_EQ(untouched, SettingsRecord{});
}

// The count is 16 bits: a text over 65535 bytes is cut between characters
// and named in the report; the fields after it stay in place.
TEST(SettingsFileLayout, ATextPastItsCountIsCutAtACharacterAndReported)
{
    const QString a = QStringLiteral("a"), kana = QStringLiteral("あ"); // 1 byte; 2 bytes: 0x82 0xA0
    struct Case {
        const char *what;
        QString text;
        QByteArray written;
        bool reported;
    };
    // The limit counts bytes, not characters. With 0xFFFE letters and one kana the total is 65536:
    // the kana's first byte would still fit, its second would not, so the whole character goes and
    // 65534 bytes remain.
    const Case cases[] = {
        {"ascii", a.repeated(300), QByteArray(300, 'a'), false},
        {"double-byte", kana.repeated(1000), QByteArray("\x82\xA0").repeated(1000), false},
        {"exactly full, ascii", a.repeated(0xFFFF), QByteArray(0xFFFF, 'a'), false},
        {"exactly full, ending double-byte", a.repeated(0xFFFD) + kana, QByteArray(0xFFFD, 'a') + "\x82\xA0", false},
        {"one over", a.repeated(0x10000), QByteArray(0xFFFF, 'a'), true},
        {"double-byte straddling the end", a.repeated(0xFFFE) + kana, QByteArray(0xFFFE, 'a'), true},
        {"all double-byte, one over", kana.repeated(0x8000), QByteArray("\x82\xA0").repeated(0x7FFF), true},
        {"131,000 characters", a.repeated(131000), QByteArray(0xFFFF, 'a'), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRecord r;
        r.FareDir = c.text;
        r.TapeDir = QStringLiteral("/tape");
        // The list starts with an old entry to show that encodeSettings replaces its content
        // instead of appending.
        QStringList cut{QStringLiteral("stale")};
        const QByteArray image = encodeSettings(r, &cut);
        const auto n = static_cast<qsizetype>(c.written.size());
        // 488 bytes is the size with all texts empty, counts included; the two folder texts add n
        // and the 5 bytes of "/tape".
        ASSERT_EQ(image.size(), 488 + n + 5);
        // The casts to unsigned char keep bytes from 0x80 up from turning negative before they are
        // combined.
        EXPECT_EQ(static_cast<unsigned char>(image[0]) | static_cast<unsigned char>(image[1]) << 8, n);
        EXPECT_TRUE(image.mid(2, n) == c.written);
        EXPECT_EQ(image.mid(2 + n, 7), QByteArray("\x05\x00/tape", 7)) << "the next field follows the cut one";
        EXPECT_EQ(cut, c.reported ? QStringList{QStringLiteral("運賃データのフォルダー")} : QStringList{});
    }
}

TEST(SettingsFileLayout, EveryCutTextIsNamedInFileOrder)
{
    const QString tooLong = QStringLiteral("x").repeated(0x10000);
    SettingsRecord r;
    // The texts are set in another order than the file's, so the expected list can only come from
    // the order of writing. Labels differ in their numbering: PanelPath[1] is reported as ON1, but
    // StepSndByValue[2] as value 3.
    r.SeiriFixedDate = tooLong;
    r.PanelPath[1] = tooLong;
    r.StepSndByValue[2] = tooLong;
    QStringList cut;
    const QByteArray image = encodeSettings(r, &cut);
    EXPECT_EQ(cut, (QStringList{QStringLiteral("ユーザーパネル（ON1）"),
                                QStringLiteral("送り・戻し時のサウンド（値 3）"), QStringLiteral("固定の日付")}));
    SettingsRecord read;
    bool complete = false;
    decodeSettings(image, read, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(read.PanelPath[1].size(), 0xFFFF);
    EXPECT_EQ(read.SeiriFixedDate.size(), 0xFFFF);
}

TEST(SettingsFileLayout, AStoredChoiceIsItsLastNonZeroFlag)
{
    // Later flags win, so {-1, -1} gives 1, and any non-zero number counts, as the 5 in the last
    // case. With no flag set the result is -1.
    const struct {
        std::int16_t flags[3];
        int count, chosen;
    } cases[] = {{{-1, 0, 0}, 2, 0}, {{0, -1, 0}, 2, 1}, {{-1, -1, 0}, 2, 1}, {{0, 0, 0}, 2, -1}, {{0, -1, 5}, 3, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(storedChoice(c.flags, c.count), c.chosen);
}

} // namespace
} // namespace mirtos

#include "ticket/TicketDesign.h"

#include "../TestSupport.h"
#include "SampleTicket.h"
#include "TicketTestSupport.h"
#include "base/Cp932.h"
#include "ticket/TicketCache.h"
#include "ticket/TicketDrawing.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace mirtos::test;

PlgInfo record(std::initializer_list<std::pair<int, std::int32_t>> offsets)
{
    PlgInfo r;
    for (const auto &[offset, value] : offsets)
        r.fields[static_cast<std::size_t>(offset / 4)] = value;
    return r;
}

TEST(PlgPropertyLines, WithoutABarcodeSixLines)
{
    EXPECT_EQ(plgPropertyLines(record({{12, 1}, {20, 1}})),
              (QStringList{QStringLiteral("日付の印字 ---> 可能"), QStringLiteral("時刻の印字 ---> 不可"),
                           QStringLiteral("系統番号の印字 ---> 可能"), QStringLiteral("停名の印字 ---> 不可"),
                           QStringLiteral("バーコード印字 ---> 不可"), QStringLiteral("社名切り替え:---> 不可")}));
}

TEST(PlgPropertyLines, ABarcodeAddsItsFourLines)
{
    const PlgInfo r = record({{28, 1}, {32, 2}, {36, 999}, {40, 1}, {44, 1}, {48, 99}});
    EXPECT_EQ(plgPropertyLines(r),
              (QStringList{QStringLiteral("日付の印字 ---> 不可"), QStringLiteral("時刻の印字 ---> 不可"),
                           QStringLiteral("系統番号の印字 ---> 不可"), QStringLiteral("停名の印字 ---> 不可"),
                           QStringLiteral("バーコード印字 ---> 可能"), QStringLiteral("バーコード本数 ---> 2"),
                           QStringLiteral("バーコード系統方式 ---> 連番式"),
                           QStringLiteral("設定可能な系統範囲 ---> 1 ～ 999"),
                           QStringLiteral("停留所認識範囲 ---> 1 ～ 99"), QStringLiteral("社名切り替え:---> 不可")}));
}

TEST(PlgPropertyLines, OnlyOneMeansPossibleButAnyCompanyCountDoes)
{
    struct Case {
        PlgInfo record;
        int line;
        QString expected;
    };
    const Case cases[] = {
        {record({{12, 2}}), 0, QStringLiteral("日付の印字 ---> 不可")},
        {record({{24, -1}}), 3, QStringLiteral("停名の印字 ---> 不可")},
        {record({{28, 2}, {32, 5}}), 5, QStringLiteral("社名切り替え:---> 不可")}, // barcode 2: no extra lines
        {record({{52, 3}}), 5, QStringLiteral("社名切り替え:---> 可能")},
        {record({{52, -1}}), 5, QStringLiteral("社名切り替え:---> 不可")},
        {record({{28, 1}, {40, 0}}), 6, QStringLiteral("バーコード系統方式 ---> 系統番号＋往復フラグ")},
        {record({{28, 1}, {40, 2}}), 6, QStringLiteral("バーコード系統方式 ---> 系統番号＋往復フラグ")},
        {record({{28, 1}, {44, -3}, {48, 0}}), 8, QStringLiteral("停留所認識範囲 ---> -3 ～ 0")},
    };
    for (const Case &c : cases) {
        const QStringList lines = plgPropertyLines(c.record);
        ASSERT_GT(lines.size(), c.line) << c.expected.toStdString();
        EXPECT_EQ(lines[c.line], c.expected);
    }
}

TEST(TicketDesign, TheSamplesRead)
{
    struct Case {
        const char *file;
        int width, height, barcode;
        QStringList companies;
    };
    const Case cases[] = {
        {"plain.4SP", 220, 93, 0, {}},
        {"dated.4SP", 220, 93, 0, {}},
        {"barcode.4SP", 220, 120, 1, {QStringLiteral("ミルトス交通"), QStringLiteral("ミルトス観光バス")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = kSamples + QString::fromLatin1(c.file);
        QString reason;
        const auto d = readTicketDesign(path, &reason);
        ASSERT_TRUE(d) << reason.toStdString();
        EXPECT_EQ(d->info.width(), c.width);
        EXPECT_EQ(d->info.height(), c.height);
        EXPECT_EQ(d->info.barcode(), c.barcode);
        EXPECT_EQ(d->info.fields[0], 0);
        EXPECT_FALSE(d->layout.empty());
        PlgInfo info;
        EXPECT_NE(QV4_GetPlgInfo(path, info), 0);
        EXPECT_EQ(info.fields, d->info.fields);
        EXPECT_EQ(QV4_SetCorpAddList(path), c.companies);
        EXPECT_EQ(QV4_SetPlgComment(path), d->remarks);
        EXPECT_FALSE(d->remarks.isEmpty());
    }
}

TEST(TicketDesign, InfoRemarksAndCompaniesAsWritten)
{
    const auto d =
        parseTicketDesign("\xEF\xBB\xBF; a comment\n"
                          "[INFO]\r\n width = 220 \r\nheight=93\r\ndate=1\rbarcodes=-2\nlast_stop=2147483647\n"
                          "companies=2\n"
                          "[remarks]\n\n  indented line  \n# not a remark\n\nlast line\n\n"
                          "[companies]\nname2 = B=交通\nname1=Ａバス\n");
    ASSERT_TRUE(d);
    PlgInfo expected;
    expected.fields[1] = 220;
    expected.fields[2] = 93;
    expected.fields[3] = 1;
    expected.fields[8] = -2;
    expected.fields[12] = 2147483647;
    expected.fields[13] = 2;
    EXPECT_EQ(d->info.fields, expected.fields);
    EXPECT_EQ(d->remarks, QStringLiteral("  indented line\n\nlast line"));
    EXPECT_EQ(d->companies, (QStringList{QStringLiteral("Ａバス"), QStringLiteral("B=交通")}));
    EXPECT_TRUE(d->layout.empty());

    const auto plain = parseTicketDesign("[info]\nwidth=1\nheight=2000\n[companies]\n甲交通\n乙交通=本社\n");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->companies, (QStringList{QStringLiteral("甲交通"), QStringLiteral("乙交通=本社")}));
}

TEST(TicketDesign, MalformedFilesAreRefusedWithTheirReason)
{
    struct Case {
        const char *what;
        QByteArray data;
        QString inReason;
    };
    const QByteArray good = "[info]\nwidth=220\nheight=93\n";
    const Case cases[] = {
        {"empty", "", QStringLiteral("[info] 節がありません")},
        {"no info", "[remarks]\nhello\n", QStringLiteral("[info] 節がありません")},
        {"no height", "[info]\nwidth=220\n", QStringLiteral("height がありません")},
        {"width 0", "[info]\nwidth=0\nheight=93\n", QStringLiteral("2 行目: width は 1～2000")},
        {"height 2001", "[info]\nwidth=1\nheight=2001\n", QStringLiteral("3 行目: height は 1～2000")},
        {"not a number", "[info]\nwidth=22O\nheight=93\n", QStringLiteral("整数ではありません")},
        {"number with unit", "[info]\nwidth=220px\nheight=93\n", QStringLiteral("整数ではありません")},
        {"too big", "[info]\nwidth=1\nheight=1\nroute=99999999999\n", QStringLiteral("大きすぎます")},
        {"twice", good + "width=100\n", QStringLiteral("4 行目: width が二度あります")},
        {"unknown key", good + "colour=1\n", QStringLiteral("不明な項目「colour」")},
        {"no equals", good + "date\n", QStringLiteral("4 行目:")},
        {"before a section", "width=1\n" + good, QStringLiteral("1 行目:")},
        {"unknown section", good + "[colours]\n", QStringLiteral("不明な節")},
        {"unclosed section", good + "[layout\n", QStringLiteral("閉じていません")},
        {"section twice", good + "[layout]\n[info]\n", QStringLiteral("二度あります")},
        {"unknown element", good + "[layout]\ncircle = 1, 2, 3\n", QStringLiteral("不明な要素「circle」")},
        {"text too short", good + "[layout]\ntext = 1, 2, 3, 4, gothic, 12, 0, left\n", QStringLiteral("text は")},
        {"line too long", good + "[layout]\nline = 1, 2, 3, 4, 5, 6\n", QStringLiteral("line は")},
        {"bad coordinate", good + "[layout]\nframe = 1, -2, 3, 4, 1\n", QStringLiteral("y は 0～2000")},
        {"zero width box", good + "[layout]\ninvert = 1, 2, 0, 4\n", QStringLiteral("w は 1～2000")},
        {"unknown font", good + "[layout]\ntext = 1, 2, 3, 4, comic, 12, 0, left, x\n", QStringLiteral("書体")},
        {"unknown align", good + "[layout]\ntext = 1, 2, 3, 4, gothic, 12, 0, top, x\n", QStringLiteral("寄せ")},
        {"bold 2", good + "[layout]\ntext = 1, 2, 3, 4, gothic, 12, 2, left, x\n", QStringLiteral("bold")},
        {"unknown field", good + "[layout]\ntext = 1, 2, 3, 4, gothic, 12, 0, left, {fare}\n",
         QStringLiteral("5 行目: 不明な差し込み項目「{fare}」")},
        {"open brace", good + "[layout]\ntext = 1, 2, 3, 4, gothic, 12, 0, left, {ticket\n", QStringLiteral("「{」")},
        {"stray brace", good + "[layout]\ntext = 1, 2, 3, 4, gothic, 12, 0, left, a}b\n", QStringLiteral("「}」")},
        {"width on text field", good + "[layout]\nbarcode = 1, 2, 3, 4, qr, {stop:3}\n", QStringLiteral("桁数")},
        {"width too large", good + "[layout]\nbarcode = 1, 2, 3, 4, qr, {row:11}\n", QStringLiteral("桁数")},
        {"unknown symbology", good + "[layout]\nbarcode = 1, 2, 3, 4, ean13, 123\n", QStringLiteral("種別")},
        {"empty pattern", good + "[layout]\nbarcode = 1, 2, 3, 4, code128,\n", QStringLiteral("パターンが空")},
        {"mixed companies", good + "[companies]\nA\nname2=B\n", QStringLiteral("混ざって")},
        {"company number twice", good + "[companies]\nname1=A\nname1=B\n", QStringLiteral("二度")},
        {"nul byte", good + QByteArray("\0", 1), QStringLiteral("NUL")},
        {"neither encoding", good + "[remarks]\n\x81\x20\xFF\n", QStringLiteral("UTF-8 でも Shift-JIS でもありません")},
        {"bom but not utf-8", "\xEF\xBB\xBF" + good + "[remarks]\n\x93\xFA\n", QStringLiteral("BOM")},
        {"over 1 MiB", good + "[remarks]\n" + QByteArray(1024 * 1024, 'a'), QStringLiteral("大きすぎます")},
        {"long line", good + "[remarks]\n" + QByteArray(5000, 'a') + "\n", QStringLiteral("長すぎます")},
        {"many lines", good + QByteArray(30000, '\n'), QStringLiteral("行が多すぎます")},
    };
    for (const Case &c : cases) {
        QString reason;
        EXPECT_FALSE(parseTicketDesign(c.data, &reason)) << c.what;
        EXPECT_TRUE(reason.contains(c.inReason)) << c.what << ": " << reason.toStdString();
    }
}

TEST_F(TicketPlugin, ShiftJisReadsLikeUtf8)
{
    const QByteArray utf8 = readFile(kSamples + QStringLiteral("barcode.4SP"));
    ASSERT_FALSE(utf8.isEmpty());
    bool lossless = false;
    QByteArray sjis = toCp932(QString::fromUtf8(utf8), &lossless);
    ASSERT_TRUE(lossless);
    sjis.replace("\n", "\r\n");
    ASSERT_NE(sjis, utf8);

    const auto a = parseTicketDesign(utf8);
    QString reason;
    const auto b = parseTicketDesign(sjis, &reason);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b) << reason.toStdString();
    EXPECT_EQ(b->info.fields, a->info.fields);
    EXPECT_EQ(b->remarks, a->remarks);
    EXPECT_EQ(b->companies, a->companies);

    const Printed p{.company = 1};
    const QImage fromUtf8 = render(put(QStringLiteral("u.4SP"), utf8), p, {220, 120});
    const QImage fromSjis = render(put(QStringLiteral("s.4SP"), sjis), p, {220, 120});
    EXPECT_EQ(fromSjis, fromUtf8);
}

TEST(TicketTemplate, FieldsExpand)
{
    struct Case {
        QByteArray pattern;
        QString expected;
    };
    const Case cases[] = {
        {"{route:3}{row:3}{ticket:3}", QStringLiteral("012005007")},
        {"{ROUTE}-{Row:1}-{ticket:2}", QStringLiteral("12-5-07")},
        {"{stop}・{company}|{date} {time}", QStringLiteral("市役所前・|2026/12/20 10:42")},
        {"{{ticket}} }}", QStringLiteral("{ticket} }")},
    };
    const TicketValues v = sampleTicketValues();
    for (const Case &c : cases) {
        const auto d = parseTicketDesign(design("barcode = 0, 0, 10, 10, qr, " + c.pattern));
        ASSERT_TRUE(d) << c.pattern.constData();
        EXPECT_EQ(expandTicketTemplate(std::get<TicketBarcode>(d->layout.at(0)).pattern, v), c.expected);
    }
    TicketValues negative;
    negative.route = -5;
    const auto d = parseTicketDesign(design("barcode = 0, 0, 10, 10, qr, {route:3}"));
    ASSERT_TRUE(d);
    EXPECT_EQ(expandTicketTemplate(std::get<TicketBarcode>(d->layout.at(0)).pattern, negative), QStringLiteral("-005"));
}

TEST(TicketTemplate, AnExpansionPastTheLimitIsCutThere)
{
    const QString x = QStringLiteral("x"), pair = QStringLiteral("\U00020BB7"); // 𠮷: two UTF-16 units
    struct Case {
        const char *what;
        QByteArray pattern;
        QString stop;
        QString expected;
        bool cut;
    };
    const Case cases[] = {
        {"exactly full", "{stop}", x.repeated(256), x.repeated(256), false},
        {"one over", "{stop}", x.repeated(257), x.repeated(256), true},
        {"a literal before", "駅:{stop}", x.repeated(300), QStringLiteral("駅:") + x.repeated(254), true},
        {"over across pieces", "{stop}{ticket:3}{stop}", x.repeated(200),
         x.repeated(200) + QStringLiteral("007") + x.repeated(53), true},
        {"a pair across the end", "{stop}", x.repeated(255) + pair, x.repeated(255), true},
        {"a pair just inside", "{stop}", x.repeated(254) + pair + x, x.repeated(254) + pair, true},
        {"the hostile name", "{stop}{stop}{stop}", x.repeated(32767), x.repeated(256), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = parseTicketDesign(design("text = 0, 0, 10, 10, gothic, 12, 0, left, " + c.pattern));
        ASSERT_TRUE(d);
        TicketValues v;
        v.stop = c.stop;
        v.ticket = 7;
        bool cut = !c.cut;
        EXPECT_EQ(expandTicketTemplate(std::get<TicketText>(d->layout.at(0)).content, v, &cut), c.expected);
        EXPECT_EQ(cut, c.cut);
    }
}

TEST(TicketFuzzInputs, KeptInputsReadWithoutFault)
{
    int inputs = 0;
    for (const char *folder : {"/fuzz/corpus/ticket_design", "/fuzz/regressions/ticket_design"}) {
        const QDir dir(QStringLiteral(MIRTOS_SOURCE_DIR) + QString::fromLatin1(folder));
        for (const QString &name : dir.entryList(QDir::Files)) {
            if (name.endsWith(QStringLiteral(".md")))
                continue;
            const auto d = parseTicketDesign(readFile(dir.filePath(name)));
            if (d && d->info.width() * d->info.height() <= 400 * 400) {
                QImage picture(d->info.width(), d->info.height(), QImage::Format_RGB32);
                picture.fill(Qt::white);
                QPainter painter(&picture);
                drawTicket(painter, *d, TicketValues{});
            }
            ++inputs;
        }
    }
    EXPECT_GE(inputs, 1);
}

} // namespace
} // namespace mirtos

#include "ticket/TicketDrawing.h"

#include "../TestSupport.h"
#include "TicketTestSupport.h"
#include "ticket/TicketDesign.h"

#include <QImage>

#include <gtest/gtest.h>
#include <zbar.h>

namespace mirtos {
namespace {

using namespace mirtos::test;

// What a scanner reads off the picture.
QStringList decode(const QImage &picture)
{
    using namespace zbar; // its C interface, wrapped in a namespace for C++
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());
    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t *image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(gray.width()), static_cast<unsigned>(gray.height()));
    zbar_image_set_data(image, pixels.constData(), static_cast<unsigned long>(pixels.size()), nullptr);
    zbar_scan_image(scanner, image);
    QStringList found;
    for (const zbar_symbol_t *s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
        found << QString::fromUtf8(zbar_symbol_get_data(s));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

// 256 text elements printing a 32767-character stop name: every text is cut
// at the limit, the budget ends the ticket early, and it still draws.
TEST_F(TicketPlugin, AHostileDesignDrawsCutAndSaysSoOnce)
{
    QByteArray layout;
    for (int i = 0; i < 256; ++i)
        layout += "text = 0, " + QByteArray::number(i % 8 * 10) + ", 240, 10, gothic, 12, 0, left, {stop}\n";
    const QByteArray data = design(layout);
    const auto d = parseTicketDesign(data);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->layout.size(), 256u);
    const QString stop = QStringLiteral("美術館前").repeated(8192).left(32767);
    TicketValues v;
    v.stop = stop;

    const TicketPlan plan = planTicket(*d, v, QRect(0, 0, 240, 80));
    EXPECT_TRUE(plan.cut);
    ASSERT_FALSE(plan.items.empty());
    EXPECT_LT(plan.items.size(), 256u) << "the budget leaves the last elements out";
    EXPECT_LE(plan.work, kTicketWorkBudget);
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        EXPECT_EQ(plan.items[i].element, i) << "drawn in order, from the first";
        EXPECT_TRUE(stop.startsWith(plan.items[i].text));
        EXPECT_FALSE(plan.items[i].text.isEmpty());
    }
    for (std::size_t i = 0; i + 1 < plan.items.size(); ++i)
        EXPECT_EQ(plan.items[i].text, stop.left(kMaxTicketTextChars));
    EXPECT_LE(plan.items.back().text.size(), kMaxTicketTextChars);

    test::RecordingMessages messages;
    const QString path = put(QStringLiteral("hostile.4SP"), data);
    Printed p;
    p.stop = stop;
    EXPECT_GT(darkPixels(render(path, p), QRect(0, 0, 240, 80)), 500) << "the cut ticket shows";
    render(path, p);
    ASSERT_EQ(messages.shown.size(), 1u) << "said once, not on every step";
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("整理券の図柄は描く量が多すぎるため、一部を省いて表示しています: hostile.4SP"));
}

TEST_F(TicketPlugin, TheBudgetLeavesOutWhatDoesNotFitAndDrawsTheRest)
{
    // A band over most of the largest ticket takes most of the budget; the
    // second is left out, the number after it still prints.
    const QByteArray data = design("invert = 0, 0, 2000, 1900\ninvert = 0, 0, 2000, 1900\n"
                                   "text = 0, 1900, 200, 100, gothic, 40, 0, left, {ticket}",
                                   2000, 2000);
    const auto d = parseTicketDesign(data);
    ASSERT_TRUE(d);
    TicketValues v;
    v.ticket = 7;
    const TicketPlan plan = planTicket(*d, v, QRect(0, 0, 2000, 2000));
    EXPECT_TRUE(plan.cut);
    ASSERT_EQ(plan.items.size(), 2u);
    EXPECT_EQ(plan.items[0].element, 0u);
    EXPECT_EQ(plan.items[1].element, 2u);
    EXPECT_EQ(plan.items[1].text, QStringLiteral("7"));

    test::RecordingMessages messages;
    const QImage picture = render(put(QStringLiteral("bands.4SP"), data), {.ticket = 7}, {2000, 2000});
    EXPECT_EQ(qGray(picture.pixel(1000, 1000)), 0) << "one band, not two";
    EXPECT_GT(darkPixels(picture, QRect(0, 1900, 200, 100)), 50) << "the number after it prints";
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(TicketPlugin, TheSamplesAreNotCut)
{
    test::RecordingMessages messages;
    for (const char *file : {"plain.4SP", "dated.4SP", "barcode.4SP"}) {
        SCOPED_TRACE(file);
        const auto d = readTicketDesign(kSamples + QString::fromLatin1(file));
        ASSERT_TRUE(d);
        TicketValues v{.stop = QStringLiteral("県立ミルトス記念公園・美術館前"),
                       .date = QStringLiteral("2026/12/20"),
                       .time = QStringLiteral("10:42"),
                       .company = QStringLiteral("ミルトス観光バス"),
                       .route = 999,
                       .ticket = 99,
                       .row = 99};
        const TicketPlan plan = planTicket(*d, v, QRect(0, 0, d->info.width(), d->info.height()));
        EXPECT_FALSE(plan.cut);
        EXPECT_EQ(plan.items.size(), d->layout.size());
        render(kSamples + QString::fromLatin1(file), {}, {d->info.width(), d->info.height()});
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(TicketPlugin, TheTicketShowsItsNumber)
{
    const QString path = kSamples + QStringLiteral("plain.4SP");
    const QRect number(112, 8, 100, 77); // the number's box in the plain design
    const QRect label(4, 4, 100, 85);    // 整理券 and the small print
    const QImage three = render(path, {.ticket = 3}, {220, 93});
    const QImage seventeen = render(path, {.ticket = 17}, {220, 93});
    EXPECT_GT(darkPixels(three, number), 300);
    EXPECT_GT(darkPixels(seventeen, number), 300);
    EXPECT_NE(three.copy(number), seventeen.copy(number));
    EXPECT_EQ(three.copy(label), seventeen.copy(label));
    EXPECT_GT(darkPixels(three, label), 300);
}

TEST_F(TicketPlugin, TheBarcodeReadsBackAsItsPattern)
{
    struct Case {
        QByteArray symbology, pattern;
        QString expected;
    };
    const Case cases[] = {
        {"code128", "{route:3}{row:3}{ticket:3}", QStringLiteral("012005007")},
        {"code128", "R{route}-{ticket}", QStringLiteral("R12-7")},
        {"codabar", "{route:3}{row:2}{ticket:2}", QStringLiteral("A0120507B")},
        {"nw7", "C{ticket:4}D", QStringLiteral("C0007D")},
        {"itf", "{route:4}{row:2}{ticket:2}", QStringLiteral("00120507")},
        {"qr", "{stop} {route}", QStringLiteral("市役所前 12")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbology.constData());
        const QString path = put(QStringLiteral("b.4SP"),
                                 design("barcode = 10, 5, 380, 70, " + c.symbology + ", " + c.pattern, 400, 80));
        const QImage picture = render(path, {}, {400, 80});
        EXPECT_EQ(decode(picture), QStringList{c.expected});
    }
}

TEST_F(TicketPlugin, TheBarcodeSampleScans)
{
    const QImage picture = render(kSamples + QStringLiteral("barcode.4SP"), {.ticket = 17, .row = 23}, {220, 120});
    EXPECT_EQ(decode(picture), QStringList{QStringLiteral("012023017")});
}

TEST_F(TicketPlugin, DataTheSymbologyCannotHoldLeavesTheRestPrinted)
{
    const QString path = put(QStringLiteral("x.4SP"), design("barcode = 0, 0, 240, 40, itf, {stop}\n"
                                                             "text = 0, 40, 240, 40, gothic, 30, 0, left, {ticket}"));
    const QImage picture = render(path);
    EXPECT_EQ(darkPixels(picture, QRect(0, 0, 240, 40)), 0);
    EXPECT_GT(darkPixels(picture, QRect(0, 40, 240, 40)), 20);
}

TEST_F(TicketPlugin, ALongStopNameIsSqueezedIntoItsBox)
{
    const QString path = put(QStringLiteral("s.4SP"), design("text = 40, 20, 120, 40, gothic, 24, 0, center, {stop}"));
    const QImage picture = render(path, {.stop = QStringLiteral("県立ミルトス記念公園・美術館前")});
    EXPECT_GT(darkPixels(picture, QRect(40, 0, 120, 80)), 200);
    EXPECT_EQ(darkPixels(picture, QRect(0, 0, 40, 80)), 0);
    EXPECT_EQ(darkPixels(picture, QRect(161, 0, 79, 80)), 0);
}

} // namespace
} // namespace mirtos

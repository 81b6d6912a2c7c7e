#include "ticket/TicketDrawing.h"

#include "base/Fonts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace mirtos {

namespace {

// Longer data makes no barcode a ticket can hold, and keeps zint's work small.
constexpr qsizetype kMaxBarcodeBytes = 256;

// The drawing work of an element, estimated in the units of
// kTicketWorkBudget. Text costs by character and pixel size: up to 64 px the
// paint engine blits glyphs from its cache, above that it fills every
// glyph's outline, some seventy times slower. Fills cost by painted pixel;
// the budget holds any one element of the largest ticket.
constexpr std::int64_t kElementWork = 10'000;
constexpr std::int64_t kPixelWork = 2;
constexpr int kCachedGlyphSize = 64;
constexpr std::int64_t kCachedGlyphWork = 100;
constexpr std::int64_t kOutlineGlyphWork = 7'000;
constexpr std::int64_t kBarcodeByteWork = 1'000;
static_assert(kElementWork + kPixelWork * kMaxTicketSide * kMaxTicketSide + kBarcodeByteWork * kMaxTicketTextChars <=
              kTicketWorkBudget);

int zintSymbology(TicketSymbology s)
{
    switch (s) {
    case TicketSymbology::Code128: return BARCODE_CODE128;
    case TicketSymbology::Codabar: return BARCODE_CODABAR;
    case TicketSymbology::Qr: return BARCODE_QRCODE;
    case TicketSymbology::Itf: return BARCODE_C25INTER;
    }
    return BARCODE_CODE128;
}

bool isCodabarGuard(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    return u >= u'A' && u <= u'D';
}

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

void drawBarcode(QPainter &p, const TicketBarcode &b, QString data)
{
    // Codabar needs its start and stop characters; a pattern of digits
    // alone gets the usual A … B.
    if (b.symbology == TicketSymbology::Codabar &&
        !(data.size() >= 2 && isCodabarGuard(data.front()) && isCodabarGuard(data.back())))
        data = u'A' + data + u'B';
    const QByteArray utf8 = data.toUtf8();
    if (utf8.isEmpty() || utf8.size() > kMaxBarcodeBytes)
        return;
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return;
    symbol->symbology = zintSymbology(b.symbology);
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    // Data the symbology cannot hold (letters in ITF, kanji in Code 128)
    // leaves the element out: the rest of the ticket still prints.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()),
                        static_cast<int>(utf8.size())) >= ZINT_ERROR)
        return;
    const int cols = symbol->width, rows = symbol->rows;
    if (cols <= 0 || rows <= 0 || cols > 8 * static_cast<int>(sizeof symbol->encoded_data[0]) ||
        rows > static_cast<int>(std::size(symbol->encoded_data)))
        return;
    const auto dark = [&](int r, int c) { return (symbol->encoded_data[r][c >> 3] >> (c & 7)) & 1; };

    // Whole pixels per module, or a scanner misreads the bar widths. The
    // quiet zones come out of the box; without room for them, the bars
    // still get as much as there is.
    const bool matrix = b.symbology == TicketSymbology::Qr;
    const int quiet = matrix ? 2 : 10;
    const int span = matrix ? std::min(b.box.width(), b.box.height()) : b.box.width();
    int module = span / (cols + 2 * quiet);
    if (module == 0)
        module = std::max(1, span / cols);

    p.save();
    p.setClipRect(b.box);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int left = b.box.x() + (b.box.width() - cols * module) / 2;
    if (matrix) {
        const int top = b.box.y() + (b.box.height() - rows * module) / 2;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (dark(r, c))
                    p.fillRect(left + c * module, top + r * module, module, module, Qt::black);
    } else {
        for (int c = 0; c < cols;) {
            if (!dark(0, c)) {
                ++c;
                continue;
            }
            int run = 1;
            while (c + run < cols && dark(0, c + run))
                ++run;
            p.fillRect(left + c * module, b.box.y(), run * module, b.box.height(), Qt::black);
            c += run;
        }
    }
    p.restore();
}

void drawText(QPainter &p, const TicketText &t, const QString &text)
{
    if (text.isEmpty())
        return;
    QFont font(t.font == TicketFont::Mincho ? QStringLiteral("ＭＳ 明朝") : QStringLiteral("ＭＳ ゴシック"));
    font.setStyleHint(t.font == TicketFont::Mincho ? QFont::Serif : QFont::SansSerif);
    font.setPixelSize(t.size);
    font.setBold(t.bold);
    p.save();
    p.setFont(font);
    p.setPen(Qt::black);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF box(t.box);
    const qreal advance = QFontMetricsF(font, p.device()).horizontalAdvance(text);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    if (advance > box.width()) {
        // A long stop name is squeezed to the box, as a printer condenses
        // it, rather than cut off.
        p.translate(box.left(), 0);
        p.scale(box.width() / advance, 1);
        p.drawText(QRectF(0, box.top(), advance, box.height()), flags | Qt::AlignLeft, text);
    } else {
        const int align = t.align == TicketAlign::Left    ? Qt::AlignLeft
                          : t.align == TicketAlign::Right ? Qt::AlignRight
                                                          : Qt::AlignHCenter;
        p.drawText(box, flags | align, text);
    }
    p.restore();
}

std::array<QRect, 4> frameSides(const TicketFrame &f)
{
    const QRect &b = f.box;
    const int wx = std::min(f.width, (b.width() + 1) / 2), wy = std::min(f.width, (b.height() + 1) / 2);
    return {QRect(b.x(), b.y(), b.width(), wy), QRect(b.x(), b.bottom() - wy + 1, b.width(), wy),
            QRect(b.x(), b.y(), wx, b.height()), QRect(b.right() - wx + 1, b.y(), wx, b.height())};
}

void drawFrame(QPainter &p, const TicketFrame &f)
{
    for (const QRect &side : frameSides(f))
        p.fillRect(side, Qt::black);
}

std::int64_t areaWithin(const QRect &r, const QRect &paper)
{
    const QRect inside = r.intersected(paper);
    return inside.isEmpty() ? 0 : std::int64_t{inside.width()} * inside.height();
}

std::int64_t glyphWork(int size)
{
    return std::int64_t{size} * (size <= kCachedGlyphSize ? kCachedGlyphWork : kOutlineGlyphWork);
}

// The work of a fill element, or -1 for elements that print text.
std::int64_t fillWork(const TicketElement &element, const QRect &paper)
{
    if (const auto *l = std::get_if<TicketLine>(&element)) {
        const double length = std::hypot(l->to.x() - l->from.x(), l->to.y() - l->from.y());
        return kElementWork + kPixelWork * static_cast<std::int64_t>(std::ceil((length + 1) * l->width));
    }
    if (const auto *f = std::get_if<TicketFrame>(&element)) {
        std::int64_t area = 0;
        for (const QRect &side : frameSides(*f))
            area += areaWithin(side, paper);
        return kElementWork + kPixelWork * area;
    }
    if (const auto *i = std::get_if<TicketInvert>(&element))
        return kElementWork + kPixelWork * areaWithin(i->box, paper);
    return -1;
}

} // namespace

TicketPlan planTicket(const TicketDesign &design, const TicketValues &values, const QRect &paper)
{
    TicketPlan plan;
    const auto fits = [&](std::int64_t work) { return work <= kTicketWorkBudget - plan.work; };
    for (std::size_t index = 0; index < design.layout.size(); ++index) {
        const TicketElement &element = design.layout[index];
        if (const auto *t = std::get_if<TicketText>(&element)) {
            bool over = false;
            QString text = expandTicketTemplate(t->content, values, &over);
            plan.cut |= over;
            if (text.isEmpty())
                continue;
            // A text that does not fit in full prints as many characters as
            // the work left allows.
            const std::int64_t perChar = glyphWork(t->size);
            const std::int64_t left = kTicketWorkBudget - plan.work - kElementWork;
            const qsizetype room =
                left <= 0 ? 0 : static_cast<qsizetype>(std::min<std::int64_t>(left / perChar, text.size()));
            if (room < text.size()) {
                plan.cut = true;
                text = cutTicketText(text, room);
                if (text.isEmpty())
                    continue;
            }
            plan.work += kElementWork + perChar * text.size();
            plan.items.push_back({index, std::move(text)});
        } else if (const auto *b = std::get_if<TicketBarcode>(&element)) {
            bool over = false;
            QString data = expandTicketTemplate(b->pattern, values, &over);
            // A barcode holding part of its data would scan as a wrong
            // ticket: it is left out instead.
            const std::int64_t work =
                kElementWork + kPixelWork * areaWithin(b->box, paper) + kBarcodeByteWork * data.size();
            if (over || !fits(work)) {
                plan.cut = true;
                continue;
            }
            plan.work += work;
            plan.items.push_back({index, std::move(data)});
        } else {
            const std::int64_t work = fillWork(element, paper);
            if (!fits(work)) {
                plan.cut = true;
                continue;
            }
            plan.work += work;
            plan.items.push_back({index, {}});
        }
    }
    return plan;
}

bool drawTicket(QPainter &painter, const TicketDesign &design, const TicketValues &values)
{
    if (!painter.isActive())
        return false;
    const TicketPlan plan =
        planTicket(design, values, QRect(0, 0, painter.device()->width(), painter.device()->height()));
    ensureFontSubstitutions();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const TicketPlanItem &item : plan.items) {
        const TicketElement &element = design.layout[item.element];
        if (const auto *t = std::get_if<TicketText>(&element)) {
            drawText(painter, *t, item.text);
        } else if (const auto *l = std::get_if<TicketLine>(&element)) {
            painter.setPen(QPen(Qt::black, l->width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(l->from, l->to);
        } else if (const auto *f = std::get_if<TicketFrame>(&element)) {
            drawFrame(painter, *f);
        } else if (const auto *i = std::get_if<TicketInvert>(&element)) {
            painter.save();
            painter.setCompositionMode(QPainter::CompositionMode_Difference);
            painter.fillRect(i->box, Qt::white);
            painter.restore();
        } else if (const auto *b = std::get_if<TicketBarcode>(&element)) {
            drawBarcode(painter, *b, item.text);
        }
    }
    painter.restore();
    return plan.cut;
}

} // namespace mirtos

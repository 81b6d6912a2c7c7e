#pragma once
// Drawing a ticket design: its layout within a work budget, barcodes
// through zint.

#include "ticket/TicketDesign.h"

#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class QPainter;

namespace mirtos {

// The drawing work one ticket may take, in units of about a nanosecond of a
// desktop processor; the estimate of each element is in planTicket.
inline constexpr std::int64_t kTicketWorkBudget = 12'000'000;

// What one ticket draws: the layout's elements that fit the budget, in
// order, each with the text it prints (text and barcode elements).
struct TicketPlanItem {
    std::size_t element = 0; // index into the layout
    QString text;
};
struct TicketPlan {
    std::vector<TicketPlanItem> items;
    std::int64_t work = 0; // estimated, at most kTicketWorkBudget
    bool cut = false;      // a text was cut or an element left out
};
// `paper` is the picture's rectangle: what lies outside it costs nothing.
TicketPlan planTicket(const TicketDesign &design, const TicketValues &values, const QRect &paper);

// Draws the design's layout onto the painter's device (the ticket's paper
// already laid down by the caller), within the work budget. Needs a
// QGuiApplication for the fonts. True when the budget or the text limit cut
// the ticket.
bool drawTicket(QPainter &painter, const TicketDesign &design, const TicketValues &values);

} // namespace mirtos

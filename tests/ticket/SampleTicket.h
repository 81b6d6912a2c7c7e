#pragma once
// The values a sample ticket prints, for the ticket tests and the ticket
// design fuzzer alike (so no test framework here).

#include "ticket/TicketDesign.h"

namespace mirtos::test {

// Route 12, ticket 7, the fifth stop row, at 市役所前 on 2026/12/20 10:42;
// no company.
inline TicketValues sampleTicketValues()
{
    TicketValues v;
    v.stop = QStringLiteral("市役所前");
    v.date = QStringLiteral("2026/12/20");
    v.time = QStringLiteral("10:42");
    v.route = 12;
    v.ticket = 7;
    v.row = 5;
    return v;
}

} // namespace mirtos::test

// Any bytes as the query of a board picture's address: reading the size
// it asks for never faults, and it either takes a size the server paints
// (within scales 1 and 8, the board's aspect kept) or tells why not.
#include "remote/BoardSize.h"

#include <QString>
#include <QUrlQuery>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const mirtos::AskedBoardSize asked = mirtos::askedBoardSize(QUrlQuery(text));
    if (asked.error.isEmpty() == asked.size.isEmpty())
        std::abort();
    if (!asked.size.isEmpty() && !mirtos::boardSizeTaken(asked.size))
        std::abort();
    return 0;
}

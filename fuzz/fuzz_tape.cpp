// Any bytes as an announcement list (<route>tp.csv): reading must never
// fault, and every line it makes comes from a record of the text.
#include "sound/Announcements.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto lines = mirtos::parseTapeFile(bytes);
    if (lines && static_cast<qsizetype>(lines->size()) > bytes.count('\n') + bytes.count('\r') + 1)
        std::abort();
    return 0;
}

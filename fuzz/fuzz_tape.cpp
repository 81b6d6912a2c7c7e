// Any bytes as an announcement list (<route>tp.csv): reading must never
// fault, every line it makes comes from a record of the text, a fare field
// gives fares a board can show or a reason, never both, and an English
// line is no longer than a spoken text.
#include "sound/Announcements.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    std::vector<mirtos::TapeFareError> fareErrors;
    const auto lines = mirtos::parseTapeFile(bytes, nullptr, &fareErrors);
    if (lines && static_cast<qsizetype>(lines->size()) > bytes.count('\n') + bytes.count('\r') + 1)
        std::abort();
    for (const mirtos::TapeFareError &e : fareErrors)
        if (e.line < 1 || e.reason.isEmpty())
            std::abort();
    if (!lines)
        return 0;
    for (const mirtos::TapeLine &line : *lines) {
        if (line.English && (line.English->size() > mirtos::kMaxSpokenLength ||
                             mirtos::englishLineText(line, true, {}) != *line.English))
            std::abort();
        if (!line.Fares)
            continue;
        const std::vector<mirtos::FareKind> &kinds = line.Fares->kinds;
        if (kinds.empty() || line.Fares->ticket < 1 || line.Fares->ticket > mirtos::kFareCells)
            std::abort();
        for (auto k = kinds.begin(); k != kinds.end(); ++k)
            if (std::find(k + 1, kinds.end(), *k) != kinds.end())
                std::abort();
        const QString spoken =
            mirtos::spokenTapeText(line, [](mirtos::FareKind, int ticket) { return std::optional<int>(ticket); });
        if (!spoken.startsWith(line.Text))
            std::abort();
    }
    return 0;
}

// Any bytes as a names file: parsing must never read past the data, a file
// it reads holds one stop for each Japanese name, never an empty one, and
// written back it reads the same.
#include "farefile/StopNames.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const mirtos::StopNamesResult parsed = mirtos::parseStopNames(bytes);
    if (!parsed.names) {
        if (parsed.error.isEmpty())
            std::abort(); // every refusal says why
        return 0;
    }
    const mirtos::StopNames &names = *parsed.names;
    for (const mirtos::StopNames::Stop &stop : names.stops()) {
        const QString &ja = stop.names[mirtos::languageIndex(mirtos::Language::Ja)];
        if (ja.isEmpty() || names.find(ja) != &stop)
            std::abort();
    }
    const mirtos::StopNamesResult again = mirtos::parseStopNames(mirtos::serializeStopNames(names));
    if (!again.names || again.names->stops().size() != names.stops().size())
        std::abort();
    for (std::size_t i = 0; i < names.stops().size(); ++i)
        if (again.names->stops()[i].names != names.stops()[i].names)
            std::abort();
    return 0;
}

// Any bytes as a fare file: parsing must never read past the data, and a
// file it reads in full must write back to rows that read the same.
#include "farefile/FareFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const mirtos::ParsedFareFile parsed = mirtos::parseFareFile(bytes, 32767);
    if (parsed.error != mirtos::FareFileError::None || !parsed.badNameRows.empty())
        return 0;
    int badRow = 0;
    const auto image = mirtos::serializeFareFile(parsed.rows, &badRow);
    if (!image)
        return 0; // a name that decodes to a character Shift-JIS cannot hold again
    const mirtos::ParsedFareFile again = mirtos::parseFareFile(*image, 32767);
    if (again.error != mirtos::FareFileError::None || again.rows != parsed.rows)
        std::abort();
    return 0;
}

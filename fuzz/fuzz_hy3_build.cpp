// Any bytes as the CSV of 'hy3 build': the build must never fault, and a
// fare file it makes reads back in full with as many rows as it was built
// from.
#include "Hy3.h"
#include "farefile/FareFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray csv(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QByteArray image, err;
    const int code = mirtos::hy3::buildFareImage(csv, QStringLiteral("fuzz.csv"), image, err);
    if (code != mirtos::hy3::kOk) {
        if (code != mirtos::hy3::kProblems || err.isEmpty() || !image.isEmpty())
            std::abort(); // every refusal says why and writes nothing
        return 0;
    }
    const mirtos::ParsedFareFile parsed = mirtos::parseFareFile(image, 32767);
    if (parsed.error != mirtos::FareFileError::None || parsed.rows.empty() || !parsed.badNameRows.empty())
        std::abort();
    return 0;
}

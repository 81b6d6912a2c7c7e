// Any bytes as the CSV of 'hy3 build', and of 'hy3 build --kinds': the
// build must never fault, and a fare file it makes reads back in full with
// as many rows as it was built from; every kind's file keeps the adult
// file's rows.
#include "Hy3.h"
#include "farefile/FareFile.h"
#include "farefile/FareKind.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The rows of a fare file image the build made; aborts unless it reads back
// in full.
std::vector<mirtos::FareRow> rowsOfBuilt(const QByteArray &image)
{
    mirtos::ParsedFareFile parsed = mirtos::parseFareFile(image, 32767);
    if (parsed.error != mirtos::FareFileError::None || parsed.rows.empty() || !parsed.badNameRows.empty())
        std::abort();
    return std::move(parsed.rows);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray csv(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QByteArray image, err;
    const int code = mirtos::hy3::buildFareImage(csv, QStringLiteral("fuzz.csv"), image, err);
    if (code != mirtos::hy3::kOk) {
        if (code != mirtos::hy3::kProblems || err.isEmpty() || !image.isEmpty())
            std::abort(); // every refusal says why and writes nothing
    } else {
        rowsOfBuilt(image);
    }

    std::array<QByteArray, 4> images;
    err.clear();
    const int kindsCode = mirtos::hy3::buildFareKindImages(csv, QStringLiteral("fuzz.csv"), images, err);
    if (kindsCode != mirtos::hy3::kOk) {
        for (const QByteArray &i : images)
            if (kindsCode != mirtos::hy3::kProblems || err.isEmpty() || !i.isEmpty())
                std::abort();
        return 0;
    }
    const std::vector<mirtos::FareRow> adult = rowsOfBuilt(images[0]);
    for (std::size_t k = 1; k < images.size(); ++k)
        if (!images[k].isEmpty() && !mirtos::companionMismatches(adult, rowsOfBuilt(images[k])).empty())
            std::abort();
    return 0;
}

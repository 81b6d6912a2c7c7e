// Any bytes as the place-name table and as SKK-JISYO.geo's town readings:
// loading may refuse them but never fault, and a table that loads answers
// look-ups and readings within it, with or without the towns' readings.
#include "sound/PlaceNames.h"

#include <cstdint>
#include <cstdlib>

namespace {

// A table of every prefecture and a few towns for the bytes' readings.
QByteArray smallTable()
{
    QByteArray out = "mirtos-places 2\n";
    for (int code = 1; code <= mirtos::PlaceNames::kPrefectures; ++code)
        out += QByteArray("P") + QByteArray::number(code).rightJustified(2, '0') + "\t県" + QByteArray::number(code) +
               "\tケン\t1,1\t1,1\n";
    return out + "大野\t\tt\t40,44\t2,1\n新町\t\tt\t01\t1\n本町\t\tt\t01,13\t3,2\n西原\t\tt\t47\t1\n";
}

void readWith(const mirtos::PlaceNames &places, const QString &text)
{
    (void)places.candidates(text);
    (void)places.prefectureCode(text.left(4));
    const std::vector<bool> starts(static_cast<std::size_t>(text.size()) + 1, true);
    for (int region : {0, 1, 43, 47})
        (void)places.reading(text, region, starts, [](const QString &s) { return s; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The bytes after the header, read as a stop name, every position a word start.
    const QString text = QString::fromUtf8(bytes.right(64));

    static const QByteArray table = smallTable();
    mirtos::PlaceNames towns;
    if (!towns.load(table) || towns.addTownReadings(bytes) < 0)
        std::abort();
    readWith(towns, QStringLiteral("本町新町西原大野"));
    readWith(towns, text);

    mirtos::PlaceNames places;
    QString error;
    if (!places.load(bytes, &error)) {
        if (error.isEmpty() || !places.isEmpty())
            std::abort();
        return 0;
    }
    readWith(places, text);
    (void)places.addTownReadings(bytes);
    readWith(places, text);
    return 0;
}

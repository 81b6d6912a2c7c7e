// Any bytes as KANJIDIC's file: reading it may not fault, and every entry it
// keeps has a reading of katakana.
#include "sound/KanjiReadings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    mirtos::KanjiReadings readings;
    const bool any = readings.load(QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (any != (readings.size() > 0) || readings.size() > mirtos::KanjiReadings::kMaxEntries)
        std::abort();
    for (char32_t c = 0x3400; c < 0xA000; ++c)
        if (const mirtos::KanjiReadings::Entry *e = readings.find(c)) {
            if (e->on.isEmpty() && e->kun.isEmpty())
                std::abort();
            for (const QStringList *list : {&e->on, &e->kun})
                for (const QString &r : *list)
                    for (const QChar k : r)
                        if (!((k >= u'\u30A1' && k <= u'\u30F6') || k == u'ー'))
                            std::abort();
        }
    return 0;
}

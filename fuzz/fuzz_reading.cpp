// Any bytes as a reading dictionary ("表記,読み" lines), then its own first
// line read out through it: neither step may fault, and a dictionary reading
// of text the dictionary does not touch keeps the text.
#include "sound/SpeechReading.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Without MeCab: the dictionary and the number readings are ours; MeCab
    // has its own tests.
    mirtos::ReadingConverter converter;
    converter.loadDictionaryData(bytes);
    // Announcement lines are short; the matching is quadratic in the length.
    const QString line = QString::fromUtf8(bytes.first(std::min<qsizetype>(bytes.size(), 256)));
    (void)converter.reading(line);
    (void)converter.withDictionaryReadings(line);
    if (converter.dictionarySize() == 0 && converter.withDictionaryReadings(line) != line)
        std::abort();
    return 0;
}

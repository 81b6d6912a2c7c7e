#include "sound/KanjiReadings.h"
#include "sound/PlaceNames.h"
#include "sound/SpeechReading.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace mirtos;

const QString kKanji = QStringLiteral("東西南北上下中央本新旧市町村駅前公園病院学校役所図書館神社寺山川橋田原");
const QString kKana = QStringLiteral("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモ");

// Written forms of 2 to 64 characters, some of them sharing their starts.
QString written(int n)
{
    QString s;
    const int length = 2 + (n * 7) % 63;
    for (int i = 0; i < length; ++i)
        s += kKanji[(n / (i + 1) + i * 3) % kKanji.size()];
    return s + QString::number(n);
}

struct LongLine {
    QTemporaryDir dir;
    ReadingConverter reading;
    QString line;
    bool open = false;

    LongLine()
    {
        const QString path = dir.filePath(QStringLiteral("readings.txt"));
        QByteArray lines;
        QStringList entries;
        for (int n = 0; n < 1000; ++n) {
            entries << written(n);
            lines += (entries.back() + u',' + kKana.mid(n % 20, 1 + n % 16) + u'\n').toUtf8();
        }
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(lines);
        f.close();
        open = reading.open();
        reading.loadDictionary(path);
        for (int n = 0; line.size() < 4000; ++n)
            line += n % 3 ? QStringLiteral("次は、") + entries[(n * 37) % 1000].left(5) + QStringLiteral("です。")
                          : entries[(n * 53) % 1000];
        line.truncate(4000);
    }
};

// Readings of a 4,000-character line with a dictionary of 1,000 entries,
// MeCab reading what the dictionary leaves.
void BM_ReadingOfALongLine(benchmark::State &state)
{
    LongLine l;
    if (!l.open) {
        state.SkipWithError("no MeCab dictionary");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(l.reading.reading(l.line));
}
BENCHMARK(BM_ReadingOfALongLine)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The same line with the dictionary's readings only (the Open JTalk path).
void BM_DictionaryReadingsOfALongLine(benchmark::State &state)
{
    LongLine l;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.reading.withDictionaryReadings(l.line));
}
BENCHMARK(BM_DictionaryReadingsOfALongLine)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// A stop name of 20 characters with a counter, letters and place-name
// suffixes, read again and again (MeCab loaded, warm).
void BM_ReadingOfAStopName(benchmark::State &state)
{
    ReadingConverter reading;
    if (!reading.open()) {
        state.SkipWithError("no MeCab dictionary");
        return;
    }
    const QString name = QStringLiteral("港南町1丁目中央埠頭入口・NHK前のりば");
    benchmark::DoNotOptimize(reading.reading(name));
    for (auto _ : state)
        benchmark::DoNotOptimize(reading.reading(name));
}
BENCHMARK(BM_ReadingOfAStopName)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

// Names of towns as postal data writes them, with kanji numerals and kanji
// MeCab has no reading of (read from KANJIDIC, loaded before the loop): the
// time per name after start.
void BM_ReadingOfTownNames(benchmark::State &state)
{
    ReadingConverter reading;
    if (!reading.open()) {
        state.SkipWithError("no MeCab dictionary");
        return;
    }
    const QStringList names = {
        QStringLiteral("諫早市"),       QStringLiteral("四万十市"),   QStringLiteral("八代"),
        QStringLiteral("十日町"),       QStringLiteral("九十九里町"), QStringLiteral("閖鑓"),
        QStringLiteral("南幸町二丁目"), QStringLiteral("10万石"),     QStringLiteral("三百人町")};
    for (const QString &name : names)
        benchmark::DoNotOptimize(reading.reading(name));
    for (auto _ : state)
        for (const QString &name : names)
            benchmark::DoNotOptimize(reading.reading(name));
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_ReadingOfTownNames)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

// Start: MeCab opened on the IPA dictionary and KANJIDIC's file read.
void BM_ReadingStart(benchmark::State &state)
{
    QFile file(KanjiReadings::defaultPath());
    if (!file.exists()) {
        state.SkipWithError("no KANJIDIC");
        return;
    }
    for (auto _ : state) {
        ReadingConverter reading;
        benchmark::DoNotOptimize(reading.open());
        QFile f(KanjiReadings::defaultPath());
        KanjiReadings kanji;
        if (f.open(QIODevice::ReadOnly))
            benchmark::DoNotOptimize(kanji.load(f.read(KanjiReadings::kMaxFileBytes)));
    }
}
BENCHMARK(BM_ReadingStart)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

const QString kPlaceTable = QStringLiteral(MIRTOS_SOURCE_DIR "/assets/places/places.txt");

// Stop names of places, read with the place table and the towns' readings
// loaded before the loop, in a region: the time per name after start.
void BM_ReadingOfPlaceNames(benchmark::State &state)
{
    ReadingConverter reading;
    if (!reading.open() || !QFile::exists(PlaceNames::installedTownReadings())) {
        state.SkipWithError("no MeCab dictionary or no SKK-JISYO.geo");
        return;
    }
    reading.usePlaceNames(kPlaceTable);
    reading.setRegion(47);
    const QStringList names = {
        QStringLiteral("西原"),         QStringLiteral("中城村役場前"), QStringLiteral("東室蘭駅西口"),
        QStringLiteral("豊栄町"),       QStringLiteral("宮原"),         QStringLiteral("北上市役所"),
        QStringLiteral("南幸町二丁目"), QStringLiteral("新川町"),       QStringLiteral("玉城")};
    for (const QString &name : names)
        benchmark::DoNotOptimize(reading.reading(name));
    for (auto _ : state)
        for (const QString &name : names)
            benchmark::DoNotOptimize(reading.reading(name));
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_ReadingOfPlaceNames)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

// Start with the place names: MeCab opened, the table and SKK-JISYO.geo's
// town readings read at the first name, and that name read.
void BM_ReadingStartWithPlaces(benchmark::State &state)
{
    if (!QFile::exists(PlaceNames::installedTownReadings())) {
        state.SkipWithError("no SKK-JISYO.geo");
        return;
    }
    for (auto _ : state) {
        ReadingConverter reading;
        benchmark::DoNotOptimize(reading.open());
        reading.usePlaceNames(kPlaceTable);
        benchmark::DoNotOptimize(reading.reading(QStringLiteral("西原")));
    }
}
BENCHMARK(BM_ReadingStartWithPlaces)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

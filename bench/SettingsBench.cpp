#include "settings/SettingsFile.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mirtos;

// The settings image with one text of 131,000 characters, twice what its
// 16-bit count holds, so that the writer has to cut it.
void BM_EncodeSettingsLongText(benchmark::State &state)
{
    SettingsRecord record;
    record.FareDir = QStringLiteral("/運賃データ/").leftJustified(131000, u'a');
    QStringList cut;
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeSettings(record, &cut));
        benchmark::DoNotOptimize(cut);
    }
}
BENCHMARK(BM_EncodeSettingsLongText)->Unit(benchmark::kMicrosecond);

} // namespace

#include "core/FareTable.h"
#include "farefile/FareFixtures.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace mirtos;

// Loading a full 301-row fare file from disk, as a route set does.
void BM_LoadFareFile301Rows(benchmark::State &state)
{
    QTemporaryDir dir;
    if (!test::writeFile(dir.filePath(QStringLiteral("301.hy3")), test::imageOf(test::numberedRows(301)))) {
        state.SkipWithError("the fare file could not be written");
        return;
    }
    RouteState route;
    for (auto _ : state) {
        const bool ok = route.LoadFareFile(dir.path(), QStringLiteral("301"), 1);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_LoadFareFile301Rows)->Unit(benchmark::kMicrosecond);

// Parsing only, without the file system.
void BM_ParseFareImage301Rows(benchmark::State &state)
{
    const QByteArray image = test::imageOf(test::numberedRows(301));
    for (auto _ : state) {
        ParsedFareFile parsed = parseFareFile(image);
        benchmark::DoNotOptimize(parsed.rows.data());
    }
}
BENCHMARK(BM_ParseFareImage301Rows)->Unit(benchmark::kMicrosecond);

} // namespace

#include "Gtfs.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace mirtos;

// The Muroran feed (4 MB, 63,746 fare rules) lives beside the project, not in
// it: without it there is nothing to measure.
QString donanbus()
{
    return QStringLiteral(MIRTOS_SOURCE_DIR "/../shared/data/gtfs-jp/donanbus");
}

// A whole import of the longest loop pattern, reading the feed from disk
// each time, as a user's run does.
void BM_GtfsImportDonanbusPattern(benchmark::State &state)
{
    if (!QDir(donanbus()).exists()) {
        state.SkipWithError("no ../shared/data/gtfs-jp/donanbus");
        return;
    }
    QTemporaryDir out;
    hy3::GtfsImportOptions options;
    options.feed = donanbus();
    options.routeId = QStringLiteral("130100");
    options.outDir = out.path();
    for (auto _ : state) {
        QByteArray report, err;
        const int code = hy3::gtfsImport(options, report, err);
        if (code == hy3::kGtfsNotWritten) {
            state.SkipWithError("the import failed");
            break;
        }
        benchmark::DoNotOptimize(report.data());
    }
}
BENCHMARK(BM_GtfsImportDonanbusPattern)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

} // namespace

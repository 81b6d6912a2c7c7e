/*
 * Times DispData on a simulator with a silent sound back end, cycling through 30 prepared rows.
 */
#include "app/Simulator.h"
#include "farefile/FareFixtures.h"
#include "sound/SoundBackend.h"
#include "sound/SoundPlayer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace mirtos;

// One full row onto the real board: 40 fares, the preview and the strip.
void BM_DispDataFullRow(benchmark::State &state)
{
    SilentSoundBackend silence;
    SoundPlayer player(silence);
    Simulator sim(player);
    std::vector<FareRow> rows = test::numberedRows(30);
    // Fares shift by one column per row: column 1 holds 180 in row 1 and 190 in row 2, so stepping
    // to the next row changes all 40 cells.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 1; c <= 40; ++c)
            rows[r].col(c) = static_cast<std::int16_t>(170 + 10 * ((c + static_cast<int>(r)) % 30));
    int r = 0;
    for (const FareRow &row : rows)
        sim.route().Table.row(++r) = row;
    sim.route().RowCount = 30;
    sim.route().StartSection = 1;
    // Shows each row once untimed, keeping first-time work out of the figure.
    for (int warm = 1; warm <= 30; ++warm)
        sim.display().DispData(warm);
    int row = 1;
    for (auto _ : state) {
        sim.display().DispData(row);
        row = row % 30 + 1;
    }
}
BENCHMARK(BM_DispDataFullRow)->Unit(benchmark::kMicrosecond);

} // namespace

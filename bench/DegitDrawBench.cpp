#include "board/DegitRenderer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mirtos;

// Drawing one four-position fare cell, as every fare write does.
void BM_DrawDegitCell(benchmark::State &state)
{
    DegitCell cell;
    cell.setValue(210);
    const qreal dpr = static_cast<qreal>(state.range(0));
    (void)DegitRenderer::render(cell, dpr); // faces measured once, outside the loop
    for (auto _ : state) {
        QImage image = DegitRenderer::renderUncached(cell, dpr);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawDegitCell)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same through the picture cache, as the board draws a fare it has shown.
void BM_DrawDegitCellCached(benchmark::State &state)
{
    DegitCell cell;
    cell.setValue(210);
    (void)DegitRenderer::render(cell);
    for (auto _ : state) {
        QImage image = DegitRenderer::render(cell);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawDegitCellCached)->Unit(benchmark::kMicrosecond);

} // namespace

#include "board/ChimeiStrip.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace mirtos;

const QString kEightCells = QStringLiteral("市立総合病院北口");

// Showing an eight-cell name with every glyph rendered anew.
void BM_SetChimeiEightCellsCold(benchmark::State &state)
{
    ChimeiStrip strip;
    for (auto _ : state) {
        DotGlyphCache::shared().clear();
        strip.SetChimei(kEightCells);
        benchmark::DoNotOptimize(strip.canvas().constBits());
    }
}
BENCHMARK(BM_SetChimeiEightCellsCold)->Unit(benchmark::kMicrosecond);

// The same name again: the glyph patterns come from the cache.
void BM_SetChimeiEightCellsWarm(benchmark::State &state)
{
    ChimeiStrip strip(ChimeiProperties::newStrip(), static_cast<qreal>(state.range(0)));
    strip.SetChimei(kEightCells);
    for (auto _ : state) {
        strip.SetChimei(kEightCells);
        benchmark::DoNotOptimize(strip.canvas().constBits());
    }
}
BENCHMARK(BM_SetChimeiEightCellsWarm)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One frame of a scrolling name: advance the timeline and paint the strip
// into a window-sized image, as a paint event does.
void BM_ScrollFrame(benchmark::State &state)
{
    ManualClock time;
    ScopedClock useTime(time);
    const qreal dpr = static_cast<qreal>(state.range(0));
    ChimeiStrip strip(ChimeiProperties::newStrip(), dpr);
    strip.setScrollStartWait(0);
    strip.SetChimei(QStringLiteral("県立ミルトス記念公園・美術館前"));
    QImage window(QSize(kChimeiStripWidth, kChimeiStripHeight) * dpr, QImage::Format_RGB32);
    window.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        time.advance(std::chrono::microseconds(16667));
        QPainter p(&window);
        strip.paint(p);
    }
    benchmark::DoNotOptimize(window.constBits());
}
BENCHMARK(BM_ScrollFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

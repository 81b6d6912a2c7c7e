#include "app/Simulator.h"
#include "sound/SoundBackend.h"
#include "sound/SoundPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace mirtos;

// From constructing the program to the board's first paint.
void startupToFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bool painted = false;
        {
            SilentSoundBackend silence;
            SoundPlayer player(silence);
            Simulator sim(player);
            QObject::connect(&sim.board(), &Form1::painted, [&] { painted = true; });
            sim.start();
            while (!painted && t.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        }
        QCoreApplication::processEvents(); // let the windows go
    }
}

// The first start in a fresh process (run it alone, first): fonts, glyph
// caches and the panel picture are all new.
void BM_StartupColdOnce(benchmark::State &state)
{
    startupToFirstPaint(state);
}
BENCHMARK(BM_StartupColdOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartupToFirstPaintedBoard(benchmark::State &state)
{
    startupToFirstPaint(state);
}
BENCHMARK(BM_StartupToFirstPaintedBoard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

#include "base/Clock.h"
#include "board/BoardGeometry.h"
#include "board/BoardScene.h"
#include "board/PanelPicture.h"
#include "board/ui/Form1.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace mirtos;

// A board at a stop: the built-in picture, a fare in every cell, the
// outline, and a long name scrolling on the clock `time`.
std::unique_ptr<Form1> busyBoard()
{
    auto board = std::make_unique<Form1>();
    board->setPicture(builtInPanelPicture());
    for (int n = 1; n <= 40; ++n)
        board->Degit(n)->setValue(150 + 10 * (n % 12));
    board->applyOutline();
    board->ChimeiCtl()->setScrollStartWait(0);
    board->ChimeiCtl()->SetChimei(QStringLiteral("県立ミルトス記念公園・美術館前"));
    return board;
}

QImage target(qreal scale)
{
    QImage image(QSize(qRound(614 * scale), qRound(304 * scale)), QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// One frame of the scrolling name on a board drawn at `scale`: only the
// strip's rectangle is repainted, as a window repaints what changed.
void BM_BoardSceneScrollFrame(benchmark::State &state)
{
    ManualClock time;
    ScopedClock useTime(time);
    const qreal scale = static_cast<qreal>(state.range(0));
    const auto board = busyBoard();
    QImage image = target(scale);
    const QRectF strip(QPointF(board::kStripRect.topLeft()) * scale, QSizeF(board::kStripRect.size()) * scale);
    {
        QPainter p(&image);
        board->scene().paint(p, QRectF(image.rect()));
    }
    for (auto _ : state) {
        time.advance(std::chrono::microseconds(16667));
        QPainter p(&image);
        p.setClipRect(strip);
        board->scene().paint(p, QRectF(image.rect()));
    }
    benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_BoardSceneScrollFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// The whole board at `scale`, its pictures drawn once before.
void BM_BoardScenePaint(benchmark::State &state)
{
    ManualClock time;
    ScopedClock useTime(time);
    const qreal scale = static_cast<qreal>(state.range(0));
    const auto board = busyBoard();
    QImage image = target(scale);
    for (auto _ : state) {
        time.advance(std::chrono::microseconds(16667));
        QPainter p(&image);
        board->scene().paint(p, QRectF(image.rect()));
    }
    benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_BoardScenePaint)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace

#include "base/Clock.h"
#include "board/BoardGeometry.h"
#include "board/BoardScene.h"
#include "board/PanelPicture.h"
#include "board/ui/Form1.h"
#include "record/VideoWriter.h"

#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace mirtos;

constexpr int kRecordFrames = 150; // five seconds at 30 fps
const QSize kRecordSize(1920, 1080);

// A board as a recording shows it: the whole board once, then the strip
// with the scrolling name, one picture per frame, pasted over it.
struct RecordedBoard {
    QImage frame;
    QPoint stripAt;
    std::vector<QImage> strips;
};

RecordedBoard recordedBoard()
{
    ManualClock time;
    ScopedClock useTime(time);
    Form1 board;
    board.setPicture(builtInPanelPicture());
    for (int n = 1; n <= 40; ++n)
        board.Degit(n)->setValue(150 + 10 * (n % 12));
    board.applyOutline();
    board.ChimeiCtl()->setScrollStartWait(0);
    board.ChimeiCtl()->SetChimei(QStringLiteral("県立ミルトス記念公園・美術館前"));

    RecordedBoard r;
    r.frame = QImage(kRecordSize, QImage::Format_RGB32);
    r.frame.fill(Qt::black);
    const qreal scale = qreal(kRecordSize.width()) / board::kBoardSize.width();
    const QRectF target(0, (kRecordSize.height() - board::kBoardSize.height() * scale) / 2, kRecordSize.width(),
                        board::kBoardSize.height() * scale);
    const QRect strip = QRectF(target.topLeft() + QPointF(board::kStripRect.topLeft()) * scale,
                               QSizeF(board::kStripRect.size()) * scale)
                            .toAlignedRect();
    r.stripAt = strip.topLeft();
    for (int i = 0; i < kRecordFrames; ++i) {
        time.advance(std::chrono::microseconds(33333));
        QPainter p(&r.frame);
        board.scene().paint(p, target);
        p.end();
        r.strips.push_back(r.frame.copy(strip));
    }
    return r;
}

// Encoding what a recording hands the writer: 1920x1080 at 30 fps, a still
// board whose strip changes every frame, with a frame's worth of audio after
// each frame. Reports the frames encoded per second of wall time (the
// encoder's threads included), open and finish counted.
void BM_EncodeBoardFrames(benchmark::State &state)
{
    RecordedBoard board = recordedBoard();
    std::vector<std::int16_t> tone(2 * 1600);
    for (std::size_t i = 0; i < 1600; ++i)
        tone[2 * i] = tone[2 * i + 1] =
            static_cast<std::int16_t>(3000 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 48000));
    for (auto _ : state) {
        QTemporaryDir dir;
        VideoWriter writer;
        QString error;
        if (!writer.open(dir.filePath(QStringLiteral("bench.mp4")), VideoFormat{kRecordSize, 30, 48000}, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        bool ok = true;
        for (int i = 0; ok && i < kRecordFrames; ++i) {
            QPainter p(&board.frame);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(board.stripAt, board.strips[static_cast<std::size_t>(i)]);
            p.end();
            ok = writer.addFrame(board.frame) && writer.addAudio(tone.data(), 1600);
        }
        if (!ok || !writer.finish(&error)) {
            state.SkipWithError((ok ? error : writer.error()).toStdString().c_str());
            break;
        }
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kRecordFrames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeBoardFrames)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

} // namespace

#include "base/Clock.h"
#include "board/PanelPicture.h"
#include "board/ui/Form1.h"
#include "remote/BoardRenderer.h"
#include "remote/BoardStream.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace mirtos;

// The process's CPU time, every thread's: the frames are painted on the
// renderer's workers.
double streamCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// range(0) board pages watching a board whose strip scrolls a long name,
// at scale 2, all through one stream: one iteration is one second of the
// stream, 30 frames of the strip painted and packed once and sent to every
// page, and the pages' sockets reading them (in this process too, so the
// figure errs high). The time is CPU time of the whole process;
// cpu_percent_of_core is that share of one core while the pages are open.
void BM_BoardStreamScrollingSecond(benchmark::State &state)
{
    const int pages = static_cast<int>(state.range(0));
    ManualClock time;
    ScopedClock useTime(time);
    Form1 board;
    board.setPicture(builtInPanelPicture());
    for (int n = 1; n <= 40; ++n)
        board.Degit(n)->setValue(150 + 10 * (n % 12));
    board.applyOutline();
    board.ChimeiCtl()->setScrollStartWait(0);
    board.ChimeiCtl()->SetChimei(QStringLiteral("県立ミルトス記念公園・美術館前　次は終点です"));

    QWebSocketServer server(QStringLiteral("bench"), QWebSocketServer::NonSecureMode);
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("no loopback port");
        return;
    }
    BoardRenderer renderer([&board] { return board.scene(); });
    QPointer<BoardStream> stream;
    BoardStream::Options options;
    options.size = BoardScene::logicalSize() * 2;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
        while (QWebSocket *socket = server.nextPendingConnection()) {
            renderer.addStreamClient(socket, options);
            stream = renderer.stream(options);
        }
    });
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    qint64 received = 0, bytes = 0;
    for (int i = 0; i < pages; ++i) {
        sockets.push_back(std::make_unique<QWebSocket>());
        QObject::connect(sockets.back().get(), &QWebSocket::binaryMessageReceived, [&](const QByteArray &m) {
            ++received;
            bytes += m.size();
        });
        sockets.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/board").arg(server.serverPort())));
    }
    const auto drain = [&] {
        for (int i = 0; i < 1000 && (!stream || stream->painting() || received < stream->framesSent() ||
                                     stream->clientCount() < pages);
             ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    drain();
    if (!stream || received != pages) {
        state.SkipWithError("the pages did not connect");
        return;
    }
    const mirtos::Clock::Duration frame = mirtos::Clock::Duration(1'000'000'000 / BoardStream::kFramesPerSecond);
    const qint64 sentBefore = stream->framesSent(), bytesBefore = bytes;
    double cpu = 0;
    for (auto _ : state) {
        const double start = streamCpuSeconds();
        for (int f = 0; f < BoardStream::kFramesPerSecond; ++f) {
            time.advance(frame);
            drain();
        }
        const double spent = streamCpuSeconds() - start;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    const double seconds = static_cast<double>(state.iterations());
    state.counters["cpu_percent_of_core"] = cpu / seconds * 100;
    state.counters["frames_per_second"] =
        static_cast<double>(stream->framesSent() - sentBefore) / seconds / std::max(pages, 1);
    state.counters["kbytes_per_second"] = static_cast<double>(bytes - bytesBefore) / seconds / 1024;
    state.counters["skipped"] = static_cast<double>(stream->framesSkipped());
}
BENCHMARK(BM_BoardStreamScrollingSecond)
    ->ArgName("pages")
    ->Arg(1)
    ->Arg(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->Repetitions(3);

} // namespace

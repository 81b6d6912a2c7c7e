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

#include <ctime>
#include <memory>

namespace {

using namespace mirtos;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The board page watching a board whose strip scrolls a long name, at
// scale 2: one iteration is one second of the stream, 30 frames of the
// strip painted, packed and sent, and the page's socket reading them (in
// this thread too, so the figure errs high). The time is CPU time;
// cpu_percent_of_core is that share of one core while the page is open.
void BM_BoardStreamScrollingSecond(benchmark::State &state)
{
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
    options.scale = 2;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
        while (QWebSocket *socket = server.nextPendingConnection()) {
            renderer.addStreamClient(socket, options);
            stream = renderer.stream(options);
        }
    });
    QWebSocket page;
    qint64 received = 0, bytes = 0;
    QObject::connect(&page, &QWebSocket::binaryMessageReceived, [&](const QByteArray &m) {
        ++received;
        bytes += m.size();
    });
    page.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/board").arg(server.serverPort())));
    const auto drain = [&] {
        for (int i = 0; i < 1000 && (!stream || stream->painting() || received < stream->framesSent()); ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    drain();
    if (!stream || received != 1) {
        state.SkipWithError("the page did not connect");
        return;
    }
    const mirtos::Clock::Duration frame = mirtos::Clock::Duration(1'000'000'000 / BoardStream::kFramesPerSecond);
    const qint64 sentBefore = stream->framesSent(), bytesBefore = bytes;
    double cpu = 0;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        for (int f = 0; f < BoardStream::kFramesPerSecond; ++f) {
            time.advance(frame);
            drain();
        }
        const double spent = threadCpuSeconds() - start;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    const double seconds = static_cast<double>(state.iterations());
    state.counters["cpu_percent_of_core"] = cpu / seconds * 100;
    state.counters["frames_per_second"] = static_cast<double>(stream->framesSent() - sentBefore) / seconds;
    state.counters["kbytes_per_second"] = static_cast<double>(bytes - bytesBefore) / seconds / 1024;
    state.counters["skipped"] = static_cast<double>(stream->framesSkipped());
}
BENCHMARK(BM_BoardStreamScrollingSecond)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

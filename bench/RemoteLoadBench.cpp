#include "BenchAudio.h"
#include "BenchEvents.h"

#include "app/RemoteControl.h"
#include "app/SamplePreset.h"
#include "app/Simulator.h"
#include "board/FrameStats.h"
#include "board/ui/ChimeiCtl_C2.h"
#include "remote/BoardRenderer.h"
#include "sound/SoundPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace mirtos;

double cpuSecondsOf(clockid_t id)
{
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The pages and the slow connections, on a thread of their own as other
// programs would be: every page reads what it is sent and counts it.
class PageLoad : public QObject {
public:
    void open(quint16 streamPort, quint16 httpPort, int pages, int slow)
    {
        thread = pthread_self();
        for (int i = 0; i < pages; ++i) {
            auto *page = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
            connect(page, &QWebSocket::binaryMessageReceived, this, [this, first = true](const QByteArray &m) mutable {
                bytes.fetch_add(m.size());
                if (first)
                    watching.fetch_add(1);
                first = false;
            });
            page->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/board").arg(streamPort)));
        }
        // Half a request each, never finished.
        for (int i = 0; i < slow; ++i) {
            auto *socket = new QTcpSocket(this);
            connect(socket, &QTcpSocket::connected, socket,
                    [socket] { socket->write("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n"); });
            socket->connectToHost(QHostAddress::LocalHost, httpPort);
        }
    }
    pthread_t thread{};
    std::atomic<qint64> bytes{0};
    std::atomic<int> watching{0};
};

// Asks /api/state every 20 ms over one kept-alive connection and keeps each
// answer's time, as a page's poll would.
class StateProbe {
public:
    explicit StateProbe(quint16 port) : port_(port), fd_(socket(AF_INET, SOCK_STREAM, 0))
    {
        thread_ = std::thread([this] { run(); });
    }
    ~StateProbe()
    {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR); // a read waiting for an answer that will not come ends
        thread_.join();
        ::close(fd_);
    }
    std::vector<double> take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(millis_, {});
    }
    double cpuSeconds()
    {
        clockid_t id{};
        pthread_getcpuclockid(thread_.native_handle(), &id);
        return cpuSecondsOf(id);
    }
    int failures() const { return failures_; }

private:
    void run()
    {
        const int fd = fd_;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            failures_ = 1;
            return;
        }
        const QByteArray request =
            "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port_) + "\r\n\r\n";
        while (!stop_) {
            const auto start = std::chrono::steady_clock::now();
            if (send(fd, request.constData(), static_cast<size_t>(request.size()), 0) != request.size()) {
                ++failures_;
                break;
            }
            QByteArray got;
            qsizetype want = -1;
            char buffer[16384];
            while (want < 0 || got.size() < want) {
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    if (!stop_)
                        ++failures_;
                    stop_ = true;
                    break;
                }
                got.append(buffer, n);
                const qsizetype end = got.indexOf("\r\n\r\n");
                if (want < 0 && end >= 0) {
                    const qsizetype at = got.toLower().indexOf("content-length:");
                    want = end + 4 + got.mid(at + 15, got.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                }
            }
            if (want < 0 || got.size() < want)
                break;
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                millis_.push_back(ms);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    quint16 port_;
    int fd_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> failures_{0};
    std::mutex mutex_;
    std::vector<double> millis_;
};

// The program under load from its remote control: the simulator on the
// real clock with its windows shown, the sample route on the stop whose
// long name scrolls, and range(0) pages watching one board stream at
// scale range(2) (all asking for the same look), with range(1)
// connections that sent half a request and wait. The pages join the
// program's own board renderer through a WebSocket server of the
// benchmark's, past the server's cap on clients. One iteration is one
// second of wall time. Counters: the board's frames a second while the
// name moves and the longest gap between two of them, /api/state's answer
// time (99th percentile, polled every 20 ms from another thread), the
// program's CPU as a share of one core (every thread of the process but
// the pages' and the poll's), and what the pages received.
void BM_RemoteUnderLoad(benchmark::State &state)
{
    const int pages = static_cast<int>(state.range(0));
    const int slow = static_cast<int>(state.range(1));
    const int scale = static_cast<int>(state.range(2));

    QTemporaryDir settings;
    SoundPlayer player(bench::sdlBackend());
    Simulator sim(player);
    sim.store().setSettingsFolders(settings.path(), settings.path());
    sim.start(true);
    presetSample(sim, QFileInfo(QStringLiteral(MIRTOS_EXE)).absolutePath());
    RemoteControl remote(sim, [](const QString &) {});
    RemoteOptions on;
    on.enabled = true;
    on.port = 0;
    remote.apply(on);
    if (!remote.server().isListening()) {
        state.SkipWithError("no loopback port");
        return;
    }
    const quint16 httpPort = remote.server().port();

    QNetworkAccessManager network;
    const auto command = [&](const QByteArray &body) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/command").arg(httpPort)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(network.post(request, body));
        bench::runEventsUntil([&] { return reply->isFinished(); }, 10000, 5);
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    if (command(R"({"command":"route","route":"1","section":1})") != 200 ||
        !bench::runEventsUntil([&] { return sim.route().CurRow == 0 && !sim.commands().busy(); }, 10000, 5) ||
        !bench::runEventsUntil([&] { return command(R"({"command":"drive","action":"jump","row":11})") == 200; }, 10000,
                               5) ||
        !bench::runEventsUntil([&] { return sim.board().ChimeiCtl()->strip().scrolling(); }, 10000, 5)) {
        state.SkipWithError("the long name did not show");
        return;
    }

    BoardStream::Options look;
    look.size = BoardScene::logicalSize() * scale;
    QWebSocketServer streams(QStringLiteral("bench"), QWebSocketServer::NonSecureMode);
    streams.setMaxPendingConnections(1000);
    if (!streams.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("no loopback port for the pages");
        return;
    }
    QObject::connect(&streams, &QWebSocketServer::newConnection, [&] {
        while (QWebSocket *socket = streams.nextPendingConnection())
            remote.server().renderer().addStreamClient(socket, look);
    });
    QThread loadThread;
    loadThread.start();
    auto *load = new PageLoad;
    load->moveToThread(&loadThread);
    QMetaObject::invokeMethod(
        load, [&, load] { load->open(streams.serverPort(), httpPort, pages, slow); }, Qt::BlockingQueuedConnection);
    if (!bench::runEventsUntil([&] { return load->watching.load() == pages; }, 60000, 5)) {
        state.SkipWithError("not every page got the board");
        QMetaObject::invokeMethod(
            load, [load] { delete load; }, Qt::BlockingQueuedConnection);
        loadThread.quit();
        loadThread.wait();
        return;
    }
    clockid_t loadClock{};
    pthread_getcpuclockid(load->thread, &loadClock);

    FrameStats frames;
    QObject::connect(&sim.board(), &Form1::painted, &sim.board(), [&frames, &sim, shown = std::uint64_t{0}]() mutable {
        const ChimeiCtl_C2 &strip = *sim.board().ChimeiCtl();
        const bool step = strip.frameCount() != shown;
        shown = strip.frameCount();
        frames.frame(mirtos::clock().now(), step && strip.lastFrameFollowed());
    });
    StateProbe probe(httpPort);
    bench::runEventsUntil([] { return false; }, 500, 5); // settles
    probe.take();

    double cpu = 0, movingFrames = 0, movingSeconds = 0, longestGap = 0;
    std::vector<double> answers;
    const qint64 bytesBefore = load->bytes.load();
    for (auto _ : state) {
        frames = FrameStats();
        const double cpuStart = processCpuSeconds() - cpuSecondsOf(loadClock) - probe.cpuSeconds();
        QElapsedTimer second;
        second.start();
        {
            // Waits for events, as the program's own loop does: a loop that
            // polls would count its own spinning.
            QEventLoop loop;
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const double spent = processCpuSeconds() - cpuSecondsOf(loadClock) - probe.cpuSeconds() - cpuStart;
        cpu += spent;
        state.SetIterationTime(static_cast<double>(second.nsecsElapsed()) / 1e9);
        movingFrames += static_cast<double>(frames.movingFrames());
        movingSeconds += std::chrono::duration<double>(frames.movingTime()).count();
        longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(frames.longestGap()).count());
        const std::vector<double> got = probe.take();
        answers.insert(answers.end(), got.begin(), got.end());
    }
    const double n = static_cast<double>(state.iterations());
    std::sort(answers.begin(), answers.end());
    const auto percentile = [&](double p) {
        return answers.empty() ? -1.0
                               : answers[std::min(answers.size() - 1, static_cast<std::size_t>(p * answers.size()))];
    };
    state.counters["cpu_percent_of_core"] = cpu / n * 100;
    state.counters["board_fps_moving"] = movingSeconds > 0 ? movingFrames / movingSeconds : 0;
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["state_p50_ms"] = percentile(0.50);
    state.counters["state_p99_ms"] = percentile(0.99);
    state.counters["state_failures"] = probe.failures();
    state.counters["pages_kbytes_per_second"] = static_cast<double>(load->bytes.load() - bytesBefore) / n / 1024;

    QMetaObject::invokeMethod(
        load, [load] { delete load; }, Qt::BlockingQueuedConnection);
    loadThread.quit();
    loadThread.wait();
}
BENCHMARK(BM_RemoteUnderLoad)
    ->ArgNames({"pages", "slow", "scale"})
    ->Args({0, 0, 4})
    ->Args({1, 0, 4})
    ->Args({10, 0, 4})
    ->Args({200, 0, 2})
    ->Args({200, 500, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3);

} // namespace

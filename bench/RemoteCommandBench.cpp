#include "BenchAudio.h"
#include "BenchEvents.h"

#include "app/RemoteControl.h"
#include "app/SamplePreset.h"
#include "app/Simulator.h"
#include "board/DegitCell.h"
#include "sound/SoundPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace mirtos;

using bench::runEventsUntil;

// The phone page's "next" and "back" buttons on the program itself: the
// simulator on the real clock with its windows shown, the SDL mixer and
// the sample's route and sounds (a step sound by column 41), route 1 set
// through the API, then each iteration one step posted over the page's
// kept-alive loopback connection (as fetch() does), timed from just before
// the request is written to the board's paint of the new row. Steps go
// forward and back by turns, so the route never runs out. The counters
// split the time: to_row_ms until the step has moved the route's row (as
// the event loop sees it), and what follows the paint (the answer, the
// command queue freed), which is not timed.
void BM_RemoteCommandRoundTrip(benchmark::State &state)
{
    QTemporaryDir settings;
    SoundPlayer player(bench::sdlBackend());
    Simulator sim(player);
    sim.store().setSettingsFolders(settings.path(), settings.path());
    sim.start(true);
    presetSample(sim, QFileInfo(QStringLiteral(MIRTOS_EXE)).absolutePath()); // as --sample does

    RemoteControl remote(sim, [](const QString &) {});
    RemoteOptions on;
    on.enabled = true;
    on.port = 0;
    remote.apply(on);
    if (!remote.server().isListening()) {
        state.SkipWithError("no loopback port");
        return;
    }

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/command").arg(remote.server().port())));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const auto post = [&](const QByteArray &body) {
        return std::unique_ptr<QNetworkReply>(network.post(request, body));
    };
    const auto status = [](QNetworkReply &reply) {
        return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };

    // The fare cells as the board holds them: the route's row changes before
    // they do (a step sound may play between), so a paint counts once both
    // have changed.
    const auto cells = [&sim] {
        std::vector<DegitValue> v;
        for (int n = 1; n <= 40; ++n)
            v.push_back(sim.board().Degit(n)->Value());
        return v;
    };
    int rowBefore = -1;
    std::vector<DegitValue> cellsBefore;
    bool shown = false;
    QElapsedTimer sinceRequest;
    qint64 paintedAt = 0;
    QObject::connect(&sim.board(), &Form1::painted, [&] {
        if (shown || rowBefore < 0 || sim.route().CurRow == rowBefore || cells() == cellsBefore)
            return;
        paintedAt = sinceRequest.nsecsElapsed();
        shown = true;
    });

    {
        auto reply = post(R"({"command":"route","route":"1","section":1})");
        if (!runEventsUntil([&] { return reply->isFinished(); }, 10000) || status(*reply) != 200) {
            state.SkipWithError("the route could not be set");
            return;
        }
    }
    // The lamp test ends on the route's first row, and "next" is offered.
    if (!runEventsUntil(
            [&] {
                return sim.route().CurRow == 0 && !sim.commands().busy() &&
                       sim.commandModel().enabled(CommandId::StepForward);
            },
            10000)) {
        state.SkipWithError("the lamp test did not end");
        return;
    }
    runEventsUntil([] { return false; }, 200); // the first paints settle

    const QByteArray forward = R"({"command":"step","direction":"forward"})";
    const QByteArray back = R"({"command":"step","direction":"back"})";
    bool ahead = false;
    double toRowMs = 0, replyMs = 0, queueMs = 0;
    for (auto _ : state) {
        rowBefore = sim.route().CurRow;
        cellsBefore = cells();
        shown = false;
        sinceRequest.start();
        auto reply = post(ahead ? back : forward);
        qint64 rowAt = -1;
        const bool painted = runEventsUntil(
            [&] {
                if (rowAt < 0 && sim.route().CurRow != rowBefore)
                    rowAt = sinceRequest.nsecsElapsed();
                return shown;
            },
            10000);
        if (!painted) {
            state.SkipWithError(sim.route().CurRow == rowBefore ? "the row did not change"
                                                                : "the board did not paint the new row");
            break;
        }
        state.SetIterationTime(static_cast<double>(paintedAt) / 1e9);
        toRowMs += static_cast<double>(rowAt < 0 ? paintedAt : rowAt) / 1e6;
        // The answer and the step's end (its sound) are not timed; the next
        // step is sent once the queue is free again, as a user's next tap.
        if (!reply->isFinished()) {
            QElapsedTimer r;
            r.start();
            runEventsUntil([&] { return reply->isFinished(); }, 10000);
            replyMs += static_cast<double>(r.nsecsElapsed()) / 1e6;
        }
        if (status(*reply) != 200) {
            state.SkipWithError("the step was refused");
            break;
        }
        QElapsedTimer q;
        q.start();
        runEventsUntil([&] { return !sim.commands().busy(); }, 10000);
        queueMs += static_cast<double>(q.nsecsElapsed()) / 1e6;
        ahead = !ahead;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["to_row_ms"] = toRowMs / n;
    state.counters["reply_after_paint_ms"] = replyMs / n;
    state.counters["queue_after_paint_ms"] = queueMs / n;
}
BENCHMARK(BM_RemoteCommandRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5);

} // namespace

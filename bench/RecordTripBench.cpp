#include "Gtfs.h"
#include "record/DecodedVideo.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace mirtos;

constexpr int kRecordFps = 30;

// The program recording a trip as a user's run does: the Rinko route's fares
// built from its feed, ten stops driven at speed 10, 1920x1080 (scale 3) at
// 30 fps to an MP4. Reports the video's seconds per second of the process's
// wall time ("x real time"); start and the file's end are counted.
void BM_RecordTrip(benchmark::State &state)
{
    QTemporaryDir dir;
    hy3::GtfsImportOptions import;
    import.feed = QStringLiteral(MIRTOS_SOURCE_DIR "/tests/data/gtfs-jp/rinko");
    import.routeId = QStringLiteral("21000-0");
    import.key = 57;
    import.outDir = dir.filePath(QStringLiteral("rinko"));
    QByteArray report, err;
    if (hy3::gtfsImport(import, report, err) == hy3::kGtfsNotWritten) {
        state.SkipWithError("the fare data could not be built");
        return;
    }
    const QString video = dir.filePath(QStringLiteral("trip.mp4"));
    const QStringList args{QStringLiteral("--settings-dir"),
                           dir.filePath(QStringLiteral("settings")),
                           QStringLiteral("--fare-dir"),
                           import.outDir,
                           QStringLiteral("--tape-dir"),
                           import.outDir,
                           QStringLiteral("--route"),
                           QStringLiteral("57"),
                           QStringLiteral("--drive"),
                           QStringLiteral("--speed"),
                           QStringLiteral("10"),
                           QStringLiteral("--until-stop"),
                           QStringLiteral("10"),
                           QStringLiteral("--scale"),
                           QStringLiteral("3"),
                           QStringLiteral("--fps"),
                           QString::number(kRecordFps),
                           QStringLiteral("--record"),
                           video};
    double videoSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        QFile::remove(video);
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral(MIRTOS_EXE), args);
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError("the recording failed");
            break;
        }
        const double wall = static_cast<double>(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(wall);
        const test::DecodedVideo decoded(video);
        const int frames = decoded.valid() ? decoded.frameCount() : 0;
        if (frames <= 0) {
            state.SkipWithError("the recording could not be read back");
            break;
        }
        videoSeconds += static_cast<double>(frames) / kRecordFps;
        wallSeconds += wall;
    }
    state.counters["x_real_time"] = wallSeconds > 0 ? videoSeconds / wallSeconds : 0;
}
BENCHMARK(BM_RecordTrip)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5);

} // namespace

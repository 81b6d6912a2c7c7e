#include "Gtfs.h"
#include "record/DecodedVideo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace mirtos;

constexpr int kRecordFps = 30;

// The program recording a trip as a user's run does: the Rinko route's fares
// built from its feed, ten stops driven at speed 10, 1920x1080 (scale 3) at
// 30 fps to an MP4 (argument 0), a transparent PNG folder (1), a
// transparent ProRes MOV (2) or a transparent VP9 WebM (3). Reports the video's seconds per second of the process's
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
    const int kind = static_cast<int>(state.range(0));
    const QString video = dir.filePath(kind == 1   ? QStringLiteral("trip/")
                                       : kind == 2 ? QStringLiteral("trip.mov")
                                       : kind == 3 ? QStringLiteral("trip.webm")
                                                   : QStringLiteral("trip.mp4"));
    QStringList args{QStringLiteral("--settings-dir"),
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
    if (kind != 0)
        args << QStringLiteral("--background") << QStringLiteral("transparent");
    double videoSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        QFile::remove(video);
        QDir(video).removeRecursively();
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
        const int frames = kind == 1 ? static_cast<int>(QDir(video).entryList({QStringLiteral("*.png")}).size())
                                     : test::DecodedVideo(video).frameCount();
        if (frames <= 0) {
            state.SkipWithError("the recording could not be read back");
            break;
        }
        videoSeconds += static_cast<double>(frames) / kRecordFps;
        wallSeconds += wall;
    }
    state.counters["x_real_time"] = wallSeconds > 0 ? videoSeconds / wallSeconds : 0;
}
BENCHMARK(BM_RecordTrip)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(5);

} // namespace

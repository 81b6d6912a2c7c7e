#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The program as a script runs it for one stop's picture: start, set route
// 1 of the sample data, write the PNG, end.
void BM_SnapshotRoute1(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("board.png"));
    const QStringList args{QStringLiteral("--settings-dir"), dir.path(),
                           QStringLiteral("--snapshot"),     png,
                           QStringLiteral("--fare-dir"),     QStringLiteral(MIRTOS_SAMPLE_DIR),
                           QStringLiteral("--route"),        QStringLiteral("1")};
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral(MIRTOS_EXE), args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            state.SkipWithError("the snapshot failed");
            break;
        }
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SnapshotRoute1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

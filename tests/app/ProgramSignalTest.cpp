// The real program ended by a signal, as a session logout or `kill` ends it.

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace mirtos {
namespace {

// Whether the process catches `signal` (Linux: the SigCgt mask in /proc).
bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1u;
    return false;
}

// The program on the offscreen platform with its settings in `settingsDir`,
// once it has taken over both signals (a generous start-up allowance).
void startReady(QProcess &p, const QString &settingsDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIRTOS_EXE),
            {QStringLiteral("--settings-dir"), settingsDir, QStringLiteral("--frame-stats")});
    ASSERT_TRUE(p.waitForStarted(30000));
    QElapsedTimer started;
    started.start();
    while (!(catches(p.processId(), SIGTERM) && catches(p.processId(), SIGINT)) && started.elapsed() < 30000)
        if (p.waitForFinished(20))
            break;
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    ASSERT_TRUE(catches(p.processId(), SIGTERM) && catches(p.processId(), SIGINT));
}

// Waits for the end with a generous deadline; false (and killed) when it
// did not come.
bool ends(QProcess &p)
{
    if (p.waitForFinished(30000))
        return true;
    p.kill();
    p.waitForFinished();
    return false;
}

TEST(ProgramSignal, TermAndIntEndTheProgramNormallyAndSaveTheSettings)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir settings;
        ASSERT_TRUE(settings.isValid());
        QProcess p;
        startReady(p, settings.path());
        if (HasFatalFailure())
            return;

        ::kill(static_cast<pid_t>(p.processId()), signal);
        ASSERT_TRUE(ends(p)) << "the signal was swallowed";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QFileInfo saved(settings.filePath(QStringLiteral("mirtos.in4")));
        EXPECT_TRUE(saved.exists());
        EXPECT_GE(saved.size(), 488);
        EXPECT_TRUE(QFileInfo::exists(settings.filePath(QStringLiteral("mirtos.board.ini"))));
        // The frame count is printed at the end, however the end came.
        EXPECT_TRUE(p.readAllStandardOutput().startsWith("frames: "));
    }
}

// Where nothing can be written (a file stands where the folder would be,
// which holds for root too), a signal's end waits for no box nobody sees:
// it says each failure on standard error and ends with exit code 4.
TEST(ProgramSignal, ASaveThatFailsIsToldOnStandardErrorAndInTheExitCode)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString blocker = dir.filePath(QStringLiteral("a-file"));
        QFile plain(blocker);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        QProcess p;
        startReady(p, blocker + QStringLiteral("/settings"));
        if (HasFatalFailure())
            return;

        ::kill(static_cast<pid_t>(p.processId()), signal);
        ASSERT_TRUE(ends(p)) << "the end waited for a person";
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(p.exitCode(), 4) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("mirtos: エラー Code:75 内容:設定ファイルを保存できません (")))
            << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("mirtos: 盤面の表示設定を保存できません ("))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("mirtos: 保存できなかった設定があるため、終了コード 4 で終了します。")))
            << err.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().startsWith("frames: ")) << "an ordinary end";
    }
}

// A second signal does not wait for the first one's end: the program ends
// by the signal, as it would without a handler. Both arrive while it is
// stopped, so the first one's end cannot run before the second comes.
TEST(ProgramSignal, ASecondSignalEndsTheProgramAtOnce)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    QProcess p;
    startReady(p, settings.path());
    if (HasFatalFailure())
        return;

    const auto pid = static_cast<pid_t>(p.processId());
    ::kill(pid, SIGSTOP);
    ::kill(pid, SIGINT);
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(ends(p)) << "the second signal was ignored";
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "ended by the signal: " << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("mirtos: 2 度目のシグナルのため、終了の処理を待たずに終了します。")))
        << err.toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << "no ordinary end";
}

} // namespace
} // namespace mirtos

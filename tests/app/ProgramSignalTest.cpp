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

TEST(ProgramSignal, TermAndIntEndTheProgramNormallyAndSaveTheSettings)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        QTemporaryDir settings;
        ASSERT_TRUE(settings.isValid());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MIRTOS_EXE),
                {QStringLiteral("--settings-dir"), settings.path(), QStringLiteral("--frame-stats")});
        ASSERT_TRUE(p.waitForStarted(30000)) << signal;

        // Ready once it has taken over both signals (a generous start-up allowance).
        QElapsedTimer started;
        started.start();
        while (!(catches(p.processId(), SIGTERM) && catches(p.processId(), SIGINT)) && started.elapsed() < 30000)
            if (p.waitForFinished(20))
                break;
        ASSERT_EQ(p.state(), QProcess::Running) << signal << ": " << p.readAllStandardError().toStdString();
        ASSERT_TRUE(catches(p.processId(), SIGTERM) && catches(p.processId(), SIGINT)) << signal;

        ::kill(static_cast<pid_t>(p.processId()), signal);
        const bool ended = p.waitForFinished(30000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        ASSERT_TRUE(ended) << signal << ": the signal was swallowed";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(p.exitCode(), 0) << signal << ": " << p.readAllStandardError().toStdString();
        const QFileInfo saved(settings.filePath(QStringLiteral("mirtos.in4")));
        EXPECT_TRUE(saved.exists()) << signal;
        EXPECT_GE(saved.size(), 488) << signal;
        EXPECT_TRUE(QFileInfo::exists(settings.filePath(QStringLiteral("mirtos.board.ini")))) << signal;
        // The frame count is printed at the end, however the end came.
        EXPECT_TRUE(p.readAllStandardOutput().startsWith("frames: ")) << signal;
    }
}

} // namespace
} // namespace mirtos

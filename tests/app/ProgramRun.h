#pragma once
// The real program run as a user or a script runs it, for the tests of what
// it does without a window: no display, no sound card, a settings folder of
// its own (none), whatever a developer left beside the program.

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace mirtos::test {

struct ProgramRun {
    int code;
    QByteArray err;
};

// `unset` names further variables the run goes without.
inline ProgramRun runHeadless(const QStringList &args, int timeoutMs = 30000, const QStringList &unset = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name :
         QStringList{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")} +
             unset)
        env.remove(name);
    p.setProcessEnvironment(env);
    static QTemporaryDir settings;
    p.start(QStringLiteral(MIRTOS_EXE), QStringList{QStringLiteral("--settings-dir"), settings.path()} + args);
    if (!p.waitForFinished(timeoutMs))
        return {-1, "timed out"};
    return {p.exitCode(), p.readAllStandardError()};
}

} // namespace mirtos::test

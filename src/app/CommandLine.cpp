#include "app/CommandLine.h"

#include <QCommandLineParser>

#include <cstring>

namespace mirtos {

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("路線バス運賃表示器シミュレーター / Fare board simulator of a Japanese route bus"));
    const QCommandLineOption fareDir(QStringLiteral("fare-dir"), QStringLiteral("運賃データのフォルダ (fare files)"),
                                     QStringLiteral("DIR"));
    const QCommandLineOption tapeDir(QStringLiteral("tape-dir"), QStringLiteral("放送データのフォルダ (announcements)"),
                                     QStringLiteral("DIR"));
    const QCommandLineOption route(
        QStringLiteral("route"), QStringLiteral("起動時に系統設定する系統 (route set at start)"), QStringLiteral("N"));
    const QCommandLineOption section(QStringLiteral("section"), QStringLiteral("その区間 (its section, default 1)"),
                                     QStringLiteral("S"));
    const QCommandLineOption snapshot(
        QStringLiteral("snapshot"),
        QStringLiteral("ウィンドウを出さずに表示器を PNG に書き出して終了 (write the board as PNG and exit)"),
        QStringLiteral("FILE.png"));
    const QCommandLineOption steps(QStringLiteral("steps"),
                                   QStringLiteral("系統設定の後に送る停留所の数 (stops to step)"), QStringLiteral("K"));
    const QCommandLineOption lateNight(QStringLiteral("late-night"), QStringLiteral("深夜料金 (late-night fares)"));
    const QCommandLineOption sample(
        QStringLiteral("sample"), QStringLiteral("付属のサンプル路線と効果音を使う (bundled sample route and sounds)"));
    const QCommandLineOption settingsDir(
        QStringLiteral("settings-dir"), QStringLiteral("設定ファイル mirtos.in4 を置くフォルダ (settings file folder)"),
        QStringLiteral("DIR"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("この説明 (this help)"));
    parser.addOptions({fareDir, tapeDir, route, section, snapshot, steps, lateNight, sample, settingsDir, help});

    CommandLine out;
    out.helpText = parser.helpText();
    if (!parser.parse(arguments)) {
        out.error = parser.errorText();
        return out;
    }
    if (!parser.positionalArguments().isEmpty()) {
        out.error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().front();
        return out;
    }
    out.help = parser.isSet(help);
    out.fareDir = parser.value(fareDir);
    out.tapeDir = parser.value(tapeDir);
    if (parser.isSet(route))
        out.route = parser.value(route);
    out.section = parser.isSet(section) ? parser.value(section) : QStringLiteral("1");
    out.snapshot = parser.value(snapshot);
    out.lateNight = parser.isSet(lateNight);
    out.sample = parser.isSet(sample);
    out.settingsDir = parser.value(settingsDir);
    if (parser.isSet(steps)) {
        bool ok = false;
        out.steps = parser.value(steps).toInt(&ok);
        if (!ok || out.steps < 0)
            out.error = QStringLiteral("--steps takes a whole number from 0 up");
    }
    const auto digits = [](const QString &s, int most) {
        if (s.size() > most)
            return false;
        for (const QChar c : s)
            if (!c.isDigit())
                return false;
        return true;
    };
    if (!digits(out.route, 5))
        out.error = QStringLiteral("--route takes up to five digits");
    if (!digits(out.section, 3))
        out.error = QStringLiteral("--section takes up to three digits");
    return out;
}

bool wantsSnapshot(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--snapshot") == 0 || std::strncmp(argv[i], "--snapshot=", 11) == 0)
            return true;
    return false;
}

bool wantsHelp(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

} // namespace mirtos

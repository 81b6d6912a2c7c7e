#include "app/CommandLine.h"

#include "core/TripDrive.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <limits>

namespace mirtos {

BoardView CommandLine::viewOver(BoardView saved) const
{
    if (scaleGiven)
        saved.zoom = scale;
    if (backgroundGiven)
        saved.background = background;
    if (chromaGiven)
        saved.chroma = chroma;
    return saved;
}

RemoteOptions CommandLine::remoteOver(RemoteOptions saved) const
{
    if (remotePort) {
        saved.enabled = true;
        saved.port = *remotePort;
    }
    return saved;
}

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
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("ウィンドウを出さずに運行を MP4 に録画して終了。フォルダ（/ で終わる）なら PNG と WAV (record "
                       "the route to a video and exit)"),
        QStringLiteral("FILE.mp4|DIR/"));
    const QCommandLineOption fps(QStringLiteral("fps"),
                                 QStringLiteral("録画のフレームレート 30 か 60、既定 30 (frames a second)"),
                                 QStringLiteral("30|60"));
    const QCommandLineOption untilStop(
        QStringLiteral("until-stop"),
        QStringLiteral("K 番目の停留所の停車が終わるまで録画 (record until stop K has been left)"),
        QStringLiteral("K"));
    const QCommandLineOption duration(QStringLiteral("duration"), QStringLiteral("録画の長さ（秒）(seconds to record)"),
                                      QStringLiteral("SEC"));
    const QCommandLineOption scale(
        QStringLiteral("scale"),
        QStringLiteral("表示器とスナップショットの倍率 1〜8、既定 1 (board size: S times 614x304)"),
        QStringLiteral("S"));
    const QCommandLineOption background(
        QStringLiteral("background"),
        QStringLiteral("表示器とスナップショットの角の外側: face (既定)、chroma、transparent (outside the rounded "
                       "outline)"),
        QStringLiteral("face|chroma|transparent"));
    const QCommandLineOption chroma(QStringLiteral("chroma"),
                                    QStringLiteral("chroma の色、既定 #00FF00 (the chroma-key colour)"),
                                    QStringLiteral("#RRGGBB"));
    const QCommandLineOption steps(QStringLiteral("steps"),
                                   QStringLiteral("系統設定の後に送る停留所の数 (stops to step)"), QStringLiteral("K"));
    const QCommandLineOption lateNight(QStringLiteral("late-night"), QStringLiteral("深夜料金 (late-night fares)"));
    const QCommandLineOption sample(
        QStringLiteral("sample"), QStringLiteral("付属のサンプル路線と効果音を使う (bundled sample route and sounds)"));
    const QCommandLineOption settingsDir(
        QStringLiteral("settings-dir"), QStringLiteral("設定ファイル mirtos.in4 を置くフォルダ (settings file folder)"),
        QStringLiteral("DIR"));
    const QCommandLineOption frameStats(
        QStringLiteral("frame-stats"),
        QStringLiteral("終了時に表示器のフレーム数と最長の間隔を表示 (print the board's frames at exit)"));
    const QCommandLineOption reading(
        QStringLiteral("reading"),
        QStringLiteral("引数の各文（なければ標準入力の各行）の放送での読みを 1 行ずつ表示して終了 (print readings and "
                       "exit)"));
    const QCommandLineOption drive(
        QStringLiteral("drive"),
        QStringLiteral("--route の系統設定の後、運行を始める (drive the trip once the route is set)"));
    const QCommandLineOption interval(
        QStringLiteral("interval"),
        QStringLiteral("運行の停留所ごとの秒数 1〜3600、既定 30。時刻表では始発の乗車時間 (seconds per stop)"),
        QStringLiteral("SEC"));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("運行の速さ 1、2、5、10、30、60 倍、既定 1 (drive speed)"),
                                   QStringLiteral("X"));
    const QCommandLineOption remote(
        QStringLiteral("remote"),
        QStringLiteral(
            "リモート操作をこのポートで受け付ける。0 なら空いているポート (remote control on this port; 0 picks "
            "a free one)"),
        QStringLiteral("PORT"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("この説明 (this help)"));
    parser.addOptions({fareDir,    tapeDir, route,      section,  snapshot, record,    fps,    untilStop,
                       duration,   scale,   background, chroma,   steps,    lateNight, sample, settingsDir,
                       frameStats, reading, drive,      interval, speed,    remote,    help});
    parser.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("--reading で読む文 (texts to read)"),
                                 QStringLiteral("[TEXT...]"));

    CommandLine out;
    out.helpText = parser.helpText();
    if (!parser.parse(arguments)) {
        out.error = parser.errorText();
        return out;
    }
    out.reading = parser.isSet(reading);
    if (out.reading) {
        out.readingTexts = parser.positionalArguments();
    } else if (!parser.positionalArguments().isEmpty()) {
        out.error = QStringLiteral("余分な引数があります：") + parser.positionalArguments().front();
        return out;
    }
    out.help = parser.isSet(help);
    out.fareDir = parser.value(fareDir);
    out.tapeDir = parser.value(tapeDir);
    if (parser.isSet(route))
        out.route = parser.value(route);
    out.section = parser.isSet(section) ? parser.value(section) : QStringLiteral("1");
    out.snapshot = parser.value(snapshot);
    out.record = parser.value(record);
    out.lateNight = parser.isSet(lateNight);
    out.sample = parser.isSet(sample);
    out.frameStats = parser.isSet(frameStats);
    out.settingsDir = parser.value(settingsDir);
    // A whole number from `least` to `most`, or the error `why`.
    const auto wholeNumber = [&](const QCommandLineOption &option, int &value, int least, int most,
                                 const QString &why) {
        if (!parser.isSet(option))
            return;
        bool ok = false;
        value = parser.value(option).toInt(&ok);
        if (!ok || value < least || value > most)
            out.error = why;
    };
    wholeNumber(steps, out.steps, 0, std::numeric_limits<int>::max(),
                QStringLiteral("--steps には 0 以上の整数を指定してください"));
    out.drive = parser.isSet(drive);
    wholeNumber(interval, out.interval, 1, 3600,
                QStringLiteral("--interval には 1 から 3600 までの秒数を整数で指定してください"));
    if (parser.isSet(speed)) {
        const QString value = parser.value(speed);
        bool ok = false;
        out.speed = value.toInt(&ok);
        const auto &speeds = TripDrive::kSpeeds;
        if (!ok || std::find(std::begin(speeds), std::end(speeds), out.speed) == std::end(speeds))
            out.error = QStringLiteral("--speed には 1、2、5、10、30、60 のどれかを指定してください");
    }
    if (parser.isSet(remote)) {
        // Digits only: "+80" or " 80" is a typing error, not a port.
        const QString value = parser.value(remote);
        static const QRegularExpression port(QStringLiteral("^[0-9]{1,5}$"));
        const int number = value.toInt();
        if (port.match(value).hasMatch() && number <= 65535)
            out.remotePort = number;
        else
            out.error =
                QStringLiteral("--remote には 0（空いているポート）か 1 から 65535 までのポート番号を指定してください");
    }
    if (out.drive && !parser.isSet(route))
        out.error = QStringLiteral("--drive には運行する系統の --route が必要です");
    wholeNumber(fps, out.fps, 30, 60, QStringLiteral("--fps には 30 か 60 を指定してください"));
    if (out.fps != 30 && out.fps != 60)
        out.error = QStringLiteral("--fps には 30 か 60 を指定してください");
    if (parser.isSet(untilStop)) {
        int k = 0;
        wholeNumber(untilStop, k, 1, 999,
                    QStringLiteral("--until-stop には 1 から 999 までの停留所の番号を指定してください"));
        out.untilStop = k;
        if (!out.drive)
            out.error = QStringLiteral("--until-stop は --drive と一緒に使ってください");
    }
    if (parser.isSet(duration)) {
        bool ok = false;
        const double seconds = parser.value(duration).toDouble(&ok);
        // Up to a day: a longer run is a typing error.
        if (!ok || !(seconds > 0) || seconds > 86400)
            out.error = QStringLiteral("--duration には 0 より大きく 86400 以下の秒数を指定してください");
        else
            out.duration = seconds;
    }
    if (!out.record.isEmpty() && !out.snapshot.isEmpty())
        out.error = QStringLiteral("--record と --snapshot は一緒に使えません");
    if (!out.record.isEmpty() && out.route.isNull())
        out.error = QStringLiteral("--record には録画する系統の --route が必要です");
    out.scaleGiven = parser.isSet(scale);
    out.backgroundGiven = parser.isSet(background);
    out.chromaGiven = parser.isSet(chroma);
    wholeNumber(scale, out.scale, 1, 8, QStringLiteral("--scale には 1 から 8 までの整数を指定してください"));
    if (parser.isSet(background)) {
        const QString value = parser.value(background);
        if (value == QLatin1String("face"))
            out.background = BoardScene::Background::Face;
        else if (value == QLatin1String("chroma"))
            out.background = BoardScene::Background::Chroma;
        else if (value == QLatin1String("transparent"))
            out.background = BoardScene::Background::Transparent;
        else
            out.error = QStringLiteral("--background には face、chroma、transparent のどれかを指定してください");
    }
    if (parser.isSet(chroma)) {
        // Only #RRGGBB: colour names and other forms are not promised.
        const QString value = parser.value(chroma);
        static const QRegularExpression rgb(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        if (rgb.match(value).hasMatch())
            out.chroma = QColor::fromString(value);
        else
            out.error = QStringLiteral("--chroma には #RRGGBB の形で色を指定してください");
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
        out.error = QStringLiteral("--route には 5 桁までの数字を指定してください");
    if (!digits(out.section, 3))
        out.error = QStringLiteral("--section には 3 桁までの数字を指定してください");
    return out;
}

bool wantsSnapshot(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--snapshot") == 0 || std::strncmp(argv[i], "--snapshot=", 11) == 0)
            return true;
    return false;
}

bool wantsRecord(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--record") == 0 || std::strncmp(argv[i], "--record=", 9) == 0)
            return true;
    return false;
}

bool wantsReading(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--reading") == 0)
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

#include "app/CommandLine.h"

#include "core/TripDrive.h"
#include "record/VideoWriter.h"
#include "settings/LanguageOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace mirtos {

namespace {

// The options that QApplication takes out of the arguments itself (Qt's
// own, for every GUI program): accepted here, unshown, and left to it.
const char *const kQtValueOptions[] = {
    "platform",   "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "geometry", "qwindowtitle",
    "title",      "qwindowicon",        "icon",          "session", "display",         "name",     "style",
    "stylesheet", "qmljsdebugger",
};
const char *const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// `name` as it was typed: "--bogus", or "-bogus" with one dash.
QString typedOption(const QStringList &arguments, const QString &name)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == u"--")
            break;
        const qsizetype dashes = a.startsWith(u"--") ? 2 : a.startsWith(u'-') ? 1 : 0;
        if (dashes && a.mid(dashes).section(u'=', 0, 0) == name)
            return a.left(dashes) + name;
    }
    return QStringLiteral("--") + name;
}

// The whole argument that gave `option` a value with "=": "--drive=1".
QString typedWithValue(const QStringList &arguments, const QString &option)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith(option + u'='))
            return arguments[i];
    return option;
}

// The parser's refusal in Japanese. Its own texts are English (no
// translation is installed this early): what they name is read from them.
QString parseErrorText(const QCommandLineParser &parser, const QStringList &arguments,
                       const QHash<QString, QString> &valueNames)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("%1 というオプションはありません（mirtos --help で一覧が出ます）")
            .arg(typedOption(arguments, unknown.front()));
    static const QRegularExpression quoted(QStringLiteral("'(.+)'"));
    const QRegularExpressionMatch match = quoted.match(parser.errorText());
    if (match.hasMatch()) {
        const QString option = match.captured(1);
        QString bare = option;
        while (bare.startsWith(u'-'))
            bare.remove(0, 1);
        if (valueNames.contains(bare))
            return QStringLiteral("%1 の後に値を指定してください（%1 <%2>）").arg(option, valueNames.value(bare));
        return QStringLiteral("%1 は値をとりません（%2）").arg(option, typedWithValue(arguments, option));
    }
    return QStringLiteral("コマンドラインを読めません（%1）").arg(parser.errorText());
}

// The video file endings --record takes: ".mp4", ...
QStringList recordEndings()
{
    QStringList endings;
    for (const QString &suffix : VideoWriter::fileSuffixes())
        endings << u'.' + suffix;
    return endings;
}

// Qt's help with its headings in Japanese, the program's own usage line
// and the exit codes after it.
QString japaneseHelp(const QString &qtHelp)
{
    QString text = qtHelp;
    const qsizetype firstLineEnd = text.indexOf(u'\n');
    text.replace(0, firstLineEnd, QStringLiteral("使い方: mirtos [オプション...]  /  mirtos --reading [文...]"));
    text.replace(QStringLiteral("\nOptions:\n"), QStringLiteral("\nオプション:\n"));
    text.replace(QStringLiteral("\nArguments:\n"), QStringLiteral("\n引数:\n"));
    text += QStringLiteral("\n終了コード:\n"
                           "  0  終わりまで動いた\n"
                           "  1  系統設定が拒否された（--snapshot、--record）、--reading に読めない文字があった\n"
                           "  2  オプションの誤り（何も始めずに終了）\n"
                           "  3  ファイルを書けない、符号化器がない\n");
    return text;
}

} // namespace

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

bool CommandLine::recordsFolder() const
{
    return record.endsWith(u'/') || record.endsWith(QDir::separator()) || QFileInfo(record).isDir();
}

QByteArray CommandLine::snapshotFormat() const
{
    const QString suffix = QFileInfo(snapshot).suffix().toLower();
    return suffix == u"jpg" || suffix == u"jpeg" ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("png");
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
    // "-platform offscreen" as Qt's programs take it; "-route 1" is "--route 1".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("路線バス運賃表示器シミュレーター / Fare board simulator of a Japanese route bus"));
    const QCommandLineOption fareDir(QStringLiteral("fare-dir"), QStringLiteral("運賃データのフォルダ (fare files)"),
                                     QStringLiteral("DIR"));
    const QCommandLineOption tapeDir(QStringLiteral("tape-dir"), QStringLiteral("放送データのフォルダ (announcements)"),
                                     QStringLiteral("DIR"));
    const QCommandLineOption route(
        QStringLiteral("route"), QStringLiteral("起動時に系統設定する系統 (route set at start)"), QStringLiteral("N"));
    const QCommandLineOption section(QStringLiteral("section"),
                                     QStringLiteral("その区間 1〜300、既定 1 (its section, default 1)"),
                                     QStringLiteral("S"));
    const QCommandLineOption snapshot(
        QStringLiteral("snapshot"),
        QStringLiteral("ウィンドウを出さずに表示器を PNG か JPEG（名前の .png、.jpg で決まる）に書き出して終了 (write "
                       "the board as PNG or JPEG and exit)"),
        QStringLiteral("FILE.png|FILE.jpg"));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral(
            "ウィンドウを出さずに運行を動画（.mp4、.mov、.mkv、.webm）に録画して終了。フォルダ（/ で終わる）なら "
            "PNG と WAV (record the route to a video and exit)"),
        QStringLiteral("FILE.mp4|DIR/"));
    const QCommandLineOption fps(QStringLiteral("fps"),
                                 QStringLiteral("録画のフレームレート 30 か 60、既定 30 (frames a second)"),
                                 QStringLiteral("30|60"));
    const QCommandLineOption quality(
        QStringLiteral("quality"),
        QStringLiteral("動画の画質 1〜51、小さいほど高画質で大きなファイル、既定 12 (video quality, lower is "
                       "better)"),
        QStringLiteral("Q"));
    const QCommandLineOption h264Profile(
        QStringLiteral("h264-profile"),
        QStringLiteral("動画の H.264 プロファイル。既定は 1080 ライン以上で high、それより小さいと baseline (H.264 "
                       "profile)"),
        QStringLiteral("high|baseline"));
    const QCommandLineOption subtitles(
        QStringLiteral("subtitles"),
        QStringLiteral(
            "動画に停留所名と放送の字幕を付け、横に .srt と .vtt も書く (subtitles in and beside the video)"));
    const QCommandLineOption untilStop(
        QStringLiteral("until-stop"),
        QStringLiteral("K 番目の停留所の停車が終わるまで録画 (record until stop K has been left)"),
        QStringLiteral("K"));
    const QCommandLineOption duration(QStringLiteral("duration"), QStringLiteral("録画の長さ（秒）(seconds to record)"),
                                      QStringLiteral("SEC"));
    const QCommandLineOption canvas(
        QStringLiteral("canvas"),
        QStringLiteral("録画の大きさ。表示器は入るいちばん大きな大きさで中央に (frame size, the board fitted)"),
        QStringLiteral("WxH"));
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
                                    QStringLiteral("--background chroma の色、既定 #00FF00 (the chroma-key colour)"),
                                    QStringLiteral("#RRGGBB"));
    const QCommandLineOption steps(QStringLiteral("steps"),
                                   QStringLiteral("スナップショットの前に送る停留所の数 (stops to step)"),
                                   QStringLiteral("K"));
    const QCommandLineOption lateNight(QStringLiteral("late-night"), QStringLiteral("深夜料金 (late-night fares)"));
    const QCommandLineOption fareKind(
        QStringLiteral("fare-kind"),
        QStringLiteral("運賃表をこの種類に固定: adult 大人、child 小児、ic 大人 IC、childIc 小児 IC (fare kind shown)"),
        QStringLiteral("KIND"));
    const QCommandLineOption fareCycle(
        QStringLiteral("fare-cycle"),
        QStringLiteral(
            "運賃表をこの種類の順に切り替える。コンマ区切り、系統にない種類は飛ばす (fare kinds alternating)"),
        QStringLiteral("KIND,KIND..."));
    const QCommandLineOption fareCycleSeconds(
        QStringLiteral("fare-cycle-seconds"),
        QStringLiteral("運賃表の 1 種類の秒数 1〜60、既定は設定の秒数 (seconds per fare kind)"), QStringLiteral("SEC"));
    const QCommandLineOption language(
        QStringLiteral("language"),
        QStringLiteral("停留所名をこの言語に固定: ja、en、zh-Hans、zh-Hant、ko。その言語の名前がない停留所は日本語 "
                       "(stop-name language shown)"),
        QStringLiteral("LANG"));
    const QCommandLineOption languages(
        QStringLiteral("languages"),
        QStringLiteral("停留所名をこの言語の順に切り替える。コンマ区切り、日本語はいつも先頭 (stop-name languages "
                       "in turn)"),
        QStringLiteral("LANG,LANG..."));
    const QCommandLineOption languageSeconds(
        QStringLiteral("language-seconds"),
        QStringLiteral("停留所名の 1 言語の秒数 1〜60、既定は設定の秒数 (seconds per language)"),
        QStringLiteral("SEC"));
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
    const QCommandLineOption region(
        QStringLiteral("region"),
        QStringLiteral("--reading で地名を読む都道府県。名前かコード（沖縄県、47）(the prefecture names lie in)"),
        QStringLiteral("PREF"));
    const QCommandLineOption drive(
        QStringLiteral("drive"),
        QStringLiteral("--route の系統設定の後、運行を始める (drive the trip once the route is set)"));
    const QCommandLineOption interval(
        QStringLiteral("interval"),
        QStringLiteral("運行の停留所ごとの秒数 1〜3600、既定 30。時刻表では始発の乗車時間 (seconds per stop)"),
        QStringLiteral("SEC"));
    const QCommandLineOption waitForVoice(
        QStringLiteral("wait-for-voice"),
        QStringLiteral("運行で停留所を送る前に放送が終わるのを待つ (departures wait for their announcements)"));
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
    const QList<QCommandLineOption> ours{
        fareDir,    tapeDir,  route,     section,          snapshot, record,   fps,       quality,        h264Profile,
        untilStop,  duration, scale,     background,       chroma,   steps,    lateNight, sample,         settingsDir,
        frameStats, reading,  drive,     interval,         speed,    remote,   help,      waitForVoice,   subtitles,
        canvas,     fareKind, fareCycle, fareCycleSeconds, region,   language, languages, languageSeconds};
    parser.addOptions(ours);
    const QCommandLineOption englishAnnouncements(
        QStringLiteral("english-announcements"),
        QStringLiteral("この実行では放送の後に英語の放送を続ける (English announcements after the Japanese ones)"));
    parser.addOption(englishAnnouncements);
    QHash<QString, QString> valueNames; // the options that take a value
    for (const QCommandLineOption &o : ours)
        if (!o.valueName().isEmpty())
            for (const QString &name : o.names())
                valueNames.insert(name, o.valueName());
    for (const char *name : kQtValueOptions) {
        QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("VALUE"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
        valueNames.insert(qt.names().front(), qt.valueName());
    }
    for (const char *name : kQtFlagOptions) {
        QCommandLineOption qt(QString::fromLatin1(name));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    parser.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("--reading で読む文 (texts to read)"),
                                 QStringLiteral("[TEXT...]"));

    CommandLine out;
    out.helpText = japaneseHelp(parser.helpText());
    if (!parser.parse(arguments)) {
        out.error = parseErrorText(parser, arguments, valueNames);
        return out;
    }
    // The first mistake is told; the later ones wait for the next run.
    const auto refuse = [&out](const QString &why) {
        if (out.error.isEmpty())
            out.error = why;
    };
    out.reading = parser.isSet(reading);
    if (parser.isSet(region)) {
        out.region = parser.value(region);
        if (!out.reading)
            refuse(QStringLiteral("--region は --reading と一緒に使います"));
        else if (out.region.trimmed().isEmpty())
            refuse(QStringLiteral("--region には都道府県の名前かコードを指定してください"));
    }
    if (out.reading) {
        out.readingTexts = parser.positionalArguments();
    } else if (!parser.positionalArguments().isEmpty()) {
        refuse(QStringLiteral("余分な引数があります：") + parser.positionalArguments().front());
        return out;
    }
    out.help = parser.isSet(help);

    // A folder that must be there (the settings' folder is made when missing).
    const auto folder = [&](const QCommandLineOption &option, QString &value, bool mustExist) {
        if (!parser.isSet(option))
            return;
        value = parser.value(option);
        const QString name = QStringLiteral("--") + option.names().front();
        const QFileInfo info(value);
        if (value.isEmpty())
            refuse(QStringLiteral("%1 にはフォルダを指定してください").arg(name));
        else if (info.exists() && !info.isDir())
            refuse(QStringLiteral("%1 の %2 はフォルダではありません").arg(name, QDir::toNativeSeparators(value)));
        else if (mustExist && !info.exists())
            refuse(QStringLiteral("%1 のフォルダ %2 がありません").arg(name, QDir::toNativeSeparators(value)));
    };
    folder(fareDir, out.fareDir, true);
    folder(tapeDir, out.tapeDir, true);
    folder(settingsDir, out.settingsDir, false);

    const auto digits = [](const QString &s, int most) {
        if (s.isEmpty() || s.size() > most)
            return false;
        for (const QChar c : s)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    };
    if (parser.isSet(route)) {
        out.route = parser.value(route);
        if (!digits(out.route, 5))
            refuse(QStringLiteral("--route には 5 桁までの数字を指定してください"));
    }
    out.section = QStringLiteral("1");
    if (parser.isSet(section)) {
        out.section = parser.value(section);
        // The keypad's 0 would be taken as 1 and 301 and over as 300, unsaid.
        if (!digits(out.section, 3) || out.section.toInt() < 1 || out.section.toInt() > 300)
            refuse(QStringLiteral("--section には 1 から 300 までの区間の番号を指定してください"));
    }
    if (parser.isSet(snapshot)) {
        out.snapshot = parser.value(snapshot);
        const QString suffix = QFileInfo(out.snapshot).suffix().toLower();
        if (out.snapshot.isEmpty())
            refuse(QStringLiteral("--snapshot には書き出すファイルの名前を指定してください"));
        else if (suffix != u"png" && suffix != u"jpg" && suffix != u"jpeg")
            refuse(QStringLiteral("--snapshot のファイル名は .png か .jpg（.jpeg）で終えてください：%1")
                       .arg(out.snapshot));
    }
    if (parser.isSet(record)) {
        out.record = parser.value(record);
        const QStringList endings = recordEndings();
        if (out.record.isEmpty())
            refuse(QStringLiteral("--record には録画するファイルかフォルダの名前を指定してください"));
        else if (!out.recordsFolder() && !VideoWriter::writesAs(out.record))
            refuse(QStringLiteral("--record のファイル名は %1 のどれかで終えてください（PNG と WAV のフォルダなら / "
                                  "で終えます）：%2")
                       .arg(endings.join(QStringLiteral("、")), out.record));
    }
    out.lateNight = parser.isSet(lateNight);
    const QString kindNames = QStringLiteral("adult、child、ic、childIc");
    if (parser.isSet(fareKind)) {
        out.fareKind = fareKindFromName(parser.value(fareKind));
        if (!out.fareKind)
            refuse(QStringLiteral("--fare-kind には %1 のどれかを指定してください").arg(kindNames));
    }
    if (parser.isSet(fareCycle)) {
        for (const QString &name : parser.value(fareCycle).split(u',')) {
            const std::optional<FareKind> kind = fareKindFromName(name.trimmed());
            if (!kind) {
                refuse(QStringLiteral("--fare-cycle には %1 をコンマで区切って並べてください").arg(kindNames));
                break;
            }
            if (std::find(out.fareCycle.begin(), out.fareCycle.end(), *kind) != out.fareCycle.end()) {
                refuse(QStringLiteral("--fare-cycle に %1 が二度あります").arg(fareKindName(*kind)));
                break;
            }
            out.fareCycle.push_back(*kind);
        }
    }
    if (parser.isSet(fareCycleSeconds)) {
        bool ok = false;
        const int seconds = parser.value(fareCycleSeconds).toInt(&ok);
        if (ok && seconds >= 1 && seconds <= 60)
            out.fareCycleSeconds = seconds;
        else
            refuse(QStringLiteral("--fare-cycle-seconds には 1 から 60 までの秒数を整数で指定してください"));
    }
    if (out.fareKind && parser.isSet(fareCycle))
        refuse(QStringLiteral("--fare-kind と --fare-cycle は一緒に使えません"));
    const QString languageCodes = QStringLiteral("ja、en、zh-Hans、zh-Hant、ko");
    if (parser.isSet(language)) {
        out.language = languageFromCode(parser.value(language));
        if (!out.language)
            refuse(QStringLiteral("--language には %1 のどれかを指定してください").arg(languageCodes));
    }
    if (parser.isSet(languages)) {
        for (const QString &code : parser.value(languages).split(u',')) {
            const std::optional<Language> one = languageFromCode(code.trimmed());
            if (!one) {
                refuse(QStringLiteral("--languages には %1 をコンマで区切って並べてください").arg(languageCodes));
                break;
            }
            if (std::find(out.languages.begin(), out.languages.end(), *one) != out.languages.end()) {
                refuse(QStringLiteral("--languages に %1 が二度あります").arg(languageCode(*one)));
                break;
            }
            out.languages.push_back(*one);
        }
    }
    if (parser.isSet(languageSeconds)) {
        bool ok = false;
        const int seconds = parser.value(languageSeconds).toInt(&ok);
        if (ok && seconds >= LanguageOptions::kMinSeconds && seconds <= LanguageOptions::kMaxSeconds)
            out.languageSeconds = seconds;
        else
            refuse(QStringLiteral("--language-seconds には 1 から 60 までの秒数を整数で指定してください"));
    }
    if (out.language && parser.isSet(languages))
        refuse(QStringLiteral("--language と --languages は一緒に使えません"));
    out.sample = parser.isSet(sample);
    out.frameStats = parser.isSet(frameStats);
    // A whole number from `least` to `most`, or the error `why`.
    const auto wholeNumber = [&](const QCommandLineOption &option, int &value, int least, int most,
                                 const QString &why) {
        if (!parser.isSet(option))
            return;
        bool ok = false;
        value = parser.value(option).toInt(&ok);
        if (!ok || value < least || value > most)
            refuse(why);
    };
    wholeNumber(steps, out.steps, 0, std::numeric_limits<int>::max(),
                QStringLiteral("--steps には 0 以上の整数を指定してください"));
    out.drive = parser.isSet(drive);
    out.waitForVoice = parser.isSet(waitForVoice);
    out.englishAnnouncements = parser.isSet(englishAnnouncements);
    out.encoding.subtitles = parser.isSet(subtitles);
    wholeNumber(interval, out.interval, 1, 3600,
                QStringLiteral("--interval には 1 から 3600 までの秒数を整数で指定してください"));
    if (parser.isSet(speed)) {
        const QString value = parser.value(speed);
        bool ok = false;
        out.speed = value.toInt(&ok);
        const auto &speeds = TripDrive::kSpeeds;
        if (!ok || std::find(std::begin(speeds), std::end(speeds), out.speed) == std::end(speeds))
            refuse(QStringLiteral("--speed には 1、2、5、10、30、60 のどれかを指定してください"));
    }
    if (parser.isSet(remote)) {
        // Digits only: "+80" or " 80" is a typing error, not a port.
        const QString value = parser.value(remote);
        static const QRegularExpression port(QStringLiteral("^[0-9]{1,5}$"));
        const int number = value.toInt();
        if (port.match(value).hasMatch() && number <= 65535)
            out.remotePort = number;
        else
            refuse(QStringLiteral(
                "--remote には 0（空いているポート）か 1 から 65535 までのポート番号を指定してください"));
    }
    wholeNumber(fps, out.fps, 30, 60, QStringLiteral("--fps には 30 か 60 を指定してください"));
    if (out.fps != 30 && out.fps != 60)
        refuse(QStringLiteral("--fps には 30 か 60 を指定してください"));
    wholeNumber(quality, out.encoding.quality, VideoEncoding::kBestQuality, VideoEncoding::kWorstQuality,
                QStringLiteral("--quality には %1 から %2 までの整数を指定してください（小さいほど高画質）")
                    .arg(VideoEncoding::kBestQuality)
                    .arg(VideoEncoding::kWorstQuality));
    if (parser.isSet(h264Profile)) {
        const QString value = parser.value(h264Profile);
        if (value == QLatin1String("high"))
            out.encoding.profile = VideoEncoding::Profile::High;
        else if (value == QLatin1String("baseline"))
            out.encoding.profile = VideoEncoding::Profile::Baseline;
        else
            refuse(QStringLiteral("--h264-profile には high か baseline を指定してください"));
    }
    if (parser.isSet(untilStop)) {
        int k = 0;
        wholeNumber(untilStop, k, 1, 999,
                    QStringLiteral("--until-stop には 1 から 999 までの停留所の番号を指定してください"));
        out.untilStop = k;
    }
    if (parser.isSet(duration)) {
        bool ok = false;
        const double seconds = parser.value(duration).toDouble(&ok);
        // Up to a day: a longer run is a typing error.
        if (!ok || !(seconds > 0) || seconds > 86400)
            refuse(QStringLiteral("--duration には 0 より大きく 86400 以下の秒数を指定してください"));
        else
            out.duration = seconds;
    }
    if (parser.isSet(canvas)) {
        static const QRegularExpression size(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
        const QRegularExpressionMatch m = size.match(parser.value(canvas));
        const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
        // 8192 x 4320 is the largest frame H.264 has a level for.
        if (!m.hasMatch())
            refuse(QStringLiteral("--canvas には 幅x高さ の形で大きさを指定してください（例: 1920x1080）"));
        else if (w < 16 || h < 16 || w > 8192 || h > 8192 || qint64(w) * h > 8192 * 4320)
            refuse(
                QStringLiteral("--canvas の幅と高さは 16 から 8192 まで、合わせて 8192×4320 画素までにしてください"));
        else
            out.canvas = QSize(w, h);
    }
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
            refuse(QStringLiteral("--background には face、chroma、transparent のどれかを指定してください"));
    }
    if (parser.isSet(chroma)) {
        // Only #RRGGBB: colour names and other forms are not promised.
        const QString value = parser.value(chroma);
        static const QRegularExpression rgb(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        if (rgb.match(value).hasMatch())
            out.chroma = QColor::fromString(value);
        else
            refuse(QStringLiteral("--chroma には #RRGGBB の形で色を指定してください"));
    }

    // What goes only with another option: given without it, it would do nothing.
    if (out.drive && !parser.isSet(route))
        refuse(QStringLiteral("--drive には運行する系統の --route が必要です"));
    if (out.untilStop && !out.drive)
        refuse(QStringLiteral("--until-stop は --drive と一緒に使ってください"));
    if (out.waitForVoice && !out.drive)
        refuse(QStringLiteral("--wait-for-voice は --drive と一緒に使ってください"));
    if (!out.record.isEmpty() && !out.snapshot.isEmpty())
        refuse(QStringLiteral("--record と --snapshot は一緒に使えません"));
    if (!out.record.isEmpty() && !parser.isSet(route))
        refuse(QStringLiteral("--record には録画する系統の --route が必要です"));
    if (!out.snapshot.isEmpty() && !parser.isSet(route))
        refuse(QStringLiteral("--snapshot には書き出す系統の --route が必要です"));
    if (parser.isSet(section) && !parser.isSet(route))
        refuse(QStringLiteral("--section は --route と一緒に使ってください"));
    if (parser.isSet(steps) && out.snapshot.isEmpty())
        refuse(QStringLiteral("--steps は --snapshot と一緒に使ってください"));
    for (const QCommandLineOption *only : {&fps, &quality, &h264Profile, &subtitles, &untilStop, &duration, &canvas})
        if (parser.isSet(*only) && out.record.isEmpty())
            refuse(QStringLiteral("--%1 は --record と一緒に使ってください").arg(only->names().front()));
    for (const QCommandLineOption *videoOnly : {&quality, &h264Profile, &subtitles})
        if (parser.isSet(*videoOnly) && !out.record.isEmpty() && out.recordsFolder())
            refuse(QStringLiteral("--%1 は動画ファイル（%2）の録画に使ってください。PNG のフォルダには効きません")
                       .arg(videoOnly->names().front(), recordEndings().join(QStringLiteral("、"))));
    if (const QSize board = BoardScene::logicalSize() * out.scale;
        out.canvas && out.scaleGiven && !QRect(QPoint(), *out.canvas).contains(QRect(QPoint(), board)))
        refuse(QStringLiteral("--scale %1 の表示器（%2×%3）は --canvas %4x%5 に入りません")
                   .arg(out.scale)
                   .arg(board.width())
                   .arg(board.height())
                   .arg(out.canvas->width())
                   .arg(out.canvas->height()));
    if (out.canvas && !out.record.isEmpty() && !out.recordsFolder() &&
        (out.canvas->width() % 2 || out.canvas->height() % 2))
        refuse(QStringLiteral("動画ファイル（H.264）の --canvas の幅と高さは偶数にしてください：%1x%2")
                   .arg(out.canvas->width())
                   .arg(out.canvas->height()));
    if (out.chromaGiven && out.background != BoardScene::Background::Chroma)
        refuse(QStringLiteral("--chroma は --background chroma と一緒に使ってください"));
    out.encoding.alpha = out.background == BoardScene::Background::Transparent && !out.recordsFolder();
    if (out.encoding.alpha && !out.record.isEmpty() &&
        !VideoWriter::alphaSuffixes().contains(QFileInfo(out.record).suffix().toLower()))
        refuse(
            QStringLiteral("この動画ファイルは透明にできません。--background transparent の録画は .mov、.webm か PNG "
                           "のフォルダ（--record DIR/）にしてください"));
    if (out.background == BoardScene::Background::Transparent && out.snapshotFormat() == "jpeg" &&
        !out.snapshot.isEmpty())
        refuse(QStringLiteral("JPEG は透明にできません。--background transparent のスナップショットは .png "
                              "にしてください"));
    return out;
}

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace mirtos

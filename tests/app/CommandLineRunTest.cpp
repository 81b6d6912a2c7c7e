// The real program given wrong arguments, with no display at all: every
// mistake is told on stderr, in Japanese after "mirtos: ", with exit code 2,
// before anything that would need a window (a program that opened one here
// would abort in Qt instead).

#include "../TestFiles.h"
#include "ProgramRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace mirtos {
namespace {

using test::ProgramRun;

TEST(CommandLineRun, EachMistakeIsToldExactlyWithExitCodeTwo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("board.png"));
    const QString mp4 = dir.filePath(QStringLiteral("trip.mp4"));
    const QString aFile = dir.filePath(QStringLiteral("a-file"));
    ASSERT_TRUE(test::writeFile(aFile, "x"));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString sample = QStringLiteral(MIRTOS_SAMPLE_DIR);
    const QString route1[] = {QStringLiteral("--route"), QStringLiteral("1")};
    const auto withRoute = [&](QStringList args) { return QStringList{route1[0], route1[1]} + args; };
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        // What the parser itself refuses.
        {{QStringLiteral("--bogus")},
         QStringLiteral("--bogus というオプションはありません（mirtos --help で一覧が出ます）")},
        {{QStringLiteral("-bogus")},
         QStringLiteral("-bogus というオプションはありません（mirtos --help で一覧が出ます）")},
        {{QStringLiteral("--route")}, QStringLiteral("--route の後に値を指定してください（--route <N>）")},
        {{QStringLiteral("--snapshot")},
         QStringLiteral("--snapshot の後に値を指定してください（--snapshot <FILE.png|FILE.jpg>）")},
        {{QStringLiteral("--drive=1")}, QStringLiteral("--drive は値をとりません（--drive=1）")},
        {{QStringLiteral("stray")}, QStringLiteral("余分な引数があります：stray")},
        // Values.
        {{QStringLiteral("--route"), QStringLiteral("123456")},
         QStringLiteral("--route には 5 桁までの数字を指定してください")},
        {{QStringLiteral("--route"), QString()}, QStringLiteral("--route には 5 桁までの数字を指定してください")},
        {withRoute({QStringLiteral("--section"), QStringLiteral("0")}),
         QStringLiteral("--section には 1 から 300 までの区間の番号を指定してください")},
        {withRoute({QStringLiteral("--section"), QStringLiteral("301")}),
         QStringLiteral("--section には 1 から 300 までの区間の番号を指定してください")},
        {{QStringLiteral("--tape-dir"), missing},
         QStringLiteral("--tape-dir のフォルダ %1 がありません").arg(QDir::toNativeSeparators(missing))},
        {{QStringLiteral("--fare-dir"), aFile},
         QStringLiteral("--fare-dir の %1 はフォルダではありません").arg(QDir::toNativeSeparators(aFile))},
        {{QStringLiteral("--tape-dir"), QString()}, QStringLiteral("--tape-dir にはフォルダを指定してください")},
        {{QStringLiteral("--fare-kind"), QStringLiteral("senior")},
         QStringLiteral("--fare-kind には adult、child、ic、childIc のどれかを指定してください")},
        {{QStringLiteral("--fare-cycle"), QStringLiteral("adult,,child")},
         QStringLiteral("--fare-cycle には adult、child、ic、childIc をコンマで区切って並べてください")},
        {{QStringLiteral("--fare-cycle"), QStringLiteral("child,adult,child")},
         QStringLiteral("--fare-cycle に child が二度あります")},
        {{QStringLiteral("--fare-cycle-seconds"), QStringLiteral("61")},
         QStringLiteral("--fare-cycle-seconds には 1 から 60 までの秒数を整数で指定してください")},
        {{QStringLiteral("--fare-kind"), QStringLiteral("child"), QStringLiteral("--fare-cycle"), QStringLiteral("ic")},
         QStringLiteral("--fare-kind と --fare-cycle は一緒に使えません")},
        {{QStringLiteral("--language"), QStringLiteral("fr")},
         QStringLiteral("--language には ja、en、zh-Hans、zh-Hant、ko のどれかを指定してください")},
        {{QStringLiteral("--languages"), QStringLiteral("ja,,en")},
         QStringLiteral("--languages には ja、en、zh-Hans、zh-Hant、ko をコンマで区切って並べてください")},
        {{QStringLiteral("--languages"), QStringLiteral("en,ko,EN")},
         QStringLiteral("--languages に en が二度あります")},
        {{QStringLiteral("--language-seconds"), QStringLiteral("0")},
         QStringLiteral("--language-seconds には 1 から 60 までの秒数を整数で指定してください")},
        {{QStringLiteral("--language"), QStringLiteral("en"), QStringLiteral("--languages"), QStringLiteral("ja,ko")},
         QStringLiteral("--language と --languages は一緒に使えません")},
        {withRoute({QStringLiteral("--snapshot"), dir.filePath(QStringLiteral("board.bmp"))}),
         QStringLiteral("--snapshot のファイル名は .png か .jpg（.jpeg）で終えてください：%1")
             .arg(dir.filePath(QStringLiteral("board.bmp")))},
        {withRoute({QStringLiteral("--record"), dir.filePath(QStringLiteral("trip.avi"))}),
         QStringLiteral(
             "--record のファイル名は .mp4、.mov、.mkv、.webm のどれかで終えてください（PNG と WAV のフォルダなら / "
             "で終えます）：%1")
             .arg(dir.filePath(QStringLiteral("trip.avi")))},
        {withRoute({QStringLiteral("--record"), dir.filePath(QStringLiteral("trip"))}),
         QStringLiteral(
             "--record のファイル名は .mp4、.mov、.mkv、.webm のどれかで終えてください（PNG と WAV のフォルダなら / "
             "で終えます）：%1")
             .arg(dir.filePath(QStringLiteral("trip")))},
        {withRoute({QStringLiteral("--record"), mp4, QStringLiteral("--quality"), QStringLiteral("0")}),
         QStringLiteral("--quality には 1 から 51 までの整数を指定してください（小さいほど高画質）")},
        {withRoute({QStringLiteral("--record"), mp4, QStringLiteral("--quality"), QStringLiteral("52")}),
         QStringLiteral("--quality には 1 から 51 までの整数を指定してください（小さいほど高画質）")},
        {withRoute({QStringLiteral("--record"), mp4, QStringLiteral("--quality"), QStringLiteral("best")}),
         QStringLiteral("--quality には 1 から 51 までの整数を指定してください（小さいほど高画質）")},
        {withRoute({QStringLiteral("--record"), mp4, QStringLiteral("--h264-profile"), QStringLiteral("main")}),
         QStringLiteral("--h264-profile には high か baseline を指定してください")},
        {{QStringLiteral("--scale"), QStringLiteral("9")},
         QStringLiteral("--scale には 1 から 8 までの整数を指定してください")},
        {{QStringLiteral("--remote"), QStringLiteral("http")},
         QStringLiteral("--remote には 0（空いているポート）か 1 から 65535 までのポート番号を指定してください")},
        // What goes only with another option.
        {{QStringLiteral("--snapshot"), png}, QStringLiteral("--snapshot には書き出す系統の --route が必要です")},
        {{QStringLiteral("--record"), mp4}, QStringLiteral("--record には録画する系統の --route が必要です")},
        {{QStringLiteral("--drive")}, QStringLiteral("--drive には運行する系統の --route が必要です")},
        {{QStringLiteral("--section"), QStringLiteral("2")},
         QStringLiteral("--section は --route と一緒に使ってください")},
        {withRoute({QStringLiteral("--steps"), QStringLiteral("3")}),
         QStringLiteral("--steps は --snapshot と一緒に使ってください")},
        {withRoute({QStringLiteral("--fps"), QStringLiteral("60")}),
         QStringLiteral("--fps は --record と一緒に使ってください")},
        {withRoute({QStringLiteral("--quality"), QStringLiteral("20")}),
         QStringLiteral("--quality は --record と一緒に使ってください")},
        {withRoute({QStringLiteral("--h264-profile"), QStringLiteral("high")}),
         QStringLiteral("--h264-profile は --record と一緒に使ってください")},
        {withRoute({QStringLiteral("--subtitles")}), QStringLiteral("--subtitles は --record と一緒に使ってください")},
        {withRoute(
             {QStringLiteral("--record"), dir.filePath(QStringLiteral("frames/")), QStringLiteral("--subtitles")}),
         QStringLiteral("--subtitles は動画ファイル（.mp4、.mov、.mkv、.webm）の録画に使ってください。PNG "
                        "のフォルダには効きません")},
        {withRoute({QStringLiteral("--record"), dir.filePath(QStringLiteral("frames/")), QStringLiteral("--quality"),
                    QStringLiteral("20")}),
         QStringLiteral("--quality は動画ファイル（.mp4、.mov、.mkv、.webm）の録画に使ってください。PNG "
                        "のフォルダには効きません")},
        {withRoute({QStringLiteral("--record"), dir.filePath(QStringLiteral("frames/")),
                    QStringLiteral("--h264-profile"), QStringLiteral("baseline")}),
         QStringLiteral("--h264-profile は動画ファイル（.mp4、.mov、.mkv、.webm）の録画に使ってください。PNG "
                        "のフォルダには効きません")},
        {withRoute({QStringLiteral("--record"), mp4, QStringLiteral("--canvas"), QStringLiteral("1920*1080")}),
         QStringLiteral("--canvas には 幅x高さ の形で大きさを指定してください（例: 1920x1080）")},
        {withRoute({QStringLiteral("--record"), mp4, QStringLiteral("--canvas"), QStringLiteral("8194x1080")}),
         QStringLiteral("--canvas の幅と高さは 16 から 8192 まで、合わせて 8192×4320 画素までにしてください")},
        {withRoute({QStringLiteral("--record"), mp4, QStringLiteral("--canvas"), QStringLiteral("8192x8192")}),
         QStringLiteral("--canvas の幅と高さは 16 から 8192 まで、合わせて 8192×4320 画素までにしてください")},
        {withRoute({QStringLiteral("--record"), mp4, QStringLiteral("--canvas"), QStringLiteral("1921x1080")}),
         QStringLiteral("動画ファイル（H.264）の --canvas の幅と高さは偶数にしてください：1921x1080")},
        {withRoute({QStringLiteral("--record"), mp4, QStringLiteral("--canvas"), QStringLiteral("1920x1080"),
                    QStringLiteral("--scale"), QStringLiteral("4")}),
         QStringLiteral("--scale 4 の表示器（2456×1216）は --canvas 1920x1080 に入りません")},
        {withRoute({QStringLiteral("--canvas"), QStringLiteral("1920x1080")}),
         QStringLiteral("--canvas は --record と一緒に使ってください")},
        {withRoute({QStringLiteral("--duration"), QStringLiteral("5")}),
         QStringLiteral("--duration は --record と一緒に使ってください")},
        {withRoute({QStringLiteral("--drive"), QStringLiteral("--until-stop"), QStringLiteral("2")}),
         QStringLiteral("--until-stop は --record と一緒に使ってください")},
        {{QStringLiteral("--chroma"), QStringLiteral("#FF0000")},
         QStringLiteral("--chroma は --background chroma と一緒に使ってください")},
        {withRoute({QStringLiteral("--snapshot"), png, QStringLiteral("--background"), QStringLiteral("face"),
                    QStringLiteral("--chroma"), QStringLiteral("#FF0000")}),
         QStringLiteral("--chroma は --background chroma と一緒に使ってください")},
        {withRoute({QStringLiteral("--snapshot"), png, QStringLiteral("--record"), mp4}),
         QStringLiteral("--record と --snapshot は一緒に使えません")},
        {withRoute({QStringLiteral("--record"), mp4, QStringLiteral("--background"), QStringLiteral("transparent")}),
         QStringLiteral("この動画ファイルは透明にできません。--background transparent の録画は .mov、.webm か PNG "
                        "のフォルダ（--record DIR/）にしてください")},
        {withRoute({QStringLiteral("--record"), dir.filePath(QStringLiteral("trip.MKV")),
                    QStringLiteral("--background"), QStringLiteral("transparent")}),
         QStringLiteral("この動画ファイルは透明にできません。--background transparent の録画は .mov、.webm か PNG "
                        "のフォルダ（--record DIR/）にしてください")},
        {withRoute({QStringLiteral("--snapshot"), dir.filePath(QStringLiteral("board.jpg")),
                    QStringLiteral("--background"), QStringLiteral("transparent")}),
         QStringLiteral("JPEG は透明にできません。--background transparent のスナップショットは .png にしてください")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProgramRun run = test::runHeadless(QStringList{QStringLiteral("--fare-dir"), sample} + c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(QString::fromUtf8(run.err), QStringLiteral("mirtos: ") + c.message + u'\n');
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a-file")})
        << "nothing written";
}

// The help needs no display either, and is in Japanese with the exit codes.
// Qt's own notes are lines of the program too: after "mirtos: ", in
// Japanese, Qt's words in brackets (here: no runtime folder, as under root
// or a service).
TEST(CommandLineRun, QtsOwnNotesAreToldAsTheProgramsLines)
{
    const ProgramRun run = test::runHeadless({QStringLiteral("--reading"), QStringLiteral("テスト")}, 30000,
                                             {QStringLiteral("XDG_RUNTIME_DIR")});
    EXPECT_EQ(run.code, 0);
    const QStringList lines = QString::fromUtf8(run.err).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << "Qt says the runtime folder is missing";
    for (const QString &line : lines) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("mirtos: Qt からの警告（"))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(u'）')) << line.toStdString();
    }
}

TEST(CommandLineRun, TheHelpNeedsNoDisplay)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIRTOS_EXE), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(help.startsWith(QStringLiteral("使い方: mirtos "))) << help.toStdString();
    for (const QString &part : {QStringLiteral("\nオプション:\n"), QStringLiteral("\n引数:\n"),
                                QStringLiteral("\n終了コード:\n"), QStringLiteral("  2  オプションの誤り")})
        EXPECT_TRUE(help.contains(part)) << part.toStdString();
    for (const char *english : {"Usage:", "Options:", "Arguments:"})
        EXPECT_FALSE(help.contains(QString::fromLatin1(english))) << english;
    EXPECT_FALSE(help.contains(QStringLiteral("platform"))) << "Qt's own options are not ours to show";
}

// Qt's own options for every GUI program still reach Qt.
TEST(CommandLineRun, QtsOwnOptionsAreLeftToQt)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("board.png"));
    const ProgramRun run =
        test::runHeadless({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--fare-dir"),
                           QStringLiteral(MIRTOS_SAMPLE_DIR), QStringLiteral("--route"), QStringLiteral("1"),
                           QStringLiteral("--snapshot"), png});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(png));
}

// A --remote port that another program holds is told on stderr, with where
// to choose another, and the program goes on without the remote control.
TEST(CommandLineRun, ABusyRemotePortIsToldOnStderr)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    QTemporaryDir settings;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIRTOS_EXE), {QStringLiteral("--settings-dir"), settings.path(), QStringLiteral("--remote"),
                                         QString::number(other.serverPort())});
    ASSERT_TRUE(p.waitForStarted(30000));
    const QByteArray want = QStringLiteral("mirtos: リモート操作のポート %1 はほかのプログラムが使っています。"
                                           "--remote でほかのポートを指定してください（0 なら空いているポート）。\n")
                                .arg(other.serverPort())
                                .toUtf8();
    QByteArray err;
    QElapsedTimer waited;
    waited.start();
    while (!err.contains(want) && waited.elapsed() < 30000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    EXPECT_EQ(p.state(), QProcess::Running) << "the program goes on";
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    err += p.readAllStandardError();
    EXPECT_TRUE(err.contains(want)) << err.toStdString();
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray()) << "no address to open";
}

} // namespace
} // namespace mirtos

// `mirtos --reading` run as the real program: the readings on stdout.

#include "../TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

struct ReadingRun {
    int code = -1;
    QString out, err;
};

ReadingRun runReading(const QStringList &arguments, const QByteArray &input = {}, const QString &mecabrc = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!mecabrc.isEmpty())
        env.insert(QStringLiteral("MECABRC"), mecabrc);
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the program needs no display of its own
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIRTOS_EXE), QStringList{QStringLiteral("--reading")} + arguments);
    if (!p.waitForStarted(30000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void writeReadings(const QString &folder, const char *utf8)
{
    ASSERT_TRUE(test::writeFile(folder + QStringLiteral("/readings.txt"), utf8));
}

TEST(ReadingCommand, PrintsEachArgumentsReadingThroughTheDictionaries)
{
    QTemporaryDir settings, tape;
    writeReadings(settings.path(), "本町,モトマチ\n新田,シンデン\n");
    writeReadings(tape.path(), "本町,ホンチョウ\n");
    const QStringList texts{QStringLiteral("次は、本町です。"), QStringLiteral("橋本町"), QStringLiteral("新田")};

    const ReadingRun own = runReading(QStringList{QStringLiteral("--settings-dir"), settings.path()} + texts);
    EXPECT_EQ(own.code, 0) << own.err.toStdString();
    EXPECT_EQ(own.out, QStringLiteral("ツギワ、モトマチデス。\nハシモトチョー\nシンデン\n"));

    // The announcement folder's entries win, as at a route set.
    for (const QStringList &route :
         {QStringList{QStringLiteral("--tape-dir"), tape.path()},
          QStringList{QStringLiteral("--tape-dir"), tape.path(), QStringLiteral("--route"), QStringLiteral("1")}}) {
        const ReadingRun withRoute =
            runReading(QStringList{QStringLiteral("--settings-dir"), settings.path()} + route + texts);
        EXPECT_EQ(withRoute.code, 0) << withRoute.err.toStdString();
        EXPECT_EQ(withRoute.out, QStringLiteral("ツギワ、ホンチョウデス。\nハシモトチョー\nシンデン\n"));
    }
}

TEST(ReadingCommand, ReadsStdinLinesWhenGivenNoText)
{
    QTemporaryDir settings;
    writeReadings(settings.path(), "本町,ホンチョウ\n");
    const ReadingRun run = runReading({QStringLiteral("--settings-dir"), settings.path()}, "本町\r\n\n市役所前\n次は");
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("ホンチョウ\n\nシヤクショマエ\nツギワ\n"));
}

// Another dictionary named by mecabrc (as installing UniDic or NAIST-jdic
// makes the system's do) leaves the readings as they are.
TEST(ReadingCommand, ReadsTheSameWhateverMecabrcNames)
{
    QTemporaryDir settings, other;
    ASSERT_TRUE(test::writeFile(other.filePath(QStringLiteral("dicrc")), "; not the IPA dictionary\n"));
    ASSERT_TRUE(test::writeFile(other.filePath(QStringLiteral("sys.dic")), "not a dictionary"));
    const QString rc = other.filePath(QStringLiteral("mecabrc"));
    ASSERT_TRUE(test::writeFile(rc, ("dicdir = " + other.path().toUtf8() + "\n").constData()));
    const ReadingRun run = runReading({QStringLiteral("--settings-dir"), settings.path(), QStringLiteral("室蘭駅前"),
                                       QStringLiteral("次は、市役所前です。")},
                                      {}, rc);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("ムロランエキマエ\nツギワ、シヤクショマエデス。\n"));
    EXPECT_FALSE(run.err.contains(QStringLiteral("辞書"))) << run.err.toStdString();
}

// What the reading leaves out is told, after the readings of the rest (the
// lines still match the texts one to one), and the exit is 1; what is read
// in its word, as 々 in 人々, is not told.
TEST(ReadingCommand, TellsWhatItCannotRead)
{
    QTemporaryDir settings;
    const ReadingRun run = runReading({QStringLiteral("--settings-dir"), settings.path(), QStringLiteral("😀 〒"),
                                       QStringLiteral("本町★"), QStringLiteral("人々")});
    EXPECT_EQ(run.code, 1) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n');
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_EQ(lines[0], QString()) << "nothing of it is read";
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_FALSE(lines[1].contains(u'★'));
    EXPECT_EQ(lines[2], QStringLiteral("ヒトビト"));
    EXPECT_TRUE(run.err.contains(QStringLiteral("mirtos: 「😀 〒」の 😀、〒 は読めません（読みから抜けます）\n")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("mirtos: 「本町★」の ★ は読めません（読みから抜けます）\n")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("人々"))) << run.err.toStdString();

    // From stdin, with the line's number.
    const ReadingRun piped = runReading({QStringLiteral("--settings-dir"), settings.path()}, "本町\n\n〒\n");
    EXPECT_EQ(piped.code, 1);
    EXPECT_EQ(piped.out.count(u'\n'), 3);
    EXPECT_TRUE(piped.err.contains(QStringLiteral("mirtos: 3 行目の「〒」の 〒 は読めません（読みから抜けます）\n")))
        << piped.err.toStdString();
}

} // namespace
} // namespace mirtos

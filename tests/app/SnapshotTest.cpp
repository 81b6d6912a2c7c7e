#include "app/CommandLine.h"
#include "app/Simulator.h"
#include "board/BoardSnapshot.h"

#include "../TestFiles.h"
#include "../TestSupport.h"
#include "ProgramRun.h"
#include "base/Clock.h"
#include "board/BoardGeometry.h"
#include "settings/ColourSets.h"
#include "sound/SoundPlayer.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace mirtos {
namespace {

using test::ProgramRun;

ProgramRun runMirtos(const QStringList &args)
{
    return test::runHeadless(args);
}

// The stop name's dots as a first start (no settings file) draws them.
QRgb firstStartDot()
{
    return toQColor(firstStartColourSet().colours.stripDot).rgb();
}

int litPixels(const QImage &image, const QRect &r, auto pred)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += pred(image.pixel(x, y));
    return n;
}

TEST(Snapshot, WritesTheBoardOfTheSampleRouteWithoutADisplay)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("board.png"));
    const ProgramRun run =
        runMirtos({QStringLiteral("--snapshot"), png, QStringLiteral("--fare-dir"), QStringLiteral(MIRTOS_SAMPLE_DIR),
                   QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--steps"), QStringLiteral("3")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QImage shot(png);
    ASSERT_EQ(shot.size(), QSize(614, 304));
    // Row 4: tickets 1 to 3 pay 170 yen; cells 1 to 3 are lit, amber over the dark face.
    const auto amber = [](QRgb p) { return qRed(p) - qBlue(p) > 50 && qRed(p) > 150; };
    EXPECT_GT(litPixels(shot, board::cellRect(1), amber), 20);
    EXPECT_GT(litPixels(shot, board::cellRect(3), amber), 20);
    EXPECT_EQ(litPixels(shot, board::cellRect(40), amber), 0);
    // The stop name's dots on the strip.
    const QRgb dot = firstStartDot();
    EXPECT_GT(litPixels(shot, board::kStripRect, [&](QRgb p) { return p == dot; }), 200);
}

TEST(Snapshot, TheSampleRoutesFirstStopLightsNoCell)
{
    // No ticket is issued before the first stop, so no cell has a fare.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("first.png"));
    const ProgramRun run =
        runMirtos({QStringLiteral("--snapshot"), png, QStringLiteral("--fare-dir"), QStringLiteral(MIRTOS_SAMPLE_DIR),
                   QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--steps"), QStringLiteral("0")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QImage shot(png);
    ASSERT_EQ(shot.size(), QSize(614, 304));
    const auto amber = [](QRgb p) { return qRed(p) - qBlue(p) > 50 && qRed(p) > 150; };
    for (int n = 1; n <= 40; ++n)
        EXPECT_EQ(litPixels(shot, board::cellRect(n), amber), 0) << "cell " << n;
    EXPECT_GT(litPixels(shot, board::kStripRect, [](QRgb p) { return p == firstStartDot(); }), 200)
        << "the first stop's name is shown";
}

// The program's picture is the board as it stands once the lamp test and the
// steps are over, whatever clock it waited on: here the same start as the
// program's, with time moved by hand.
TEST(Snapshot, ThePictureIsTheBoardAfterTheStepsOnAClockMovedByHand)
{
    for (const int steps : {0, 3}) {
        SCOPED_TRACE(steps);
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("board.png"));
        const ProgramRun run = runMirtos({QStringLiteral("--snapshot"), png, QStringLiteral("--fare-dir"),
                                          QStringLiteral(MIRTOS_SAMPLE_DIR), QStringLiteral("--route"),
                                          QStringLiteral("1"), QStringLiteral("--steps"), QString::number(steps)});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();

        ManualClock time;
        ScopedClock useTime(time);
        test::RecordingMessages messages;
        SilentSoundBackend silence; // as the program's snapshot
        SoundPlayer player(silence);
        Simulator sim(player);
        sim.store().setSettingsFolders(dir.path(), dir.path());
        sim.start(false);
        sim.options().FareDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
        sim.keypad().RouteField = QStringLiteral("1");
        sim.keypad().SectionField = QStringLiteral("1");
        sim.postSetRoute(1);
        for (int k = 0; k < steps; ++k)
            sim.commands().post([&sim](CommandQueue::Done done) { sim.display().StepData(1, done); });
        time.advance(std::chrono::seconds(2));
        ASSERT_TRUE(sim.commands().busy()) << "the lamp test lasts three seconds";
        time.advance(std::chrono::seconds(10));
        ASSERT_FALSE(sim.commands().busy());
        EXPECT_TRUE(messages.shown.empty());

        const QImage want = boardSnapshot(sim.board().scene(), 1, BoardScene::Background::Face, CommandLine().chroma);
        const QImage shot = QImage(png).convertToFormat(want.format());
        ASSERT_EQ(shot.size(), want.size());
        EXPECT_TRUE(shot == want) << "the program's picture differs from the board after " << steps << " steps";
    }
}

// A folder cannot be replaced by the picture, nor a picture put in a folder
// that is not there: the reason in Japanese, the system's words after it.
TEST(Snapshot, APictureThatCannotBeWrittenExitsNonZero)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("board.png"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString missing = dir.filePath(QStringLiteral("missing/board.jpg"));
    const struct {
        QString target;
        QString reason;
    } cases[] = {
        {folder, QStringLiteral("その名前にあるのはファイルではありません（not a regular file）")},
        // Then the system's words, in the language of the locale.
        {missing, QStringLiteral("フォルダがありません（")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const ProgramRun run =
            runMirtos({QStringLiteral("--snapshot"), c.target, QStringLiteral("--fare-dir"),
                       QStringLiteral(MIRTOS_SAMPLE_DIR), QStringLiteral("--route"), QStringLiteral("1")});
        EXPECT_EQ(run.code, 3);
        const QString line = QStringLiteral("mirtos: %1 に書き込めません：%2").arg(c.target, c.reason);
        EXPECT_TRUE(run.err.contains(line.toUtf8())) << run.err.toStdString();
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

// The name's ending chooses the format: JPEG for .jpg and .jpeg (in any
// case), PNG for .png, the same board in each.
TEST(Snapshot, TheNameChoosesPngOrJpeg)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        QByteArray magic;
    } cases[] = {
        {"board.png", QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {"board.jpg", QByteArray("\xff\xd8\xff", 3)},
        {"board.JPEG", QByteArray("\xff\xd8\xff", 3)},
    };
    QImage png;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        const ProgramRun run = runMirtos({QStringLiteral("--snapshot"), path, QStringLiteral("--fare-dir"),
                                          QStringLiteral(MIRTOS_SAMPLE_DIR), QStringLiteral("--route"),
                                          QStringLiteral("1"), QStringLiteral("--steps"), QStringLiteral("3")});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QByteArray bytes = test::readFile(path);
        EXPECT_TRUE(bytes.startsWith(c.magic)) << bytes.left(8).toHex().toStdString();
        const QImage shot = QImage::fromData(bytes);
        ASSERT_EQ(shot.size(), QSize(614, 304));
        if (png.isNull()) {
            png = shot;
            continue;
        }
        // JPEG's compression blurs the dots a little, not the cells' colours.
        const QRect cell = board::cellRect(1);
        const QRgb a = png.pixel(cell.center()), b = shot.pixel(cell.center());
        EXPECT_LT(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 60);
    }
}

TEST(Snapshot, LateNightDoublesTheFares)
{
    QTemporaryDir dir;
    const QString day = dir.filePath(QStringLiteral("day.png")), night = dir.filePath(QStringLiteral("night.png"));
    const QStringList common{QStringLiteral("--fare-dir"), QStringLiteral(MIRTOS_SAMPLE_DIR), QStringLiteral("--route"),
                             QStringLiteral("1"),          QStringLiteral("--steps"),         QStringLiteral("3")};
    ASSERT_EQ(runMirtos(QStringList{QStringLiteral("--snapshot"), day} + common).code, 0);
    ASSERT_EQ(runMirtos(QStringList{QStringLiteral("--snapshot"), night, QStringLiteral("--late-night")} + common).code,
              0);
    // 170 and 340 light different segments in cell 1.
    EXPECT_NE(QImage(day).copy(board::cellRect(1)), QImage(night).copy(board::cellRect(1)));
}

// A route with a child companion: --fare-kind child shows the child fares
// with the lamp 「小児」; its fare cell is drawn as a route of those fares
// alone draws it, and elsewhere the board is that route's but for the lamp.
// A kind the route lacks is refused.
TEST(Snapshot, AKindOfFareShowsItsFaresAndLamp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto rows = [](std::int16_t fare) {
        std::vector<FareRow> out(3);
        for (std::size_t r = 0; r < out.size(); ++r) {
            out[r].StopName = QStringLiteral("停留所%1").arg(r + 1);
            out[r].TicketNo = std::int16_t(r + 1);
            out[r].col(1) = fare;
        }
        return out;
    };
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("4.hy3")), serializeFareFile(rows(220)).value()));
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("4.child.hy3")), serializeFareFile(rows(110)).value()));
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("5.hy3")), serializeFareFile(rows(110)).value()));
    const QString child = dir.filePath(QStringLiteral("child.png")), plain = dir.filePath(QStringLiteral("plain.png"));
    const QStringList common{QStringLiteral("--fare-dir"), dir.path(), QStringLiteral("--settings-dir"),
                             dir.filePath(QStringLiteral("settings"))};
    ProgramRun run =
        runMirtos(QStringList{QStringLiteral("--snapshot"), child, QStringLiteral("--route"), QStringLiteral("4"),
                              QStringLiteral("--fare-kind"), QStringLiteral("child")} +
                  common);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    run = runMirtos(QStringList{QStringLiteral("--snapshot"), plain, QStringLiteral("--route"), QStringLiteral("5")} +
                    common);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QImage shown(child), alone(plain);
    ASSERT_EQ(shown.size(), alone.size());
    EXPECT_EQ(shown.copy(board::cellRect(1)), alone.copy(board::cellRect(1))) << "110 in cell 1";
    const QRect lamp = board::fareKindRect(0);
    const QRgb face = shown.pixel(board::cellRect(1).topLeft() + QPoint(1, 1));
    EXPECT_EQ(shown.pixel(lamp.topLeft() + QPoint(10, 1)), face) << "the lamp's face in the cells' colour";
    EXPECT_NE(shown.copy(lamp), alone.copy(lamp));
    EXPECT_EQ(shown.copy(board::fareKindRect(1)), alone.copy(board::fareKindRect(1))) << "no 現金 / IC lamp";
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!lamp.contains(x, y) && !board::kStripRect.contains(x, y) && shown.pixel(x, y) != alone.pixel(x, y))
                FAIL() << "differs outside the lamp at " << x << "," << y;

    run = runMirtos(QStringList{QStringLiteral("--snapshot"), dir.filePath(QStringLiteral("ic.png")),
                                QStringLiteral("--route"), QStringLiteral("4"), QStringLiteral("--fare-kind"),
                                QStringLiteral("ic")} +
                    common);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("系統 4 には大人・ICの運賃データがありません")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ic.png"))));
}

// --language en with names.csv beside the route: the strip shows the
// English name and nothing else differs; a language the stop has no name
// in shows the Japanese one, as the plain snapshot does.
TEST(Snapshot, ALanguageShowsTheStopsNameInIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<FareRow> rows(3);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r].StopName = QStringLiteral("停留所%1").arg(r + 1);
        rows[r].TicketNo = std::int16_t(r + 1);
        rows[r].col(1) = 220;
    }
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("4.hy3")), serializeFareFile(rows).value()));
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("names.csv")), "ja,en\n停留所1,Stop One\n"));
    const QStringList common{QStringLiteral("--fare-dir"),     dir.path(),
                             QStringLiteral("--settings-dir"), dir.filePath(QStringLiteral("settings")),
                             QStringLiteral("--route"),        QStringLiteral("4")};
    const auto snapshot = [&](const QString &name, const QStringList &more) {
        const QString png = dir.filePath(name);
        const ProgramRun run = runMirtos(QStringList{QStringLiteral("--snapshot"), png} + common + more);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        return QImage(png);
    };
    const QImage plain = snapshot(QStringLiteral("plain.png"), {});
    const QImage english = snapshot(QStringLiteral("en.png"), {QStringLiteral("--language"), QStringLiteral("en")});
    const QImage korean = snapshot(QStringLiteral("ko.png"), {QStringLiteral("--language"), QStringLiteral("ko")});
    ASSERT_FALSE(plain.isNull());
    ASSERT_EQ(english.size(), plain.size());
    EXPECT_NE(english.copy(board::kStripRect), plain.copy(board::kStripRect)) << "Stop One, not 停留所1";
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (!board::kStripRect.contains(x, y) && english.pixel(x, y) != plain.pixel(x, y))
                FAIL() << "differs outside the strip at " << x << "," << y;
    EXPECT_EQ(korean, plain) << "no Korean name: Japanese";
}

TEST(Snapshot, ARefusedRouteExitsNonZeroWithItsMessage)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("none.png"));
    const ProgramRun run =
        runMirtos({QStringLiteral("--snapshot"), png, QStringLiteral("--fare-dir"), QStringLiteral(MIRTOS_SAMPLE_DIR),
                   QStringLiteral("--route"), QStringLiteral("7")});
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(run.err.contains("指定した系統のデータがありません...")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(png));
}

// Larger snapshots and the outside of the outline: the face inside is the
// same as the face snapshot's at that size, the outside is the chosen one.
TEST(Snapshot, ScalesAndBackgrounds)
{
    QTemporaryDir dir;
    const auto shoot = [&dir](const QString &name, const QStringList &extra) {
        const QString png = dir.filePath(name + QStringLiteral(".png"));
        const ProgramRun run =
            runMirtos(QStringList{QStringLiteral("--snapshot"), png, QStringLiteral("--fare-dir"),
                                  QStringLiteral(MIRTOS_SAMPLE_DIR), QStringLiteral("--route"), QStringLiteral("1"),
                                  QStringLiteral("--steps"), QStringLiteral("3")} +
                      extra);
        EXPECT_EQ(run.code, 0) << name.toStdString() << ": " << run.err.toStdString();
        return QImage(png);
    };
    const QImage face1 = shoot(QStringLiteral("face1"), {});
    const QImage face4 = shoot(QStringLiteral("face4"), {QStringLiteral("--scale"), QStringLiteral("4")});
    ASSERT_EQ(face1.size(), QSize(614, 304));
    ASSERT_EQ(face4.size(), QSize(2456, 1216));
    EXPECT_EQ(shoot(QStringLiteral("explicit"), {QStringLiteral("--background"), QStringLiteral("face"),
                                                 QStringLiteral("--scale"), QStringLiteral("1")}),
              face1);
    // The face reaches the corners, as the window's own picture does.
    EXPECT_NE(face1.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_NE(face1.pixel(613, 303), qRgb(0, 0, 0));

    const struct {
        const char *name;
        QStringList args;
        int scale;
        QRgb outside;
    } cases[] = {
        {"chroma", {QStringLiteral("--background"), QStringLiteral("chroma")}, 1, qRgba(0, 255, 0, 255)},
        {"chroma4",
         {QStringLiteral("--background"), QStringLiteral("chroma"), QStringLiteral("--chroma"),
          QStringLiteral("#FF00aa"), QStringLiteral("--scale"), QStringLiteral("4")},
         4,
         qRgba(255, 0, 170, 255)},
        {"transparent4",
         {QStringLiteral("--scale"), QStringLiteral("4"), QStringLiteral("--background"),
          QStringLiteral("transparent")},
         4,
         qRgba(0, 0, 0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage shot = shoot(QString::fromLatin1(c.name), c.args);
        const QImage &face = c.scale == 4 ? face4 : face1;
        ASSERT_EQ(shot.size(), face.size());
        const QRegion inside = BoardScene::outlineRegion(shot.size(), c.scale);
        int outside = 0, wrongOutside = 0, wrongInside = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                if (inside.contains(QPoint(x, y))) {
                    wrongInside += p != face.pixel(x, y) || qAlpha(p) != 255;
                } else {
                    ++outside;
                    wrongOutside += qAlpha(c.outside) ? p != c.outside : qAlpha(p) != 0;
                }
            }
        EXPECT_GT(outside, 20 * c.scale * c.scale);
        EXPECT_EQ(wrongOutside, 0);
        EXPECT_EQ(wrongInside, 0);
    }
}

TEST(CommandLineTest, BadSnapshotSizesAndBackgroundsAreRefused)
{
    const QByteArray scale = "mirtos: --scale には 1 から 8 までの整数を指定してください";
    const QByteArray background = "mirtos: --background には face、chroma、transparent のどれかを指定してください";
    const QByteArray chroma = "mirtos: --chroma には #RRGGBB の形で色を指定してください";
    const struct {
        QStringList args;
        QByteArray message;
    } cases[] = {
        {{QStringLiteral("--scale"), QStringLiteral("0")}, scale},
        {{QStringLiteral("--scale"), QStringLiteral("9")}, scale},
        {{QStringLiteral("--scale"), QStringLiteral("2.5")}, scale},
        {{QStringLiteral("--scale"), QStringLiteral("x")}, scale},
        {{QStringLiteral("--background"), QStringLiteral("green")}, background},
        {{QStringLiteral("--background"), QStringLiteral("")}, background},
        {{QStringLiteral("--chroma"), QStringLiteral("green")}, chroma},
        {{QStringLiteral("--chroma"), QStringLiteral("#12345")}, chroma},
    };
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("none.png"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProgramRun run =
            runMirtos(QStringList{QStringLiteral("--snapshot"), png, QStringLiteral("--fare-dir"),
                                  QStringLiteral(MIRTOS_SAMPLE_DIR), QStringLiteral("--route"), QStringLiteral("1")} +
                      c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(png));
    }
    // The edges of the range are taken.
    for (const char *good : {"1", "8"})
        EXPECT_EQ(
            parseCommandLine({QStringLiteral("mirtos"), QStringLiteral("--scale"), QString::fromLatin1(good)}).error,
            QString())
            << good;
    const CommandLine plain = parseCommandLine({QStringLiteral("mirtos")});
    EXPECT_EQ(plain.scale, 1);
    EXPECT_EQ(plain.background, BoardScene::Background::Face);
}

// The window takes the size and outside the command line gives; what it
// does not give stays as saved.
TEST(CommandLineTest, GivenViewValuesOverrideTheSavedOnesForTheWindow)
{
    BoardView saved;
    saved.zoom = 2.5;
    saved.background = BoardScene::Background::Transparent;
    saved.chroma = QColor(1, 2, 3);
    saved.screen = QStringLiteral("HDMI-1");
    const auto over = [&saved](QStringList args) {
        return parseCommandLine(QStringList{QStringLiteral("mirtos")} + args).viewOver(saved);
    };
    EXPECT_EQ(over({}), saved);
    BoardView want = saved;
    want.zoom = 3;
    EXPECT_EQ(over({QStringLiteral("--scale"), QStringLiteral("3")}), want);
    want = saved;
    want.chroma = QColor(0xFF, 0x00, 0xFF);
    want.background = BoardScene::Background::Chroma;
    EXPECT_EQ(over({QStringLiteral("--chroma"), QStringLiteral("#FF00FF"), QStringLiteral("--background"),
                    QStringLiteral("chroma")}),
              want);
    want = saved;
    want.background = BoardScene::Background::Face;
    want.zoom = 1;
    EXPECT_EQ(
        over({QStringLiteral("--background"), QStringLiteral("face"), QStringLiteral("--scale"), QStringLiteral("1")}),
        want)
        << "the saved colour stays";
}

TEST(CommandLineTest, OptionsAndMistakes)
{
    const CommandLine ok =
        parseCommandLine({QStringLiteral("mirtos"), QStringLiteral("--route"), QStringLiteral("00123"),
                          QStringLiteral("--section"), QStringLiteral("5"), QStringLiteral("--late-night")});
    EXPECT_TRUE(ok.error.isEmpty());
    EXPECT_EQ(ok.route, QStringLiteral("00123"));
    EXPECT_EQ(ok.section, QStringLiteral("5"));
    EXPECT_TRUE(ok.lateNight);
    EXPECT_TRUE(ok.routeSetAtStart());
    EXPECT_FALSE(parseCommandLine({QStringLiteral("mirtos")}).routeSetAtStart()) << "the program needs no options";
    EXPECT_EQ(parseCommandLine({QStringLiteral("mirtos"), QStringLiteral("--route"), QStringLiteral("1")}).section,
              QStringLiteral("1"));
    const struct {
        QStringList args;
        QString error; // empty: any text (the parser's own)
    } bad[] = {
        {{QStringLiteral("--route"), QStringLiteral("123456")},
         QStringLiteral("--route には 5 桁までの数字を指定してください")},
        {{QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--section"), QStringLiteral("1a")},
         QStringLiteral("--section には 1 から 300 までの区間の番号を指定してください")},
        {{QStringLiteral("--steps"), QStringLiteral("-1")},
         QStringLiteral("--steps には 0 以上の整数を指定してください")},
        {{QStringLiteral("stray")}, QStringLiteral("余分な引数があります：stray")},
        {{QStringLiteral("--nonsense")},
         QStringLiteral("--nonsense というオプションはありません（mirtos --help で一覧が出ます）")},
    };
    for (const auto &c : bad) {
        const QString error = parseCommandLine(QStringList{QStringLiteral("mirtos")} + c.args).error;
        if (c.error.isEmpty())
            EXPECT_FALSE(error.isEmpty()) << c.args.join(u' ').toStdString();
        else
            EXPECT_EQ(error, c.error) << c.args.join(u' ').toStdString();
    }
    const ProgramRun help = runMirtos({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
}

TEST(CommandLineTest, TheKindsOfFare)
{
    const auto parsed = [](QStringList args) { return parseCommandLine(QStringList{QStringLiteral("mirtos")} + args); };
    const CommandLine fixed = parsed({QStringLiteral("--fare-kind"), QStringLiteral("childIc")});
    EXPECT_TRUE(fixed.error.isEmpty());
    EXPECT_EQ(fixed.fareKind, FareKind::ChildIc);
    const CommandLine cycle = parsed({QStringLiteral("--fare-cycle"), QStringLiteral("ic,adult"),
                                      QStringLiteral("--fare-cycle-seconds"), QStringLiteral("3")});
    EXPECT_TRUE(cycle.error.isEmpty());
    EXPECT_EQ(cycle.fareKind, std::nullopt);
    EXPECT_EQ(cycle.fareCycle, (std::vector<FareKind>{FareKind::Ic, FareKind::Adult}));
    EXPECT_EQ(cycle.fareCycleSeconds, 3);
    EXPECT_EQ(parsed({}).fareCycleSeconds, std::nullopt) << "the options' seconds";
}

TEST(CommandLineTest, TheStopNamesLanguages)
{
    const auto parsed = [](QStringList args) { return parseCommandLine(QStringList{QStringLiteral("mirtos")} + args); };
    const CommandLine fixed = parsed({QStringLiteral("--language"), QStringLiteral("zh-hant")});
    EXPECT_TRUE(fixed.error.isEmpty());
    EXPECT_EQ(fixed.language, Language::ZhHant) << "codes without regard to case";
    const CommandLine turns = parsed({QStringLiteral("--languages"), QStringLiteral("en, ko"),
                                      QStringLiteral("--language-seconds"), QStringLiteral("4")});
    EXPECT_TRUE(turns.error.isEmpty());
    EXPECT_EQ(turns.language, std::nullopt);
    EXPECT_EQ(turns.languages, (std::vector<Language>{Language::En, Language::Ko}));
    EXPECT_EQ(turns.languageSeconds, 4);
    EXPECT_EQ(parsed({}).languageSeconds, std::nullopt) << "the options' seconds";
}

TEST(CommandLineTest, TheDriveItsIntervalAndSpeed)
{
    const auto parse = [](QStringList args) { return parseCommandLine(QStringList{QStringLiteral("mirtos")} + args); };
    const CommandLine plain = parse({});
    EXPECT_FALSE(plain.drive);
    EXPECT_EQ(plain.interval, 30);
    EXPECT_EQ(plain.speed, 1);
    const CommandLine given =
        parse({QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--drive"), QStringLiteral("--interval"),
               QStringLiteral("10"), QStringLiteral("--speed"), QStringLiteral("60")});
    EXPECT_EQ(given.error, QString());
    EXPECT_TRUE(given.drive);
    EXPECT_EQ(given.interval, 10);
    EXPECT_EQ(given.speed, 60);
    struct Case {
        QStringList args;
        const char16_t *error; // nullptr: taken
    } cases[] = {
        {{QStringLiteral("--interval"), QStringLiteral("1")}, nullptr},
        {{QStringLiteral("--interval"), QStringLiteral("3600")}, nullptr},
        {{QStringLiteral("--interval"), QStringLiteral("0")},
         u"--interval には 1 から 3600 までの秒数を整数で指定してください"},
        {{QStringLiteral("--interval"), QStringLiteral("3601")},
         u"--interval には 1 から 3600 までの秒数を整数で指定してください"},
        {{QStringLiteral("--interval"), QStringLiteral("2.5")},
         u"--interval には 1 から 3600 までの秒数を整数で指定してください"},
        {{QStringLiteral("--speed"), QStringLiteral("5")}, nullptr},
        {{QStringLiteral("--speed"), QStringLiteral("30")}, nullptr},
        {{QStringLiteral("--speed"), QStringLiteral("3")},
         u"--speed には 1、2、5、10、30、60 のどれかを指定してください"},
        {{QStringLiteral("--speed"), QStringLiteral("0")},
         u"--speed には 1、2、5、10、30、60 のどれかを指定してください"},
        {{QStringLiteral("--speed"), QStringLiteral("x10")},
         u"--speed には 1、2、5、10、30、60 のどれかを指定してください"},
        {{QStringLiteral("--drive")}, u"--drive には運行する系統の --route が必要です"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse(c.args).error, c.error ? QString::fromUtf16(c.error) : QString())
            << c.args.join(u' ').toStdString();
    const QString help = plain.helpText;
    for (const char *option : {"--drive", "--interval <SEC>", "--speed <X>"})
        EXPECT_TRUE(help.contains(QString::fromLatin1(option))) << option;
}

// --remote turns the remote control on at its port for this run; the
// other saved options stay.
TEST(CommandLineTest, RemoteGivesThePortForThisRun)
{
    const auto parse = [](QStringList args) { return parseCommandLine(QStringList{QStringLiteral("mirtos")} + args); };
    const RemoteOptions saved{false, 9000, true};
    const CommandLine plain = parse({});
    EXPECT_EQ(plain.remotePort, std::nullopt);
    EXPECT_EQ(plain.remoteOver(saved), saved);
    const QString refused =
        QStringLiteral("--remote には 0（空いているポート）か 1 から 65535 までのポート番号を指定してください");
    struct Case {
        const char *value;
        std::optional<int> port; // none: refused
    } cases[] = {
        {"0", 0},    {"1", 1},    {"8080", 8080}, {"65535", 65535}, {"080", 80}, {"65536", {}}, {"-1", {}},
        {"+80", {}}, {" 80", {}}, {"80x", {}},    {"123456", {}},   {"", {}},    {"http", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const CommandLine line = parse({QStringLiteral("--remote"), QString::fromLatin1(c.value)});
        EXPECT_EQ(line.remotePort, c.port);
        EXPECT_EQ(line.error, c.port ? QString() : refused);
        if (c.port) {
            EXPECT_EQ(line.remoteOver(saved), (RemoteOptions{true, *c.port, true}));
        }
    }
    EXPECT_FALSE(parse({QStringLiteral("--remote")}).error.isEmpty()) << "the port is required";
    EXPECT_TRUE(plain.helpText.contains(QStringLiteral("--remote <PORT>")));
}

} // namespace
} // namespace mirtos

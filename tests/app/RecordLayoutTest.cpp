// Where the board lies in a recording's frame (--canvas), and what a
// recording tells on stderr while it runs.

#include "../record/DecodedVideo.h"
#include "ProgramRun.h"
#include "RecordInProcess.h"
#include "SimulatorHarness.h"
#include "app/Recorder.h"
#include "sound/OfflineMixer.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace mirtos {
namespace {

RecordOptions layoutOptions(int scale, std::optional<QSize> canvas, bool scaleFixed)
{
    RecordOptions o;
    o.scale = scale;
    o.canvas = canvas;
    o.scaleFixed = scaleFixed;
    return o;
}

// The board (614 x 304) fills the canvas across its width or its height,
// whichever it meets first, centred in the other.
TEST(RecordLayout, TheBoardFillsTheCanvasCentred)
{
    const struct {
        const char *what;
        RecordOptions options;
        QSize frame;
        QRect board;
    } cases[] = {
        {"no canvas: the smallest common size", layoutOptions(1, std::nullopt, false), {640, 360}, {13, 28, 614, 304}},
        {"no canvas at 3x", layoutOptions(3, std::nullopt, false), {1920, 1080}, {39, 84, 1842, 912}},
        {"full HD: as wide as the frame", layoutOptions(1, QSize(1920, 1080), false), {1920, 1080}, {0, 64, 1920, 951}},
        {"vertical", layoutOptions(1, QSize(1080, 1920), false), {1080, 1920}, {0, 692, 1080, 535}},
        {"4K", layoutOptions(1, QSize(3840, 2160), false), {3840, 2160}, {0, 129, 3840, 1901}},
        {"the board's own size", layoutOptions(1, QSize(614, 304), false), {614, 304}, {0, 0, 614, 304}},
        {"wide: as high as the frame", layoutOptions(1, QSize(1000, 304), false), {1000, 304}, {193, 0, 614, 304}},
        {"odd, for a folder", layoutOptions(1, QSize(615, 305), false), {615, 305}, {0, 0, 615, 304}},
        {"smaller than the board", layoutOptions(1, QSize(320, 240), false), {320, 240}, {0, 41, 320, 158}},
        {"the scale kept", layoutOptions(2, QSize(1920, 1080), true), {1920, 1080}, {346, 236, 1228, 608}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(recordingLayout(c.options), (RecordingLayout{c.frame, c.board}));
    }
}

// The real program's frames: the board's face reaches each edge of its
// place and no further; the rest of the frame is black.
TEST(RecordLayout, TheFramesHoldTheBoardWhereTheLayoutSays)
{
    QTemporaryDir dir, noTapes;
    const struct {
        QStringList args;
        QRect board;
    } cases[] = {
        {{QStringLiteral("--canvas"), QStringLiteral("1920x1080")}, {0, 64, 1920, 951}},
        {{QStringLiteral("--canvas"), QStringLiteral("1080x1920")}, {0, 692, 1080, 535}},
        {{QStringLiteral("--canvas"), QStringLiteral("614x304")}, {0, 0, 614, 304}},
        {{QStringLiteral("--canvas"), QStringLiteral("1000x304")}, {193, 0, 614, 304}},
        {{QStringLiteral("--canvas"), QStringLiteral("1920x1080"), QStringLiteral("--scale"), QStringLiteral("2")},
         {346, 236, 1228, 608}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const QString folder = dir.filePath(QStringLiteral("frames%1/").arg(++n));
        const test::ProgramRun run =
            test::runHeadless(QStringList{QStringLiteral("--sample"), QStringLiteral("--tape-dir"), noTapes.path(),
                                          QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--duration"),
                                          QStringLiteral("0.1"), QStringLiteral("--record"), folder} +
                                  c.args,
                              60000);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QImage frame(QDir(folder).filePath(QStringLiteral("frame000003.png")));
        ASSERT_FALSE(frame.isNull());
        const QRect b = c.board;
        EXPECT_EQ(frame.size(), QSize(c.args[1].section(u'x', 0, 0).toInt(), c.args[1].section(u'x', 1).toInt()));
        const QPoint mid = b.center();
        const QPoint inside[] = {{b.left(), mid.y()}, {b.right(), mid.y()}, {mid.x(), b.top()}, {mid.x(), b.bottom()}};
        const QPoint outside[] = {
            {b.left() - 1, mid.y()}, {b.right() + 1, mid.y()}, {mid.x(), b.top() - 1}, {mid.x(), b.bottom() + 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_GT(qGray(frame.pixel(inside[i])), 100) << "the face at edge " << i;
            if (frame.rect().contains(outside[i])) {
                EXPECT_EQ(frame.pixel(outside[i]), qRgb(0, 0, 0)) << "black beyond edge " << i;
            }
        }
    }
}

// H.264 takes a vertical frame of the canvas's size.
TEST(RecordLayout, AVerticalVideoHasTheCanvasSize)
{
    QTemporaryDir dir, noTapes;
    const QString mp4 = dir.filePath(QStringLiteral("vertical.mp4"));
    const test::ProgramRun run = test::runHeadless(
        {QStringLiteral("--sample"), QStringLiteral("--tape-dir"), noTapes.path(), QStringLiteral("--route"),
         QStringLiteral("1"), QStringLiteral("--duration"), QStringLiteral("0.5"), QStringLiteral("--canvas"),
         QStringLiteral("1080x1920"), QStringLiteral("--record"), mp4},
        60000);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const test::DecodedVideo video(mp4);
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    EXPECT_EQ(video.size(), QSize(1080, 1920));
    EXPECT_EQ(video.frameCount(), 15);
}

TEST(RecordProgress, TheLineTellsTheShareAndWhatIsLeft)
{
    RecordProgress p;
    p.recorded = 30;
    p.frames = 900;
    p.elapsed = 12;
    p.stop = 4;
    p.stops = 10;
    const struct {
        const char *what;
        std::optional<double> total;
        QString text;
    } cases[] = {
        {"a third", 90,
         QStringLiteral("\rmirtos: 録画中 33%（30.0 / 90.0 秒）  停留所 5/10  経過 0:12  残り 約 0:24\x1b[K")},
        {"the length not known", std::nullopt,
         QStringLiteral("\rmirtos: 録画中 30.0 秒  停留所 5/10  経過 0:12\x1b[K")},
        {"past what was foreseen", 20,
         QStringLiteral("\rmirtos: 録画中 100%（30.0 / 20.0 秒）  停留所 5/10  経過 0:12\x1b[K")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        p.total = c.total;
        EXPECT_EQ(progressText(p, true, false, QStringLiteral("a.mp4")), c.text);
        EXPECT_EQ(progressText(p, false, false, QStringLiteral("a.mp4")), QString()) << "not a terminal: nothing";
    }
    EXPECT_EQ(progressText(p, true, true, QStringLiteral("a.mp4")),
              QStringLiteral("\rmirtos: 録画しました：30.0 秒、900 フレーム（a.mp4）\x1b[K\n"));
    EXPECT_EQ(progressText(p, false, true, QStringLiteral("a.mp4")),
              QStringLiteral("mirtos: 録画しました：30.0 秒、900 フレーム（a.mp4）\n"));
}

// A recording of the sample route to stop 2 at 2 s a stop (7 s), with a
// wall clock ten times slower than the recording's: on a terminal a line
// every second, the share foreseen from the timetable once the drive
// runs; elsewhere the last line alone.
TEST(RecordProgress, ATerminalGetsALineASecondElsewhereOnlyTheLast)
{
    using namespace std::chrono_literals;
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "a terminal" : "not a terminal");
        test::SimulatorHarness h;
        h.startOnSample();
        h.sim.drive().setInterval(2s);
        h.sim.keypad().RouteField = QStringLiteral("1");
        h.sim.keypad().SectionField = QStringLiteral("1");
        QTemporaryDir dir;
        RecordOptions options;
        options.path = dir.filePath(QStringLiteral("frames/"));
        options.folder = true;
        options.drive = true;
        options.untilStop = 2;
        options.terminal = terminal;
        QStringList said;
        options.print = [&said](const QString &text) { said << text; };
        const Clock::TimePoint t0 = h.time.now();
        options.wallSeconds = [&h, t0] { return 10 * std::chrono::duration<double>(h.time.now() - t0).count(); };
        QString error;
        ASSERT_EQ(test::recordInProcess(h, options, nullptr, recordingLayout(options).frame, &error), 0)
            << error.toStdString();
        const QString last = QStringLiteral("mirtos: 録画しました：7.0 秒、210 フレーム（%1）").arg(options.path);
        if (!terminal) {
            EXPECT_EQ(said, QStringList{last + u'\n'});
            continue;
        }
        ASSERT_EQ(said.size(), 8) << "0 s to 6 s, and the end";
        EXPECT_EQ(said[1], QStringLiteral("\rmirtos: 録画中 1.0 秒  停留所 1/30  経過 0:10\x1b[K"))
            << "the lamp test: the length not foreseen yet";
        EXPECT_EQ(said[5],
                  QStringLiteral("\rmirtos: 録画中 71%（5.0 / 7.0 秒）  停留所 2/30  経過 0:50  残り 約 0:20\x1b[K"));
        EXPECT_EQ(said.back(), u'\r' + last + QStringLiteral("\x1b[K\n"));
    }
}

} // namespace
} // namespace mirtos

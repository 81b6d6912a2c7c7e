// Where the board lies in a recording's frame (--canvas).

#include "../record/DecodedVideo.h"
#include "ProgramRun.h"
#include "app/Recorder.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
} // namespace mirtos

#include "record/VideoWriter.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"

#include "DecodedVideo.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace {

using mirtos::VideoFormat;
using mirtos::VideoWriter;
using mirtos::test::DecodedVideo;

constexpr int kFrames = 64;
constexpr int kFps = 30;
constexpr int kRate = 48000;
constexpr int kSamplesPerFrame = kRate / kFps;
constexpr int kSquare = 40;
constexpr int kBurst = 960; // 20 ms
const QSize kMovieSize(320, 180);
const QColor kBackground(30, 60, 90);
const QColor kSquareColour(230, 200, 40);
const int kBurstStarts[] = {24000, 72000}; // 0.5 s and 1.5 s

QPoint squareAt(int frame)
{
    return {8 + 4 * frame, 70};
}

QImage movingSquareFrame(int n)
{
    QImage image(kMovieSize, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter(&image).fillRect(QRect(squareAt(n), QSize(kSquare, kSquare)), kSquareColour);
    return image;
}

// Silence with a 1 kHz burst of 20 ms at each of kBurstStarts.
std::vector<std::int16_t> burstTrack()
{
    std::vector<std::int16_t> track(2 * static_cast<std::size_t>(kFrames * kSamplesPerFrame), 0);
    for (int start : kBurstStarts)
        for (int i = 0; i < kBurst; ++i) {
            const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * 1000 * i / kRate));
            track[2 * static_cast<std::size_t>(start + i)] = v;
            track[2 * static_cast<std::size_t>(start + i) + 1] = v;
        }
    return track;
}

// The moving square with its track, a frame's worth of audio after each
// frame as a recorder hands them over.
QString writeMovingSquare(const QString &path)
{
    VideoWriter writer;
    QString error;
    if (!writer.open(path, VideoFormat{kMovieSize, kFps, kRate}, &error))
        return error;
    const auto track = burstTrack();
    for (int n = 0; n < kFrames; ++n) {
        if (!writer.addFrame(movingSquareFrame(n)) ||
            !writer.addAudio(track.data() + 2 * static_cast<std::size_t>(n * kSamplesPerFrame), kSamplesPerFrame))
            return writer.error();
    }
    return writer.finish(&error) ? QString() : error;
}

double energy(const std::vector<std::int16_t> &interleaved, long from, long to)
{
    double sum = 0;
    for (long i = std::max(0L, from); i < std::min(to, static_cast<long>(interleaved.size() / 2)); ++i) {
        const double v = interleaved[2 * static_cast<std::size_t>(i)];
        sum += v * v;
    }
    return sum;
}

bool near(QRgb got, const QColor &want, int tolerance)
{
    return std::abs(qRed(got) - want.red()) <= tolerance && std::abs(qGreen(got) - want.green()) <= tolerance &&
           std::abs(qBlue(got) - want.blue()) <= tolerance;
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class MovingSquareVideo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        path_ = dir_->filePath(QStringLiteral("square.mp4"));
        writeError_ = writeMovingSquare(path_);
        video_ = new DecodedVideo(path_);
    }
    static void TearDownTestSuite()
    {
        delete video_;
        delete dir_;
    }
    void SetUp() override
    {
        ASSERT_EQ(writeError_, QString());
        ASSERT_TRUE(video_->valid()) << video_->error().toStdString();
    }

    static inline QTemporaryDir *dir_ = nullptr;
    static inline QString path_;
    static inline QString writeError_;
    static inline DecodedVideo *video_ = nullptr;
};

TEST_F(MovingSquareVideo, IsH264AndAacInAnMp4WithTheIndexFirst)
{
    EXPECT_EQ(video_->videoCodec(), QStringLiteral("h264"));
    EXPECT_EQ(video_->pixelFormat(), QStringLiteral("yuv420p"));
    EXPECT_EQ(video_->size(), kMovieSize);
    EXPECT_DOUBLE_EQ(video_->fps(), 30.0);
    EXPECT_EQ(video_->audioCodec(), QStringLiteral("aac"));
    EXPECT_EQ(video_->sampleRate(), 48000);
    EXPECT_EQ(video_->channels(), 2);

    const QStringList boxes = DecodedVideo::topLevelBoxes(path_);
    ASSERT_TRUE(boxes.contains(QStringLiteral("moov"))) << boxes.join(u' ').toStdString();
    ASSERT_TRUE(boxes.contains(QStringLiteral("mdat"))) << boxes.join(u' ').toStdString();
    EXPECT_LT(boxes.indexOf(QStringLiteral("moov")), boxes.indexOf(QStringLiteral("mdat")))
        << boxes.join(u' ').toStdString();
}

TEST_F(MovingSquareVideo, FrameNStartsAtNOverFps)
{
    ASSERT_EQ(video_->frameCount(), kFrames);
    for (int n = 0; n < kFrames; ++n)
        EXPECT_NEAR(video_->frameTimes()[static_cast<std::size_t>(n)], static_cast<double>(n) / kFps, 1e-3)
            << "frame " << n;
    EXPECT_NEAR(video_->videoDuration(), static_cast<double>(kFrames) / kFps, 1e-3);
    // The audio ends with the last encoder frame, at most 1024 samples later.
    EXPECT_NEAR(video_->duration(), static_cast<double>(kFrames) / kFps, 0.03);
}

TEST_F(MovingSquareVideo, AFrameShowsTheSquareWhereItWasDrawn)
{
    for (int n : {0, 1, 31, 63}) {
        SCOPED_TRACE(n);
        const QImage frame = video_->frameAt((n + 0.5) / kFps);
        ASSERT_EQ(frame.size(), kMovieSize);
        const QPoint centre = squareAt(n) + QPoint(kSquare / 2, kSquare / 2);
        EXPECT_TRUE(near(frame.pixel(centre), kSquareColour, 12)) << std::hex << frame.pixel(centre);
        // Where the square is at the far end of its path, and above it.
        const QPoint elsewhere = squareAt(n < 32 ? 63 : 0) + QPoint(kSquare / 2, kSquare / 2);
        EXPECT_TRUE(near(frame.pixel(elsewhere), kBackground, 12)) << std::hex << frame.pixel(elsewhere);
        EXPECT_TRUE(near(frame.pixel(centre.x(), 20), kBackground, 12)) << std::hex << frame.pixel(centre.x(), 20);
    }
}

TEST_F(MovingSquareVideo, EachToneBurstSoundsWithin20MsOfWhereItWasWritten)
{
    const auto &audio = video_->audio();
    ASSERT_GE(video_->audioFrames(), static_cast<std::size_t>(kFrames * kSamplesPerFrame));
    for (int start : kBurstStarts) {
        SCOPED_TRACE(start);
        const double around = energy(audio, start - kRate / 4, start + kRate / 4);
        const double within = energy(audio, start - kBurst, start + 2 * kBurst);
        ASSERT_GT(around, 0.0);
        EXPECT_GT(within / around, 0.95);
        // The burst itself carries most of its energy.
        EXPECT_GT(energy(audio, start, start + kBurst) / around, 0.8);
    }
    // Between the bursts: silence.
    EXPECT_LT(energy(audio, 40000, 56000), 1e3);
}

TEST(VideoWriterTest, APicturePaintedOverOrInAnotherFormatIsConvertedAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("repaint.mp4"));
    {
        VideoWriter writer;
        QString error;
        ASSERT_TRUE(writer.open(path, VideoFormat{QSize(64, 48), kFps, kRate}, &error)) << error.toStdString();
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::red);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writer.addFrame(image));
        image.fill(Qt::blue); // the same QImage, painted over in place
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writer.addFrame(image));
        QPainter(&image).fillRect(QRect(8, 8, 16, 16), Qt::yellow); // a few rows of it
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writer.addFrame(image));
        QImage green(64, 48, QImage::Format_RGB888);
        green.fill(Qt::green);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writer.addFrame(green));
        ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    }
    const DecodedVideo video(path);
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    ASSERT_EQ(video.frameCount(), 12);
    const struct {
        int frame;
        QPoint at;
        QColor colour;
    } cases[] = {{1, {32, 24}, Qt::red},  {4, {16, 16}, Qt::blue}, {7, {16, 16}, Qt::yellow},
                 {7, {48, 36}, Qt::blue}, {7, {16, 40}, Qt::blue}, {10, {16, 16}, Qt::green}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "frame " << c.frame << " at " << c.at.x() << "," << c.at.y());
        const QImage frame = video.frameAt((c.frame + 0.5) / kFps);
        ASSERT_FALSE(frame.isNull());
        EXPECT_TRUE(near(frame.pixel(c.at), c.colour, 16)) << std::hex << frame.pixel(c.at);
    }
}

// Frames left out keep the later ones at their own times: the frame before
// shows on, and the sound beside them (at the mixer's 44.1 kHz) stays in step.
TEST(VideoWriterTest, SkippedFramesKeepTheLaterOnesAtTheirTimes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gaps.mp4"));
    constexpr int kMixerRate = 44100;
    {
        VideoWriter writer;
        QString error;
        ASSERT_TRUE(writer.open(path, VideoFormat{QSize(64, 48), kFps, kMixerRate}, &error)) << error.toStdString();
        QImage red(64, 48, QImage::Format_RGB32), blue(64, 48, QImage::Format_RGB32);
        red.fill(Qt::red);
        blue.fill(Qt::blue);
        ASSERT_TRUE(writer.addFrame(red));
        ASSERT_TRUE(writer.addFrame(red));
        EXPECT_FALSE(writer.busy());
        ASSERT_TRUE(writer.skipFrames(3));
        ASSERT_TRUE(writer.addFrame(blue));
        const std::vector<std::int16_t> audio(2 * 6 * kMixerRate / kFps, 1000);
        ASSERT_TRUE(writer.addAudio(audio.data(), audio.size() / 2));
        ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    }
    const DecodedVideo video(path);
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    EXPECT_EQ(video.sampleRate(), kMixerRate);
    ASSERT_EQ(video.frameCount(), 3);
    EXPECT_NEAR(video.frameTimes()[2], 5.0 / kFps, 1e-3) << "the blue frame at its own time";
    EXPECT_TRUE(near(video.frameAt(3.5 / kFps).pixel(32, 24), Qt::red, 16)) << "the red one shows on";
    EXPECT_TRUE(near(video.frameAt(5.5 / kFps).pixel(32, 24), Qt::blue, 16));
    EXPECT_NEAR(static_cast<double>(video.audioFrames()), 6.0 * kMixerRate / kFps, 1024);
}

// One QImage painted over in place, as a recorder does, with the rows it
// repainted handed to the writer, or nothing but the frame.
QString writePaintedOver(const QString &path, bool tellRows, QSize size)
{
    VideoWriter writer;
    QString error;
    if (!writer.open(path, VideoFormat{size, kFps, kRate}, &error))
        return error;
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBackground);
    QRect was(squareAt(0), QSize(kSquare, kSquare));
    for (int n = 0; n < kFrames; ++n) {
        // Odd rows: the writer must widen them to whole row pairs.
        const QRect now(squareAt(n) + QPoint(0, n % 3), QSize(kSquare, kSquare - 1));
        {
            QPainter p(&image);
            p.fillRect(was, kBackground);
            p.fillRect(now, kSquareColour);
        }
        const QRect rows = was.united(now);
        was = now;
        const bool ok = tellRows ? writer.addFrame(image, mirtos::FrameRows{rows.top(), rows.bottom() + 1})
                                 : writer.addFrame(image);
        if (!ok)
            return writer.error();
    }
    return writer.finish(&error) ? QString() : error;
}

// A small picture, and a large one whose encoding lags behind the caller
// (the writer then paints into buffers the encoder gives back).
class NamedRows : public ::testing::TestWithParam<QSize> {};

TEST_P(NamedRows, NamingTheChangedRowsGivesTheSamePictures)
{
    QTemporaryDir dir;
    const QString told = dir.filePath(QStringLiteral("told.mp4"));
    const QString whole = dir.filePath(QStringLiteral("whole.mp4"));
    ASSERT_EQ(writePaintedOver(told, true, GetParam()), QString());
    ASSERT_EQ(writePaintedOver(whole, false, GetParam()), QString());
    const DecodedVideo a(told);
    const DecodedVideo b(whole);
    ASSERT_TRUE(a.valid()) << a.error().toStdString();
    ASSERT_TRUE(b.valid()) << b.error().toStdString();
    ASSERT_EQ(a.frameCount(), kFrames);
    ASSERT_EQ(b.frameCount(), kFrames);
    // Each frame read decodes from the start: of a large picture, every
    // fifth is enough.
    const int step = GetParam().width() > kMovieSize.width() ? 5 : 1;
    for (int n = 0; n < kFrames; n += step) {
        SCOPED_TRACE(::testing::Message() << "frame " << n);
        const QImage fa = a.frameAt((n + 0.5) / kFps);
        ASSERT_FALSE(fa.isNull());
        EXPECT_EQ(fa, b.frameAt((n + 0.5) / kFps));
        EXPECT_TRUE(near(fa.pixel(squareAt(n) + QPoint(kSquare / 2, kSquare / 2)), kSquareColour, 16));
    }
}
INSTANTIATE_TEST_SUITE_P(VideoWriterTest, NamedRows, ::testing::Values(kMovieSize, QSize(1920, 1080)));

TEST(VideoWriterTest, RowsOutsideTheNamedOnesAreTakenFromTheFrameBefore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.mp4"));
    {
        VideoWriter writer;
        QString error;
        ASSERT_TRUE(writer.open(path, VideoFormat{QSize(64, 48), kFps, kRate}, &error)) << error.toStdString();
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(writer.addFrame(image, mirtos::FrameRows{0, 0})); // the first frame is taken whole
        image.fill(Qt::blue);
        ASSERT_TRUE(writer.addFrame(image, mirtos::FrameRows{16, 31})); // rows 16 to 31 only
        image.fill(Qt::blue);                                           // painted again: the writer looks at it again
        ASSERT_TRUE(writer.addFrame(image, mirtos::FrameRows{-5, 2}));  // and 0 and 1
        ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    }
    const DecodedVideo video(path);
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    ASSERT_EQ(video.frameCount(), 3);
    const struct {
        int frame;
        int row;
        QColor colour;
    } cases[] = {{0, 24, Qt::red}, {1, 8, Qt::red},  {1, 24, Qt::blue}, {1, 40, Qt::red},
                 {2, 0, Qt::blue}, {2, 1, Qt::blue}, {2, 24, Qt::blue}, {2, 40, Qt::red}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "frame " << c.frame << " row " << c.row);
        const QImage frame = video.frameAt((c.frame + 0.5) / kFps);
        ASSERT_FALSE(frame.isNull());
        EXPECT_TRUE(near(frame.pixel(32, c.row), c.colour, 16)) << std::hex << frame.pixel(32, c.row);
    }
}

// A square moving over a plain picture of `size`, frame n.
QImage squareFrame(QSize size, int n)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBackground);
    const int side = std::max(4, size.height() / 5);
    const int x = (4 * n) % std::max(1, size.width() - side);
    QPainter(&image).fillRect(QRect(x, size.height() / 3, side, side), kSquareColour);
    return image;
}

// `frames` frames of the square; after every `skipAfter` of them (0: none)
// `skip` frames are left out, as a live recording does when it falls behind.
QString writeSquare(const QString &path, const VideoFormat &format, const mirtos::VideoEncoding &encoding, int frames,
                    int skipAfter = 0, int skip = 0)
{
    VideoWriter writer(encoding);
    QString error;
    if (!writer.open(path, format, &error))
        return error;
    for (int n = 0; n < frames; ++n) {
        if (!writer.addFrame(squareFrame(format.size, n)))
            return writer.error();
        if (skipAfter > 0 && (n + 1) % skipAfter == 0 && !writer.skipFrames(skip))
            return writer.error();
    }
    return writer.finish(&error) ? QString() : error;
}

mirtos::VideoEncoding encodingWith(mirtos::VideoEncoding::Profile profile, int quality = 12)
{
    mirtos::VideoEncoding e;
    e.profile = profile;
    e.quality = quality;
    return e;
}

// Where the keyframes fall (each an IDR picture: a closed GOP, a clean cut)
// and which profile the size or the choice gives.
TEST(VideoWriterTest, KeyframesComeEveryTwoSecondsInTheProfileOfTheSize)
{
    using Profile = mirtos::VideoEncoding::Profile;
    const QString baseline = QStringLiteral("Constrained Baseline");
    const QString high = QStringLiteral("High");
    const struct {
        const char *what;
        QSize size;
        int fps;
        Profile profile;
        int frames;
        int skipAfter;
        int skip;
        QString wantProfile;
        std::vector<double> keyframes; // seconds
        int frameCount;
    } cases[] = {
        {"small: baseline, a keyframe every 60 frames",
         kMovieSize,
         30,
         Profile::BySize,
         150,
         0,
         0,
         baseline,
         {0, 2, 4},
         150},
        {"60 fps: every 120 frames", kMovieSize, 60, Profile::BySize, 250, 0, 0, baseline, {0, 2, 4}, 250},
        {"720 lines: still baseline", QSize(1280, 720), 30, Profile::BySize, 3, 0, 0, baseline, {0}, 3},
        {"1080 lines: High", QSize(1920, 1080), 30, Profile::BySize, 65, 0, 0, high, {0, 2}, 65},
        {"1080 lines, baseline asked", QSize(1920, 1080), 30, Profile::Baseline, 3, 0, 0, baseline, {0}, 3},
        {"small, High asked", kMovieSize, 30, Profile::High, 3, 0, 0, high, {0}, 3},
        // Frames 0-9, 50-59, 100-109, 150-159 given: the picture before a
        // keyframe's time is repeated there as one.
        {"skipped frames: by the video's time",
         QSize(64, 48),
         30,
         Profile::BySize,
         40,
         10,
         40,
         baseline,
         {0, 2, 4, 6},
         43},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.mp4"));
        ASSERT_EQ(writeSquare(path, VideoFormat{c.size, c.fps, kRate}, encodingWith(c.profile), c.frames, c.skipAfter,
                              c.skip),
                  QString());
        const DecodedVideo video(path);
        ASSERT_TRUE(video.valid()) << video.error().toStdString();
        EXPECT_EQ(video.videoProfile(), c.wantProfile);
        EXPECT_EQ(video.frameCount(), c.frameCount);
        std::vector<double> times;
        for (const DecodedVideo::Keyframe &k : video.keyframes()) {
            times.push_back(std::round(k.time * 1000) / 1000);
            EXPECT_TRUE(k.idr) << "the keyframe at " << k.time << " s is not an IDR picture";
        }
        EXPECT_EQ(times, c.keyframes);
        EXPECT_EQ(video.leadingFrames(), 0);
    }
}

// Fine detail that moves a little each frame: what each step of the
// quantiser keeps or drops.
QImage detailFrame(int n)
{
    QImage image(kMovieSize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int v = ((x + n) * 7 + y * 13 + (x + n) * y / 5) & 0xff;
            image.setPixel(x, y, qRgb(v, (v * 3) & 0xff, 255 - v));
        }
    return image;
}

// The quality is a quantiser: a lower one keeps more and writes more. One
// outside 1 to 51 is refused before anything is written.
TEST(VideoWriterTest, TheQualityChangesTheSizeTheWayItSays)
{
    using Profile = mirtos::VideoEncoding::Profile;
    QTemporaryDir dir;
    qint64 before = std::numeric_limits<qint64>::max();
    for (const int quality : {1, 6, 12, 24, 51}) {
        SCOPED_TRACE(quality);
        const QString path = dir.filePath(QStringLiteral("q%1.mp4").arg(quality));
        {
            VideoWriter writer(encodingWith(Profile::BySize, quality));
            QString error;
            ASSERT_TRUE(writer.open(path, VideoFormat{kMovieSize, kFps, kRate}, &error)) << error.toStdString();
            for (int n = 0; n < 10; ++n)
                ASSERT_TRUE(writer.addFrame(detailFrame(n)));
            ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
        }
        const qint64 size = QFileInfo(path).size();
        EXPECT_LT(size, before);
        before = size;
    }
    for (const int quality : {0, 52, -1}) {
        SCOPED_TRACE(quality);
        QTemporaryDir empty;
        VideoWriter writer(encodingWith(Profile::BySize, quality));
        QString error;
        EXPECT_FALSE(
            writer.open(empty.filePath(QStringLiteral("clip.mp4")), VideoFormat{kMovieSize, kFps, kRate}, &error));
        EXPECT_EQ(error, QStringLiteral("動画の画質（%1）は 1 から 51 まででなければなりません。").arg(quality));
        EXPECT_EQ(entriesOf(empty.path()), QStringList());
    }
}

TEST(VideoWriterTest, WritesUnderATemporaryNameUntilFinished)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    VideoWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(path, VideoFormat{QSize(64, 48), kFps, kRate}, &error)) << error.toStdString();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(writer.addFrame(image));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral(".clip.mp4.part")});
    ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("clip.mp4")});
    EXPECT_EQ(DecodedVideo(path).frameCount(), 1);
}

// The name's ending chooses the container; the streams are the same in
// each but WebM's, and only the MP4 family takes the index to the front.
TEST(VideoWriterTest, TheNameChoosesTheContainer)
{
    EXPECT_EQ(VideoWriter::fileSuffixes(), (QStringList{QStringLiteral("mp4"), QStringLiteral("mov"),
                                                        QStringLiteral("mkv"), QStringLiteral("webm")}));
    EXPECT_TRUE(VideoWriter::writesAs(QStringLiteral("a/trip.MKV")));
    EXPECT_FALSE(VideoWriter::writesAs(QStringLiteral("trip.avi")));
    EXPECT_FALSE(VideoWriter::writesAs(QStringLiteral("trip")));
    const struct {
        const char *name;
        qsizetype at;
        QByteArray magic;
        const char *videoCodec = "h264";
        const char *audioCodec = "aac";
    } cases[] = {
        {"clip.mp4", 4, "ftypisom"},
        {"clip.mov", 4, "ftypqt  "},
        {"clip.mkv", 0, QByteArray("\x1a\x45\xdf\xa3", 4)},
        {"clip.webm", 0, QByteArray("\x1a\x45\xdf\xa3", 4), "vp9", "opus"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        VideoWriter writer;
        QString error;
        ASSERT_TRUE(writer.open(path, VideoFormat{QSize(64, 48), kFps, kRate}, &error)) << error.toStdString();
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(writer.addFrame(image));
        ASSERT_TRUE(writer.addFrame(image));
        const std::vector<std::int16_t> audio(2 * kSamplesPerFrame * 2, 100);
        ASSERT_TRUE(writer.addAudio(audio.data(), kSamplesPerFrame * 2));
        ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
        EXPECT_EQ(mirtos::test::readFile(path).mid(c.at, c.magic.size()), c.magic);
        const DecodedVideo video(path);
        ASSERT_TRUE(video.valid()) << video.error().toStdString();
        EXPECT_EQ(video.videoCodec(), QString::fromLatin1(c.videoCodec));
        EXPECT_EQ(video.audioCodec(), QString::fromLatin1(c.audioCodec));
        EXPECT_EQ(video.frameCount(), 2);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QString::fromLatin1(c.name)});
    }
}

// Opus codes 48 kHz only: the program's 44.1 kHz sound (the window's
// recordings) is converted, its length and its timing kept, the last
// samples the conversion holds back included.
TEST(VideoWriterTest, AWebmTakesSoundAtARateOpusDoesNotCode)
{
    constexpr int kIn = 44100;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("live.webm"));
    VideoWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(path, VideoFormat{QSize(64, 48), kFps, kIn}, &error)) << error.toStdString();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    // 1 s with a 1 kHz burst from 0.5 s to 0.6 s, in a video frame's pieces.
    std::vector<std::int16_t> track(2 * kIn, 0);
    for (int i = kIn / 2; i < kIn * 6 / 10; ++i)
        track[2 * static_cast<std::size_t>(i)] = track[2 * static_cast<std::size_t>(i) + 1] =
            static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * 1000 * i / kIn));
    for (int n = 0; n < kFps; ++n) {
        ASSERT_TRUE(writer.addFrame(image));
        ASSERT_TRUE(writer.addAudio(track.data() + 2 * static_cast<std::size_t>(n * kIn / kFps), kIn / kFps));
    }
    ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    const DecodedVideo video(path);
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    EXPECT_EQ(video.audioCodec(), QStringLiteral("opus"));
    EXPECT_EQ(video.sampleRate(), kRate);
    EXPECT_NEAR(static_cast<double>(video.audioFrames()), kRate, kRate / 50);
    const auto loudest = [&](double from, double to) {
        int most = 0;
        for (auto i = static_cast<std::size_t>(from * kRate); i < video.audioFrames() && i < to * kRate; ++i)
            most = std::max(most, std::abs(int(video.audio()[2 * i])));
        return most;
    };
    EXPECT_LT(loudest(0.0, 0.48), 500);
    EXPECT_GT(loudest(0.52, 0.58), 8000);
    EXPECT_LT(loudest(0.62, 1.0), 500);
}

// Each container carries the chapters with their titles; each lasts until
// the next, the last until the video ends, and one that would start at or
// after the end is left out.
TEST(VideoWriterTest, EveryContainerCarriesTheChapters)
{
    using Shown = DecodedVideo::Chapter;
    const std::vector<Shown> want = {
        {0, 1, QStringLiteral("始発 駅前")}, {1, 2.5, QStringLiteral("市役所")}, {2.5, 3, QStringLiteral("終点")}};
    for (const char *name : {"clip.mp4", "clip.mov", "clip.mkv"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(name));
        VideoWriter writer;
        QString error;
        ASSERT_TRUE(writer.open(path, VideoFormat{QSize(64, 48), kFps, kRate}, &error)) << error.toStdString();
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int n = 0; n < 3 * kFps; ++n)
            ASSERT_TRUE(writer.addFrame(image));
        const std::vector<std::int16_t> audio(2 * kRate * 3, 0);
        ASSERT_TRUE(writer.addAudio(audio.data(), kRate * 3));
        writer.setChapters(
            {{0, want[0].title}, {1000, want[1].title}, {2500, want[2].title}, {3000, QStringLiteral("録画の後")}});
        ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
        const DecodedVideo video(path);
        ASSERT_TRUE(video.valid()) << video.error().toStdString();
        EXPECT_EQ(video.chapters(), want);
        EXPECT_EQ(video.frameCount(), 3 * kFps);
    }
}

// The subtitle track, when asked for, is in each container's own format
// (WebM takes WebVTT alone) and its decoder gives back the cues with their times and lines; without
// it, cues are ignored.
TEST(VideoWriterTest, TheSubtitleTrackHoldsTheCues)
{
    using Decoded = DecodedVideo::Cue;
    const std::vector<mirtos::Cue> cues = {{200, 1000, QStringLiteral("駅前")},
                                           {1000, 1700, QStringLiteral("市役所\n次は市役所です")},
                                           {2000, 3000, QStringLiteral("終点 <&>")}};
    const struct {
        const char *name;
        bool subtitles;
        const char *codec;
    } cases[] = {{"clip.mp4", true, "mov_text"},
                 {"clip.mov", true, "mov_text"},
                 {"clip.mkv", true, "subrip"},
                 {"clip.webm", true, "webvtt"},
                 {"none.mp4", false, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        mirtos::VideoEncoding encoding;
        encoding.subtitles = c.subtitles;
        VideoWriter writer(encoding);
        QString error;
        ASSERT_TRUE(writer.open(path, VideoFormat{QSize(64, 48), kFps, kRate}, &error)) << error.toStdString();
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        const std::vector<std::int16_t> audio(2 * kSamplesPerFrame, 0);
        for (int n = 0; n < 3 * kFps; ++n) {
            ASSERT_TRUE(writer.addFrame(image));
            ASSERT_TRUE(writer.addAudio(audio.data(), kSamplesPerFrame));
            for (const mirtos::Cue &cue : cues) {
                if (cue.endMs == (n + 1) * 1000 / kFps) {
                    ASSERT_TRUE(writer.addCue(cue));
                }
            }
        }
        ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
        const DecodedVideo video(path);
        ASSERT_TRUE(video.valid()) << video.error().toStdString();
        EXPECT_EQ(video.subtitleCodec(), QString::fromLatin1(c.codec));
        // Matroska moves every track by the audio's priming so none starts
        // before 0: the cues keep their place beside the first picture.
        ASSERT_FALSE(video.frameTimes().empty());
        const auto shift = std::llround(video.frameTimes().front() * 1000);
        std::vector<Decoded> want;
        if (c.subtitles)
            for (const mirtos::Cue &cue : cues)
                want.push_back({cue.startMs + shift, cue.endMs + shift, cue.text});
        EXPECT_EQ(video.cues(), want);
        EXPECT_EQ(video.frameCount(), 3 * kFps);
    }
}

TEST(VideoWriterTest, AWriterDestroyedUnfinishedLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    {
        VideoWriter writer;
        ASSERT_TRUE(writer.open(path, VideoFormat{QSize(64, 48), kFps, kRate}, nullptr));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(writer.addFrame(image));
        const std::vector<std::int16_t> audio(2 * 4000, 100);
        ASSERT_TRUE(writer.addAudio(audio.data(), 4000));
    }
    EXPECT_EQ(entriesOf(dir.path()), QStringList());
}

TEST(VideoWriterTest, FinishingReplacesAnOlderFileOfTheName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(mirtos::test::writeFile(path, "old"));
    VideoWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(path, VideoFormat{QSize(64, 48), kFps, kRate}, &error)) << error.toStdString();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(writer.addFrame(image));
    ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("clip.mp4")});
    EXPECT_EQ(DecodedVideo(path).frameCount(), 1);
}

// One white frame written to `path` and finished; the error when any step fails.
QString writeOneFrame(VideoWriter &writer, const QString &path)
{
    QString error;
    if (!writer.open(path, VideoFormat{QSize(64, 48), kFps, kRate}, &error))
        return error;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!writer.addFrame(image) || !writer.finish(&error))
        return writer.error();
    return {};
}

// A link at the name is written through: its target gets the video and the
// link stays, a chain of links and a link to a file not there yet too.
TEST(VideoWriterTest, ALinkAtTheNameIsWrittenThrough)
{
    const struct {
        const char *what;
        QStringList links; // each links to the next; the last to the file
        bool fileThere;
    } cases[] = {
        {"a link to a file", {QStringLiteral("clip.mp4")}, true},
        {"a link to a file not there yet", {QStringLiteral("clip.mp4")}, false},
        {"a chain of links", {QStringLiteral("clip.mp4"), QStringLiteral("sub/step.mp4")}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("videos")));
        const QString file = dir.filePath(QStringLiteral("videos/real.mp4"));
        if (c.fileThere) {
            ASSERT_TRUE(mirtos::test::writeFile(file, "old"));
        }
        for (qsizetype i = 0; i < c.links.size(); ++i) {
            const QString next = i + 1 < c.links.size() ? dir.filePath(c.links[i + 1]) : file;
            ASSERT_TRUE(QFile::link(next, dir.filePath(c.links[i])));
        }
        VideoWriter writer;
        EXPECT_EQ(writeOneFrame(writer, dir.filePath(c.links[0])), QString());
        for (const QString &link : c.links)
            EXPECT_TRUE(QFileInfo(dir.filePath(link)).isSymLink()) << link.toStdString();
        EXPECT_EQ(DecodedVideo(file).frameCount(), 1);
        EXPECT_EQ(entriesOf(dir.filePath(QStringLiteral("videos"))), QStringList{QStringLiteral("real.mp4")})
            << "the temporary file beside the target, and gone";
    }
}

// A named pipe, a device or a socket is no place for a video: refused,
// left as it was, and nothing written beside it.
TEST(VideoWriterTest, APipeOrADeviceAtTheNameIsRefused)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("null.mp4"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    for (const QString &path : {fifo, device}) {
        SCOPED_TRACE(path.toStdString());
        VideoWriter writer;
        const QString shown = QFileInfo(path).isSymLink() ? QStringLiteral("/dev/null") : path;
        EXPECT_EQ(writeOneFrame(writer, path),
                  QStringLiteral(
                      "%1 に書き込めません：通常のファイルではありません（名前付きパイプや装置には録画できません）")
                      .arg(shown));
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is still a pipe";
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{QStringLiteral("clip.mp4"), QStringLiteral("null.mp4")}));
}

// What a killed recording left under the temporary name goes at the next
// start and is told; a folder or a link there is not ours to remove.
TEST(VideoWriterTest, ALeftoverOfAKilledRecordingIsRemovedAndTold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    const QString left = VideoWriter::temporaryPath(path);
    ASSERT_TRUE(mirtos::test::writeFile(left, "half a video"));
    VideoWriter writer;
    EXPECT_EQ(writeOneFrame(writer, path), QString());
    EXPECT_EQ(writer.notice(), QStringLiteral("前の録画の残り %1 を消しました").arg(left));
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("clip.mp4")});
    EXPECT_EQ(DecodedVideo(path).frameCount(), 1);

    VideoWriter clean;
    EXPECT_EQ(writeOneFrame(clean, path), QString());
    EXPECT_EQ(clean.notice(), QString()) << "nothing left: nothing told";

    ASSERT_TRUE(QDir().mkdir(left));
    VideoWriter refused;
    EXPECT_EQ(writeOneFrame(refused, path),
              QStringLiteral("%1 に書き込めません：作業用の %2 がすでにあります").arg(path, left));
    EXPECT_TRUE(QFileInfo(left).isDir());
}

TEST(VideoWriterTest, AFolderThatCannotBeWrittenIsNamedInTheError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/clip.mp4"));
    VideoWriter writer;
    QString error;
    EXPECT_FALSE(writer.open(path, VideoFormat{QSize(64, 48), kFps, kRate}, &error));
    const QString want =
        QStringLiteral("%1 に書き込めません：フォルダがありません（%2）").arg(path, qt_error_string(ENOENT));
    EXPECT_EQ(error, want);
    EXPECT_EQ(writer.error(), want);
    QImage image(64, 48, QImage::Format_RGB32);
    EXPECT_FALSE(writer.addFrame(image));
    EXPECT_FALSE(writer.finish(nullptr));
    EXPECT_EQ(writer.error(), want);
    EXPECT_EQ(entriesOf(dir.path()), QStringList());
}

TEST(VideoWriterTest, RefusesSizesThatAreNotEvenAndPositive)
{
    const QSize sizes[] = {{321, 180}, {320, 181}, {0, 0}, {-2, 4}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        QTemporaryDir dir;
        VideoWriter writer;
        QString error;
        EXPECT_FALSE(writer.open(dir.filePath(QStringLiteral("odd.mp4")), VideoFormat{size, kFps, kRate}, &error));
        EXPECT_EQ(error, QStringLiteral("動画の大きさ（%1×%2）は幅も高さも正の偶数でなければなりません。")
                             .arg(size.width())
                             .arg(size.height()));
        EXPECT_EQ(entriesOf(dir.path()), QStringList());
    }
}

TEST(VideoWriterTest, RefusesAFrameOfAnotherSize)
{
    QTemporaryDir dir;
    VideoWriter writer;
    ASSERT_TRUE(
        writer.open(dir.filePath(QStringLiteral("clip.mp4")), VideoFormat{QSize(64, 48), kFps, kRate}, nullptr));
    QImage image(66, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    EXPECT_FALSE(writer.addFrame(image));
    EXPECT_EQ(writer.error(), QStringLiteral("画像の大きさ（66×48）が動画の大きさ（64×48）と違います。"));
    QString error;
    EXPECT_FALSE(writer.finish(&error));
    EXPECT_EQ(error, writer.error());
}

namespace alpha {

// A board over nothing: transparent corners, an opaque rounded face, and a
// square moving across it.
QImage boardOverNothing(int n)
{
    QImage image(kMovieSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kBackground);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(kMovieSize)), 30, 30);
    p.fillRect(QRect(squareAt(n), QSize(kSquare, kSquare)), kSquareColour);
    return image;
}

// The containers that keep alpha: the corner stays see-through, the face
// and the square opaque in their colours, and the sound is there.
TEST(VideoWriterAlphaTest, MovAndWebmKeepTheAlphaAndTheSound)
{
    const struct {
        const char *file;
        const char *videoCodec;
        const char *audioCodec;
    } cases[] = {{"overlay.mov", "prores", "pcm_s16le"}, {"overlay.webm", "vp9", "opus"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        mirtos::VideoEncoding encoding;
        encoding.alpha = true;
        VideoWriter writer(encoding);
        QString error;
        ASSERT_TRUE(writer.open(path, VideoFormat{kMovieSize, kFps, kRate}, &error)) << error.toStdString();
        const auto track = burstTrack();
        for (int n = 0; n < kFrames; ++n) {
            ASSERT_TRUE(writer.addFrame(boardOverNothing(n))) << writer.error().toStdString();
            ASSERT_TRUE(
                writer.addAudio(track.data() + 2 * static_cast<std::size_t>(n * kSamplesPerFrame), kSamplesPerFrame));
        }
        ASSERT_TRUE(writer.finish(&error)) << error.toStdString();

        const DecodedVideo video(path);
        ASSERT_TRUE(video.valid()) << video.error().toStdString();
        EXPECT_EQ(video.videoCodec(), QString::fromLatin1(c.videoCodec));
        EXPECT_EQ(video.frameCount(), kFrames);
        for (int n : {0, 20, kFrames - 1}) {
            SCOPED_TRACE(n);
            // Mid-frame: WebM starts the pictures a few ms late, by Opus's delay.
            const QImage got = video.frameAt((n + 0.5) / kFps);
            ASSERT_EQ(got.format(), QImage::Format_ARGB32);
            for (QPoint corner : {QPoint(0, 0), QPoint(kMovieSize.width() - 1, kMovieSize.height() - 1)})
                EXPECT_EQ(qAlpha(got.pixel(corner)), 0);
            const QColor face = got.pixelColor(kMovieSize.width() - 60, 30);
            const QColor square = got.pixelColor(squareAt(n) + QPoint(kSquare / 2, kSquare / 2));
            EXPECT_EQ(face.alpha(), 255);
            EXPECT_EQ(square.alpha(), 255);
            EXPECT_NEAR(face.blue(), kBackground.blue(), 8);
            EXPECT_NEAR(square.red(), kSquareColour.red(), 8);
        }
        EXPECT_EQ(video.audioCodec(), QString::fromLatin1(c.audioCodec));
        EXPECT_EQ(video.channels(), 2);
        EXPECT_NEAR(static_cast<double>(video.audioFrames()), kFrames * kSamplesPerFrame, kRate / 10);
        // The first burst sounds where it was written.
        int loudest = 0;
        for (std::size_t i = 0; i < video.audioFrames(); ++i)
            if (std::abs(video.audio()[2 * i]) > std::abs(video.audio()[2 * static_cast<std::size_t>(loudest)]))
                loudest = static_cast<int>(i);
        EXPECT_GT(std::abs(video.audio()[2 * static_cast<std::size_t>(loudest)]), 8000);
        EXPECT_NEAR(loudest, kBurstStarts[0] + kBurst / 2, kRate / 50 + kBurst)
            << "or the second burst's place: " << kBurstStarts[1];
    }
}

// A board drawn over nothing and then painted over in bands of rows, as a
// recording hands it over: each frame shows what was painted by then, the
// corners stay see-through and the face opaque, and in a MOV a frame given
// again, or painted over with the same pixels, decodes to the picture before
// it (VP9 may still sharpen a picture that stays).
TEST(VideoWriterAlphaTest, EachFrameShowsTheRowsPaintedByThen)
{
    const QSize size(96, 112); // seven rows of 16-pixel blocks, more than one band of them
    const QRect face(8, 8, 80, 96);
    const struct {
        int top, bottom; // the rows painted over, in the face
        QColor colour;
        bool named; // the changed rows are named, else the whole frame
    } steps[] = {
        {8, 104, kBackground, true},    // 0: the face
        {0, 0, kBackground, true},      // 1: nothing changed
        {40, 52, kSquareColour, true},  // 2: a band in the middle
        {40, 52, kSquareColour, false}, // 3: the same pixels painted again
        {96, 104, Qt::blue, true},      // 4: the bottom rows
        {8, 20, Qt::blue, false},       // 5: the top, the writer left to find them
        {0, 0, Qt::blue, true},         // 6: nothing changed
    };
    constexpr int kSteps = static_cast<int>(std::size(steps));
    const struct {
        const char *file;
        bool repeatsExactly;
    } files[] = {{"bands.mov", true}, {"bands.webm", false}};
    for (const auto &[file, repeatsExactly] : files) {
        SCOPED_TRACE(file);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(file));
        mirtos::VideoEncoding encoding;
        encoding.alpha = true;
        {
            VideoWriter writer(encoding);
            QString error;
            ASSERT_TRUE(writer.open(path, VideoFormat{size, kFps, kRate}, &error)) << error.toStdString();
            QImage image(size, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            for (const auto &step : steps) {
                if (step.bottom > step.top)
                    QPainter(&image).fillRect(QRect(face.left(), step.top, face.width(), step.bottom - step.top),
                                              step.colour);
                const bool ok = step.named ? writer.addFrame(image, mirtos::FrameRows{step.top, step.bottom})
                                           : writer.addFrame(image);
                ASSERT_TRUE(ok) << writer.error().toStdString();
            }
            ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
        }
        const DecodedVideo video(path);
        ASSERT_TRUE(video.valid()) << video.error().toStdString();
        ASSERT_EQ(video.frameCount(), kSteps);
        std::vector<QImage> frames;
        for (int n = 0; n < kSteps; ++n)
            frames.push_back(video.frameAt((n + 0.5) / kFps));
        // The colour each band of the face shows, frame by frame.
        std::vector<QColor> rows(static_cast<std::size_t>(size.height()));
        for (int n = 0; n < kSteps; ++n) {
            SCOPED_TRACE(::testing::Message() << "frame " << n);
            const QImage &got = frames[static_cast<std::size_t>(n)];
            ASSERT_EQ(got.format(), QImage::Format_ARGB32);
            for (int y = steps[n].top; y < steps[n].bottom; ++y)
                rows[static_cast<std::size_t>(y)] = steps[n].colour;
            for (QPoint corner : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)})
                EXPECT_EQ(qAlpha(got.pixel(corner)), 0);
            // Away from the bands' edges, which lossy VP9 blurs.
            for (int y : {12, 30, 46, 70, 100}) {
                SCOPED_TRACE(::testing::Message() << "row " << y);
                const QRgb pixel = got.pixel(size.width() / 2, y);
                EXPECT_EQ(qAlpha(pixel), 255);
                EXPECT_TRUE(near(pixel, rows[static_cast<std::size_t>(y)], 8)) << std::hex << pixel;
            }
        }
        for (int n : repeatsExactly ? std::vector<int>{1, 3, 6} : std::vector<int>{})
            EXPECT_EQ(frames[static_cast<std::size_t>(n)], frames[static_cast<std::size_t>(n) - 1]) << "frame " << n;
    }
}

TEST(VideoWriterAlphaTest, ContainersWithoutAlphaAreRefused)
{
    for (const char *file : {"overlay.mp4", "overlay.mkv"}) {
        SCOPED_TRACE(file);
        QTemporaryDir dir;
        mirtos::VideoEncoding encoding;
        encoding.alpha = true;
        VideoWriter writer(encoding);
        QString error;
        EXPECT_FALSE(
            writer.open(dir.filePath(QString::fromLatin1(file)), VideoFormat{kMovieSize, kFps, kRate}, &error));
        EXPECT_EQ(error,
                  QStringLiteral("%1 は透明にできません。透明な動画は mov、webm にしてください。")
                      .arg(QString::fromLatin1(file).endsWith(QLatin1String("mp4")) ? QStringLiteral("MP4")
                                                                                    : QStringLiteral("Matroska")));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

} // namespace alpha

} // namespace

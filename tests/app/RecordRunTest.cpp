// Recordings made by the real program, read back with FFmpeg's libraries.

#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "../record/DecodedVideo.h"
#include "ProgramRun.h"
#include "RecordInProcess.h"
#include "SimulatorHarness.h"
#include "TalkingSpeaker.h"
#include "app/Recorder.h"
#include "board/BoardGeometry.h"
#include "farefile/FareKind.h"
#include "sound/OfflineMixer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace mirtos {
namespace {

using ProgramResult = test::ProgramRun;

// A recording takes longer than most runs.
ProgramResult runForRecording(const QStringList &args)
{
    return test::runHeadless(args, 120000);
}

// The sample route and its sounds, without its announcements: every
// departure is a data step with its step sound.
QStringList sampleRoute(const QTemporaryDir &noTapes)
{
    return {QStringLiteral("--sample"), QStringLiteral("--tape-dir"), noTapes.path(), QStringLiteral("--route"),
            QStringLiteral("1")};
}

// The pixels of the forty fare cells that differ by more than a lit
// segment from an unlit one could be blurred by the video's compression,
// where the board sits at `origin` in `frame`.
int differingCellPixels(const QImage &frame, QPoint origin, const QImage &board)
{
    int n = 0;
    for (int c = 1; c <= 40; ++c) {
        const QRect r = board::cellRect(c);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb a = frame.pixel(origin + QPoint(x, y));
                const QRgb b = board.pixel(x, y);
                n +=
                    std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 150;
            }
    }
    return n;
}

// The first time at or after `from` where the track is louder than
// `level`, seconds; -1 when it never is.
double firstSoundAfter(const std::vector<std::int16_t> &stereo, int rate, double from, int level)
{
    for (auto i = static_cast<std::size_t>(from * rate) * 2; i < stereo.size(); ++i)
        if (std::abs(stereo[i]) > level)
            return static_cast<double>(i / 2) / rate;
    return -1;
}

double loudestBetween(const std::vector<std::int16_t> &stereo, int rate, double from, double to)
{
    int most = 0;
    for (auto i = static_cast<std::size_t>(from * rate) * 2; i < stereo.size() && i < to * rate * 2; ++i)
        most = std::max(most, std::abs(int(stereo[i])));
    return most;
}

// Stop k (from 0) shows from 3 + 2k s: the frame at 3 + 2.5 x 2 s shows
// the third stop, each step's sound starts with its step, and the video
// ends when the third stop's dwell is over.
TEST(RecordRun, TheSampleRouteAtTwoSecondsAStop)
{
    QTemporaryDir dir, noTapes;
    const QString mp4 = dir.filePath(QStringLiteral("trip.mp4"));
    const ProgramResult run =
        runForRecording(sampleRoute(noTapes) + QStringList{QStringLiteral("--drive"), QStringLiteral("--interval"),
                                                           QStringLiteral("2"), QStringLiteral("--until-stop"),
                                                           QStringLiteral("3"), QStringLiteral("--record"), mp4});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("trip.chapters.txt"), QStringLiteral("trip.mp4")}))
        << "nothing but the video and its chapter list";

    const test::DecodedVideo video(mp4);
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    EXPECT_EQ(video.videoCodec(), QStringLiteral("h264"));
    EXPECT_EQ(video.pixelFormat(), QStringLiteral("yuv420p"));
    EXPECT_EQ(video.size(), QSize(640, 360)) << "the board at 1x on the smallest common size";
    EXPECT_DOUBLE_EQ(video.fps(), 30.0);
    EXPECT_EQ(video.audioCodec(), QStringLiteral("aac"));
    EXPECT_EQ(video.sampleRate(), 48000);
    EXPECT_EQ(video.channels(), 2);
    const QStringList boxes = test::DecodedVideo::topLevelBoxes(mp4);
    ASSERT_TRUE(boxes.contains(QStringLiteral("moov")) && boxes.contains(QStringLiteral("mdat")));
    EXPECT_LT(boxes.indexOf(QStringLiteral("moov")), boxes.indexOf(QStringLiteral("mdat"))) << "fast start";

    // 3 s of lamp test, then three stops of 2 s each.
    EXPECT_EQ(video.frameCount(), 9 * 30);
    EXPECT_NEAR(video.videoDuration(), 9.0, 1.0 / 30);
    EXPECT_NEAR(static_cast<double>(video.audioFrames()) / video.sampleRate(), 9.0, 0.03);

    // A chapter per stop from when it shows (3 + 2k s), the lamp test in
    // the first; the stop shown at the end frame (9 s) is not in the video.
    using Chapter = test::DecodedVideo::Chapter;
    EXPECT_EQ(video.chapters(), (std::vector<Chapter>{{0, 5, QStringLiteral("ミルトス駅前")},
                                                      {5, 7, QStringLiteral("中央一丁目")},
                                                      {7, 9, QStringLiteral("市役所前")}}));
    EXPECT_EQ(QString::fromUtf8(test::readFile(dir.filePath(QStringLiteral("trip.chapters.txt")))),
              QStringLiteral("0:00 ミルトス駅前\n0:05 中央一丁目\n0:07 市役所前\n"));

    // The frame at 8 s against the board's own snapshots after one and two steps.
    const auto snapshot = [&](int steps) {
        const QString png = dir.filePath(QStringLiteral("steps%1.png").arg(steps));
        const ProgramResult shot =
            runForRecording(sampleRoute(noTapes) + QStringList{QStringLiteral("--steps"), QString::number(steps),
                                                               QStringLiteral("--snapshot"), png});
        EXPECT_EQ(shot.code, 0) << shot.err.toStdString();
        return QImage(png);
    };
    const QImage second = snapshot(1), third = snapshot(2);
    const QImage frame = video.frameAt(3 + 2.5 * 2);
    ASSERT_FALSE(frame.isNull());
    const QPoint origin((640 - 614) / 2, (360 - 304) / 2);
    ASSERT_GT(differingCellPixels(second, QPoint(0, 0), third), 50) << "the two stops' fares differ";
    EXPECT_LT(differingCellPixels(frame, origin, third), 10) << "the third stop's fares";
    EXPECT_GT(differingCellPixels(frame, origin, second), 20) << "not the second stop's";

    // Each step (at 5 s and 7 s) starts its sound within 20 ms; before it,
    // the stop is quiet.
    for (const double step : {5.0, 7.0}) {
        EXPECT_LT(loudestBetween(video.audio(), 48000, step - 0.5, step - 0.05), 300) << step;
        EXPECT_NEAR(firstSoundAfter(video.audio(), 48000, step - 0.05, 1000), step, 0.02) << step;
    }
}

// A whole trip recorded in the program on its manual clock, 2 s a stop,
// with lines that speak for 1.5 s: the last stop shows from 3 + 29 x 2 =
// 61 s and its line ends at 62.5 s; the video ends Recorder::kTail after
// it, or when the last stop's dwell is over (63 s) when that is later.
// --duration sets the length instead, longer or shorter than the trip.
TEST(RecordRun, AWholeTripEndsAfterItsLastLineOrAtItsDuration)
{
    using namespace std::chrono_literals;
    struct Case {
        const char *what;
        bool voice;
        std::optional<double> duration;
        double seconds;
    };
    const Case cases[] = {
        {"the terminus line and the tail", true, std::nullopt, 64.5},
        {"no announcements: the last dwell", false, std::nullopt, 63},
        {"a longer --duration", true, 80, 80},
        {"a shorter --duration", true, 30, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::SimulatorHarness h;
        test::TalkingSpeaker voice;
        voice.lineLength = 1500ms;
        h.startOnSample(c.voice ? &voice : nullptr);
        h.sim.drive().setInterval(2s);
        h.sim.keypad().RouteField = QStringLiteral("1");
        h.sim.keypad().SectionField = QStringLiteral("1");
        QTemporaryDir dir;
        RecordOptions options;
        options.path = dir.filePath(QStringLiteral("trip.mp4"));
        options.drive = true;
        options.duration = c.duration;
        QString error;
        ASSERT_EQ(test::recordInProcess(h, options, c.voice ? &voice : nullptr, recordingFrameSize(1), &error), 0)
            << error.toStdString();
        if (c.voice && !c.duration) {
            EXPECT_EQ(voice.spoken.size(), h.sim.announcements().GetTapeCount()) << "every line, the last one too";
        }
        const test::DecodedVideo video(options.path);
        ASSERT_TRUE(video.valid()) << video.error().toStdString();
        EXPECT_EQ(video.frameCount(), std::lround(c.seconds * 30));
        EXPECT_NEAR(static_cast<double>(video.audioFrames()) / video.sampleRate(), c.seconds, 0.03);
    }
}

// With --subtitles a cue names each stop from when it shows (3 + 2k s),
// and while a line speaks (1.5 s, after the step's sound) its text is the
// cue's second line; the same cues are in the files beside the video and
// in its track.
TEST(RecordRun, SubtitlesNameTheStopAndWhatIsSpoken)
{
    using namespace std::chrono_literals;
    test::SimulatorHarness h;
    test::TalkingSpeaker voice;
    voice.lineLength = 1500ms;
    h.startOnSample(&voice);
    h.sim.drive().setInterval(2s);
    h.sim.keypad().RouteField = QStringLiteral("1");
    h.sim.keypad().SectionField = QStringLiteral("1");
    QTemporaryDir dir;
    RecordOptions options;
    options.path = dir.filePath(QStringLiteral("trip.mp4"));
    options.drive = true;
    options.untilStop = 3;
    options.encoding.subtitles = true;
    QString error;
    ASSERT_EQ(test::recordInProcess(h, options, &voice, recordingFrameSize(1), &error), 0) << error.toStdString();

    const auto text = [&](const char *name) {
        return QString::fromUtf8(test::readFile(dir.filePath(QString::fromLatin1(name))));
    };
    const QString srt = QStringLiteral(
        "1\n00:00:03,000 --> 00:00:05,000\nミルトス駅前\n\n"
        "2\n00:00:05,000 --> "
        "00:00:06,500\n中央一丁目\nご乗車ありがとうございます。このバスは、丘の上ターミナル行きです。\n\n"
        "3\n00:00:06,500 --> 00:00:07,000\n中央一丁目\n次は、中央一丁目です。\n\n"
        "4\n00:00:07,000 --> 00:00:07,300\n市役所前\n次は、中央一丁目です。\n\n"
        "5\n00:00:07,300 --> 00:00:08,800\n市役所前\n次は、市役所前です。\n\n"
        "6\n00:00:08,800 --> 00:00:09,000\n市役所前\n\n");
    EXPECT_EQ(text("trip.srt"), srt);
    EXPECT_EQ(text("trip.vtt"),
              QStringLiteral(
                  "WEBVTT\n\n"
                  "00:00:03.000 --> 00:00:05.000\nミルトス駅前\n\n"
                  "00:00:05.000 --> "
                  "00:00:06.500\n中央一丁目\nご乗車ありがとうございます。このバスは、丘の上ターミナル行きです。\n\n"
                  "00:00:06.500 --> 00:00:07.000\n中央一丁目\n次は、中央一丁目です。\n\n"
                  "00:00:07.000 --> 00:00:07.300\n市役所前\n次は、中央一丁目です。\n\n"
                  "00:00:07.300 --> 00:00:08.800\n市役所前\n次は、市役所前です。\n\n"
                  "00:00:08.800 --> 00:00:09.000\n市役所前\n\n"));
    EXPECT_EQ(text("trip.chapters.txt"), QStringLiteral("0:00 ミルトス駅前\n0:05 中央一丁目\n0:07 市役所前\n"));
    const test::DecodedVideo video(options.path);
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    EXPECT_EQ(video.subtitleCodec(), QStringLiteral("mov_text"));
    QString track;
    for (const test::DecodedVideo::Cue &cue : video.cues())
        track += QStringLiteral("%1 %2 %3\n").arg(cue.startMs).arg(cue.endMs).arg(cue.text);
    EXPECT_EQ(track, QStringLiteral(
                         "3000 5000 ミルトス駅前\n"
                         "5000 6500 中央一丁目\nご乗車ありがとうございます。このバスは、丘の上ターミナル行きです。\n"
                         "6500 7000 中央一丁目\n次は、中央一丁目です。\n"
                         "7000 7300 市役所前\n次は、中央一丁目です。\n"
                         "7300 8800 市役所前\n次は、市役所前です。\n"
                         "8800 9000 市役所前\n"));
}

// A voice that plays a square wave of its own level and length on its
// channel of the recording's mixer, at once, and tells when it has ended.
class ToneSpeaker final : public Speaker {
public:
    ToneSpeaker(OfflineMixer &mixer, int channel, std::int16_t level, Clock::Duration length)
        : mixer_(mixer), channel_(channel), level_(level), length_(length)
    {}
    bool available() const override { return true; }
    void speak(const QString &text) override
    {
        stop();
        spoken << text;
        const auto samples = static_cast<std::size_t>(std::chrono::duration<double>(length_).count() * kRate);
        std::vector<std::int16_t> tone(samples);
        for (std::size_t i = 0; i < samples; ++i)
            tone[i] = (i / 24) % 2 == 0 ? level_ : static_cast<std::int16_t>(-level_);
        talking = mixer_.playPcm(channel_, tone, kRate, [this] {
            talking = false;
            tellLineEnded();
        });
    }
    void stop() override
    {
        mixer_.close(channel_);
        talking = false;
    }
    int status() const override { return 0; }
    bool speaking() const override { return talking; }

    static constexpr int kRate = 48000;
    QStringList spoken;
    bool talking = false;

private:
    OfflineMixer &mixer_;
    int channel_;
    std::int16_t level_;
    Clock::Duration length_;
};

// The left channel of a folder recording's audio.wav.
std::vector<std::int16_t> leftChannel(const QString &wav)
{
    const QByteArray bytes = test::readFile(wav);
    std::vector<std::int16_t> left;
    for (qsizetype i = 44; i + 3 < bytes.size(); i += 4)
        left.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                 (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
    return left;
}

// English announcements in a recording on the manual clock, 10 s a stop,
// Japanese lines of 1.5 s, English lines of 1 s: the first stop shows at
// 3 s and the drive leaves it at 13 s with the welcome (13 to 14.5 s),
// then the line that steps to the second stop (14.5 to 16 s); its English
// line starts 0.3 s after, at 16.3 s, sample 782 400 at 48 kHz, and the
// subtitles show its text while it is heard.
TEST(RecordRun, TheEnglishLineIsMixedAtItsSampleAfterTheJapaneseOne)
{
    using namespace std::chrono_literals;
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "the folder's WAV" : "the video's subtitles");
        test::SimulatorHarness h;
        OfflineMixer mixer;
        ASSERT_TRUE(mixer.ready());
        ToneSpeaker japanese(mixer, kSpeechChannel, 4000, 1500ms);
        ToneSpeaker english(mixer, kEnglishSpeechChannel, 12000, 1s);
        h.sim.setEnglishSpeaker(&english);
        h.sim.englishStopName = [](int row) { return QStringLiteral("Stop %1").arg(row + 1); };
        h.startOnSample(&japanese);
        h.sim.options().EnglishAnnouncements = 1;
        h.sim.drive().setInterval(10s);
        h.sim.keypad().RouteField = QStringLiteral("1");
        h.sim.keypad().SectionField = QStringLiteral("1");
        QTemporaryDir dir;
        RecordOptions options;
        options.folder = folder;
        options.path = folder ? dir.filePath(QStringLiteral("frames/")) : dir.filePath(QStringLiteral("trip.mp4"));
        options.encoding.subtitles = !folder;
        options.drive = true;
        options.duration = 18;
        QString error;
        ASSERT_EQ(test::recordInProcess(h, options, &japanese, recordingFrameSize(1), &error, mixer), 0)
            << error.toStdString();
        EXPECT_EQ(english.spoken, QStringList{QStringLiteral("The next stop is Stop 2.")})
            << "the welcome steps nothing and names no stop";
        if (folder) {
            const std::vector<std::int16_t> track =
                leftChannel(QDir(options.path).filePath(QStringLiteral("audio.wav")));
            ASSERT_EQ(track.size(), 18u * 48000);
            const auto loud =
                std::find_if(track.begin(), track.end(), [](std::int16_t v) { return std::abs(v) > 8000; });
            ASSERT_NE(loud, track.end());
            EXPECT_EQ(loud - track.begin(), 782400) << "16.3 s";
            const auto japaneseEnd =
                std::find_if(std::make_reverse_iterator(loud), track.rend(), [](std::int16_t v) { return v != 0; });
            EXPECT_EQ(japaneseEnd.base() - track.begin(), 768000) << "the Japanese line ends at 16 s";
            EXPECT_EQ(std::count_if(loud, track.end(), [](std::int16_t v) { return std::abs(v) > 8000; }), 48000)
                << "one second of English, whole";
        } else {
            const QString srt = QString::fromUtf8(test::readFile(dir.filePath(QStringLiteral("trip.srt"))));
            EXPECT_TRUE(
                srt.contains(QStringLiteral("00:00:14,500 --> 00:00:16,000\n中央一丁目\n次は、中央一丁目です。\n")))
                << srt.toStdString();
            EXPECT_TRUE(
                srt.contains(QStringLiteral("00:00:16,300 --> 00:00:17,300\n中央一丁目\nThe next stop is Stop 2.\n")))
                << srt.toStdString();
        }
    }
}

// The program's own voices with --english-announcements: a line of the
// announcement file with its own English line is followed by it, spoken
// by eSpeak NG's en-us voice and shown in the subtitles while heard.
TEST(RecordRun, TheCommandLineTurnsEnglishAnnouncementsOn)
{
    QTemporaryDir dir, tapes;
    ASSERT_TRUE(
        test::writeFile(QDir(tapes.path()).filePath(QStringLiteral("1tp.csv")),
                        QStringLiteral("次は、中央一丁目です。,1,0,,en=The next stop is Chuo Itchome.\r\n").toUtf8()));
    const QString mp4 = dir.filePath(QStringLiteral("trip.mp4"));
    const QStringList common{QStringLiteral("--sample"),
                             QStringLiteral("--tape-dir"),
                             tapes.path(),
                             QStringLiteral("--route"),
                             QStringLiteral("1"),
                             QStringLiteral("--drive"),
                             QStringLiteral("--interval"),
                             QStringLiteral("10"),
                             QStringLiteral("--until-stop"),
                             QStringLiteral("2"),
                             QStringLiteral("--subtitles"),
                             QStringLiteral("--record"),
                             mp4};
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off, as by default");
        const ProgramResult run =
            runForRecording(common + (on ? QStringList{QStringLiteral("--english-announcements")} : QStringList{}));
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QString srt = QString::fromUtf8(test::readFile(dir.filePath(QStringLiteral("trip.srt"))));
        EXPECT_EQ(srt.contains(QStringLiteral("\n中央一丁目\nThe next stop is Chuo Itchome.\n")), on)
            << srt.toStdString();
    }
}

// The speed shortens the trip's time, not the lamp test: a stop every
// 20 s at x10 is the same recording's timeline as a stop every 2 s.
TEST(RecordRun, TheSpeedShortensTheTripsTime)
{
    QTemporaryDir dir, noTapes;
    const QString mp4 = dir.filePath(QStringLiteral("fast.mp4"));
    const ProgramResult run = runForRecording(
        sampleRoute(noTapes) + QStringList{QStringLiteral("--drive"), QStringLiteral("--interval"),
                                           QStringLiteral("20"), QStringLiteral("--speed"), QStringLiteral("10"),
                                           QStringLiteral("--until-stop"), QStringLiteral("2"), QStringLiteral("--fps"),
                                           QStringLiteral("60"), QStringLiteral("--record"), mp4});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const test::DecodedVideo video(mp4);
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    EXPECT_DOUBLE_EQ(video.fps(), 60.0);
    EXPECT_EQ(video.frameCount(), 7 * 60) << "3 s + 2 stops of 2 s";
    EXPECT_NEAR(firstSoundAfter(video.audio(), 48000, 4.95, 1000), 5.0, 0.02);
}

// Settings that choose no sound at all would make a silent video: the
// recording takes our own sounds then.
TEST(RecordRun, WithNoSoundChosenTheRecordingTakesOurOwn)
{
    QTemporaryDir dir, noTapes;
    const QString mp4 = dir.filePath(QStringLiteral("own.mp4"));
    const ProgramResult run = runForRecording(
        {QStringLiteral("--fare-dir"), QStringLiteral(MIRTOS_SAMPLE_DIR), QStringLiteral("--tape-dir"), noTapes.path(),
         QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--drive"), QStringLiteral("--interval"),
         QStringLiteral("2"), QStringLiteral("--until-stop"), QStringLiteral("2"), QStringLiteral("--record"), mp4});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const test::DecodedVideo video(mp4);
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    EXPECT_NEAR(firstSoundAfter(video.audio(), 48000, 0, 1000), 0.0, 0.02) << "the route set's sound";
    EXPECT_NEAR(firstSoundAfter(video.audio(), 48000, 4.95, 1000), 5.0, 0.02) << "the step's";
}

// A folder gets one PNG a frame and the track as a WAV, for video editors.
TEST(RecordRun, AFolderGetsPicturesAndAWav)
{
    QTemporaryDir dir, noTapes;
    const QString folder = dir.filePath(QStringLiteral("frames/"));
    const ProgramResult run = runForRecording(
        sampleRoute(noTapes) + QStringList{QStringLiteral("--duration"), QStringLiteral("4"), QStringLiteral("--scale"),
                                           QStringLiteral("2"), QStringLiteral("--background"),
                                           QStringLiteral("transparent"), QStringLiteral("--record"), folder});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QDir frames(folder);
    EXPECT_EQ(frames.entryList({QStringLiteral("*.png")}, QDir::Files).size(), 4 * 30);
    EXPECT_EQ(QFileInfo(frames.filePath(QStringLiteral("audio.wav"))).size(), 44 + 4 * 48000 * 4);
    const QImage last(frames.filePath(QStringLiteral("frame000120.png")));
    ASSERT_EQ(last.size(), QSize(1280, 720));
    EXPECT_TRUE(last.hasAlphaChannel());
    EXPECT_EQ(qAlpha(last.pixel(2, 2)), 0) << "around the board is transparent";
    EXPECT_EQ(qAlpha(last.pixel(640, 360)), 255) << "the board is not";
}

// The videos that keep alpha are see-through all around the board, in
// every frame (lossy alpha must still give 0 there), and opaque on it.
TEST(RecordRun, TransparentVideosAreSeeThroughAroundTheBoard)
{
    for (const char *name : {"overlay.mov", "overlay.webm"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir, noTapes;
        const QString file = dir.filePath(QString::fromLatin1(name));
        const ProgramResult run = runForRecording(
            sampleRoute(noTapes) + QStringList{QStringLiteral("--duration"), QStringLiteral("2"),
                                               QStringLiteral("--background"), QStringLiteral("transparent"),
                                               QStringLiteral("--record"), file});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const test::DecodedVideo video(file);
        ASSERT_TRUE(video.valid()) << video.error().toStdString();
        for (double t : {0.2, 1.0, 1.9}) {
            SCOPED_TRACE(t);
            const QImage frame = video.frameAt(t);
            ASSERT_EQ(frame.format(), QImage::Format_ARGB32);
            const int w = frame.width(), h = frame.height();
            for (QPoint p : {QPoint(0, 0), QPoint(5, 5), QPoint(w - 1, 0), QPoint(w - 1, h - 1), QPoint(0, h / 2)})
                EXPECT_EQ(qAlpha(frame.pixel(p)), 0) << p.x() << "," << p.y();
            EXPECT_EQ(qAlpha(frame.pixel(w / 2, h / 2)), 255) << "the board";
        }
    }
}

// A recording follows the cycle of fare kinds on its own clock: adult
// from the first stop (3 s), child from 5 s, adult again from 7 s, the
// same frames on every run.
TEST(RecordRun, TheFareKindsAlternateOnTheRecordingsClock)
{
    QTemporaryDir fares, noTapes, out;
    const QByteArray adult = test::readFile(QDir(QStringLiteral(MIRTOS_SAMPLE_DIR)).filePath(QStringLiteral("1.hy3")));
    ParsedFareFile child = parseFareFile(adult);
    ASSERT_EQ(child.error, FareFileError::None);
    for (FareRow &row : child.rows)
        for (int c = 1; c <= kFareCells; ++c)
            if (row.col(c) > 0)
                row.col(c) = static_cast<std::int16_t>(row.col(c) / 2);
    ASSERT_TRUE(test::writeFile(fares.filePath(QStringLiteral("1.hy3")), adult));
    ASSERT_TRUE(test::writeFile(fares.filePath(fareKindFileName(QStringLiteral("1"), FareKind::Child)),
                                serializeFareFile(child.rows).value()));
    const QString folder = out.filePath(QStringLiteral("frames/"));
    const ProgramResult run =
        runForRecording({QStringLiteral("--fare-dir"), fares.path(), QStringLiteral("--tape-dir"), noTapes.path(),
                         QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--fare-cycle"),
                         QStringLiteral("adult,child"), QStringLiteral("--fare-cycle-seconds"), QStringLiteral("2"),
                         QStringLiteral("--duration"), QStringLiteral("9"), QStringLiteral("--record"), folder});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto frameAt = [&](double seconds) {
        return QImage(
            QDir(folder).filePath(QStringLiteral("frame%1.png").arg(int(seconds * 30) + 1, 6, 10, QLatin1Char('0'))));
    };
    const QImage first = frameAt(4.5), second = frameAt(6.5), third = frameAt(8.5);
    ASSERT_FALSE(first.isNull());
    EXPECT_NE(first, second) << "the child fares and their lamp";
    EXPECT_EQ(first, third) << "back to the adult fares";
    EXPECT_EQ(frameAt(3.5), first) << "adult from the first stop";
}

// A recording follows the strip's languages on its own clock: Japanese
// from the first stop (3 s), English from 5 s, Japanese again from 7 s;
// only the strip changes.
TEST(RecordRun, TheStripsLanguagesTurnOnTheRecordingsClock)
{
    QTemporaryDir fares, noTapes, out;
    std::vector<FareRow> rows(3);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r].StopName = QStringLiteral("停留所%1").arg(r + 1);
        rows[r].TicketNo = std::int16_t(r + 1);
        rows[r].col(1) = 220;
    }
    ASSERT_TRUE(test::writeFile(fares.filePath(QStringLiteral("1.hy3")), serializeFareFile(rows).value()));
    ASSERT_TRUE(test::writeFile(fares.filePath(QStringLiteral("names.csv")), "ja,en\n停留所1,Stop One\n"));
    const QString folder = out.filePath(QStringLiteral("frames/"));
    const ProgramResult run =
        runForRecording({QStringLiteral("--fare-dir"), fares.path(), QStringLiteral("--tape-dir"), noTapes.path(),
                         QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--languages"),
                         QStringLiteral("ja,en"), QStringLiteral("--language-seconds"), QStringLiteral("2"),
                         QStringLiteral("--canvas"), QStringLiteral("614x304"), QStringLiteral("--duration"),
                         QStringLiteral("9"), QStringLiteral("--record"), folder});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto frameAt = [&](double seconds) {
        return QImage(
            QDir(folder).filePath(QStringLiteral("frame%1.png").arg(int(seconds * 30) + 1, 6, 10, QLatin1Char('0'))));
    };
    const QImage first = frameAt(4.5), second = frameAt(6.5), third = frameAt(8.5);
    ASSERT_FALSE(first.isNull());
    ASSERT_EQ(first.size(), board::kBoardSize) << "the board alone, at its design size";
    const auto strip = [](const QImage &frame) { return frame.copy(board::kStripRect); };
    EXPECT_NE(strip(first), strip(second)) << "Stop One";
    EXPECT_EQ(first, third) << "back to Japanese";
    EXPECT_EQ(frameAt(3.5), first) << "Japanese from the first stop";
    QImage outside = second;
    QPainter(&outside).drawImage(board::kStripRect.topLeft(), strip(first));
    EXPECT_EQ(outside, first) << "only the strip differs";
}

// The name's ending chooses the container: ".mkv" is Matroska, with the
// same streams as the MP4.
TEST(RecordRun, AnMkvNameGetsMatroska)
{
    QTemporaryDir dir, noTapes;
    const QString mkv = dir.filePath(QStringLiteral("trip.mkv"));
    const ProgramResult run =
        runForRecording(sampleRoute(noTapes) + QStringList{QStringLiteral("--duration"), QStringLiteral("1"),
                                                           QStringLiteral("--record"), mkv});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QFile file(mkv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4), QByteArray("\x1a\x45\xdf\xa3", 4)) << "Matroska's EBML header";
    const test::DecodedVideo video(mkv);
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    EXPECT_EQ(video.videoCodec(), QStringLiteral("h264"));
    EXPECT_EQ(video.audioCodec(), QStringLiteral("aac"));
    EXPECT_EQ(video.frameCount(), 30);
}

// The cores this process may run on, which a child it starts inherits.
std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set))
                cpus.push_back(i);
    return cpus;
}

// The same recording run on one core, on two and on all this process may
// use: x264 and the program size their threads by these, and the file must
// not change with them; nor must a transparent MOV, whose ProRes stripes are
// coded on several threads.
TEST(RecordRun, TheSameVideoWhicheverCoresItRunsOn)
{
    const std::vector<int> cpus = allowedCpus();
    if (cpus.size() < 2)
        GTEST_SKIP() << "one core only: nothing to compare";
    QTemporaryDir dir, noTapes;
    const std::vector<std::vector<int>> limits{{cpus[0]}, {cpus[0], cpus[1]}, cpus};
    const struct {
        const char *suffix;
        QStringList options;
    } videos[] = {{"mp4", {}}, {"mov", {QStringLiteral("--background"), QStringLiteral("transparent")}}};
    for (const auto &video : videos) {
        SCOPED_TRACE(video.suffix);
        QByteArray first;
        for (const std::vector<int> &limit : limits) {
            SCOPED_TRACE(::testing::Message() << limit.size() << " cores");
            cpu_set_t set;
            CPU_ZERO(&set);
            for (const int cpu : limit)
                CPU_SET(cpu, &set);
            const QString path =
                dir.filePath(QStringLiteral("cores%1.%2").arg(limit.size()).arg(QLatin1String(video.suffix)));
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            p.setProcessEnvironment(env);
            p.setChildProcessModifier([set] { sched_setaffinity(0, sizeof set, &set); });
            p.start(QStringLiteral(MIRTOS_EXE),
                    QStringList{QStringLiteral("--settings-dir"), dir.filePath(QStringLiteral("settings"))} +
                        sampleRoute(noTapes) + video.options +
                        QStringList{QStringLiteral("--duration"), QStringLiteral("2"), QStringLiteral("--scale"),
                                    QStringLiteral("3"), QStringLiteral("--record"), path});
            ASSERT_TRUE(p.waitForFinished(120000));
            ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            ASSERT_FALSE(bytes.isEmpty());
            if (first.isEmpty())
                first = bytes;
            else
                EXPECT_TRUE(bytes == first) << bytes.size() << " bytes against " << first.size();
        }
    }
}

// --h264-profile and --quality reach the video: 1920x1080 is High unless
// baseline is asked for, and a higher quantiser writes a smaller file.
TEST(RecordRun, TheProfileAndQualityOptionsReachTheVideo)
{
    QTemporaryDir dir, noTapes;
    const struct {
        const char *name;
        QStringList options;
        QString profile;
    } cases[] = {
        {"default.mp4", {}, QStringLiteral("High")},
        {"baseline.mp4",
         {QStringLiteral("--h264-profile"), QStringLiteral("baseline")},
         QStringLiteral("Constrained Baseline")},
        {"coarse.mp4", {QStringLiteral("--quality"), QStringLiteral("30")}, QStringLiteral("High")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString mp4 = dir.filePath(QString::fromLatin1(c.name));
        const ProgramResult run =
            runForRecording(sampleRoute(noTapes) + c.options +
                            QStringList{QStringLiteral("--duration"), QStringLiteral("1"), QStringLiteral("--scale"),
                                        QStringLiteral("3"), QStringLiteral("--record"), mp4});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const test::DecodedVideo video(mp4);
        ASSERT_TRUE(video.valid()) << video.error().toStdString();
        EXPECT_EQ(video.size(), QSize(1920, 1080));
        EXPECT_EQ(video.videoProfile(), c.profile);
    }
    EXPECT_LT(QFileInfo(dir.filePath(QStringLiteral("coarse.mp4"))).size(),
              QFileInfo(dir.filePath(QStringLiteral("default.mp4"))).size() * 3 / 4);
}

// What cannot be recorded is told, with a non-zero exit, and leaves no
// file under the name asked for.
TEST(RecordRun, RefusalsAreToldAndLeaveNothing)
{
    QTemporaryDir dir, noTapes;
    const QString mp4 = dir.filePath(QStringLiteral("x.mp4"));
    const struct {
        const char *why;
        QStringList args;
        int code;
        QString message;
    } cases[] = {
        {"a route with no fare file",
         {QStringLiteral("--sample"), QStringLiteral("--route"), QStringLiteral("98"), QStringLiteral("--record"), mp4},
         1,
         QString()},
        {"a folder that cannot be written",
         {QStringLiteral("--sample"), QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--record"),
          QStringLiteral("/proc/none/x.mp4")},
         3,
         QStringLiteral("/proc/none")},
        {"a transparent video",
         {QStringLiteral("--sample"), QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--background"),
          QStringLiteral("transparent"), QStringLiteral("--record"), mp4},
         2,
         QStringLiteral("動画ファイルは透明にできません")},
        {"no route",
         {QStringLiteral("--sample"), QStringLiteral("--record"), mp4},
         2,
         QStringLiteral("--record には録画する系統の --route が必要です")},
        {"a container it cannot write",
         {QStringLiteral("--sample"), QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--record"),
          dir.filePath(QStringLiteral("x.avi"))},
         2,
         QStringLiteral("--record のファイル名は .mp4、.mov、.mkv、.webm のどれかで終えてください")},
        {"a frame rate other than 30 or 60",
         {QStringLiteral("--sample"), QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--fps"),
          QStringLiteral("25"), QStringLiteral("--record"), mp4},
         2,
         QStringLiteral("--fps には 30 か 60 を指定してください")},
        {"no time to record",
         {QStringLiteral("--sample"), QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--duration"),
          QStringLiteral("0"), QStringLiteral("--record"), mp4},
         2,
         QStringLiteral("--duration には 0 より大きく 86400 以下の秒数を指定してください")},
        {"a stop without the drive",
         {QStringLiteral("--sample"), QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("--until-stop"),
          QStringLiteral("2"), QStringLiteral("--record"), mp4},
         2,
         QStringLiteral("--until-stop は --drive と一緒に使ってください")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const ProgramResult run = runForRecording(c.args);
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(run.err.contains(c.message.toUtf8())) << run.err.toStdString();
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "nothing left";
    }
}

} // namespace
} // namespace mirtos

// The 「録画」 toggle of the drive box: the board as it shows, live, to an MP4
// in the Videos folder.

#include "SimulatorHarness.h"
#include "TalkingSpeaker.h"

#include "../record/DecodedVideo.h"
#include "app/LiveRecorder.h"
#include "board/BoardGeometry.h"
#include "board/BoardSnapshot.h"
#include "board/ChimeiStrip.h"
#include "core/ui/DriveWindow.h"
#include "record/FrameFolderWriter.h"
#include "record/VideoWriter.h"
#include "settings/ui/RecordOptionsDialog.h"

#include "../TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

// The user's folders under a temporary home: XDG_VIDEOS_DIR names `videos`.
class VideosFolder {
public:
    explicit VideosFolder(const QString &videos) : saved_(qgetenv("XDG_CONFIG_HOME"))
    {
        QFile dirs(config_.filePath(QStringLiteral("user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_VIDEOS_DIR=\"" + QFile::encodeName(videos) + "\"\n");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    }
    ~VideosFolder()
    {
        if (saved_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved_);
    }

private:
    QTemporaryDir config_;
    QByteArray saved_;
};

class LiveRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.startOnSample(voice());
        h.sim.showDriveWindow();
    }
    // The voice the program starts with; none: no announcements.
    virtual Speaker *voice() { return nullptr; }
    // The sample route 1, its first stop shown after the lamp test; with
    // `steps`, that many stops on, where fares light.
    void routeSet(int steps = 0)
    {
        h.sim.keypad().RouteField = QStringLiteral("1");
        h.sim.keypad().SectionField = QStringLiteral("1");
        h.sim.postSetRoute(1, [](bool ok) { ASSERT_TRUE(ok); });
        for (int k = 0; k < steps; ++k)
            h.sim.commands().post([this](CommandQueue::Done done) { h.sim.display().StepData(1, done); });
        h.time.advance(4s + steps * 1s);
    }
    QPushButton *toggle() { return h.sim.driveWindow()->recordButton(); }
    LiveRecorder &live() { return h.sim.liveRecorder(); }
    // `time` a frame at a time, each once the encoder has room for it: the
    // manual clock gives the encoder no time of its own.
    void record(std::chrono::milliseconds time)
    {
        for (auto left = std::chrono::duration_cast<Clock::Duration>(time); left > Clock::Duration::zero();) {
            const QDeadlineTimer bound(60000);
            while (live().writerBusy() && !bound.hasExpired())
                QThread::yieldCurrentThread();
            const Clock::Duration step = std::min<Clock::Duration>(left, std::chrono::nanoseconds(1'000'000'000 / 30));
            h.time.advance(step);
            left -= step;
        }
    }
    // The finish runs on a worker; its outcome comes back as an event.
    void waitForFinish()
    {
        const QDeadlineTimer bound(60000);
        while (live().state() == LiveRecorder::State::Finishing && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QStringList entries() const
    {
        return QDir(videos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir home;
    QString videos = home.filePath(QStringLiteral("ビデオ"));
    VideosFolder folder{videos};
    test::SimulatorHarness h;
};

// The fare cells' pixels that differ by more than a lit segment from the
// board's own picture could be blurred by the compression.
int differingCellPixels(const QImage &frame, const QImage &board)
{
    int n = 0;
    for (int c = 1; c <= 40; ++c) {
        const QRect r = board::cellRect(c);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb a = frame.pixel(x, y), b = board.pixel(x, y);
                n +=
                    std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 150;
            }
    }
    return n;
}

TEST_F(LiveRecord, TheToggleRecordsTheBoardAtThirtyFramesASecondIntoTheVideosFolder)
{
    routeSet(3); // the sample's fourth stop lights cells 1 to 3
    const QImage blank = boardSnapshot(BoardScene(), 1, BoardScene::Background::Face, QColor());
    const QImage shown = boardSnapshot(h.sim.board().scene(), 1, BoardScene::Background::Face, QColor());
    ASSERT_GT(differingCellPixels(blank, shown), 50) << "the first stop's fares are lit";

    EXPECT_FALSE(h.sim.panel().recordingMark()->isVisibleTo(&h.sim.panel()));
    toggle()->click();
    ASSERT_EQ(live().state(), LiveRecorder::State::Recording) << h.messages.shown.size();
    EXPECT_TRUE(toggle()->isChecked());
    EXPECT_TRUE(h.sim.panel().recordingMark()->isVisibleTo(&h.sim.panel()));
    EXPECT_EQ(h.sim.panel().recordingMark()->text(), QStringLiteral("● 録画中"));

    record(2s);
    EXPECT_NEAR(live().framesWritten(), 60, 1);
    EXPECT_EQ(live().framesSkipped(), 0);

    toggle()->click();
    EXPECT_EQ(live().state(), LiveRecorder::State::Finishing);
    EXPECT_FALSE(toggle()->isChecked());
    EXPECT_FALSE(toggle()->isEnabled()) << "until the file is finished";
    EXPECT_FALSE(h.sim.panel().recordingMark()->isVisibleTo(&h.sim.panel()));
    waitForFinish();
    ASSERT_EQ(live().state(), LiveRecorder::State::Idle);
    EXPECT_TRUE(toggle()->isEnabled());

    const QString path = live().path();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(videos).absoluteFilePath()) << "made where it was missing";
    static const QRegularExpression name(QStringLiteral("^mirtos-系統1-[0-9]{8}-[0-9]{6}\\.mp4$"));
    EXPECT_TRUE(name.match(QFileInfo(path).fileName()).hasMatch()) << path.toStdString();
    EXPECT_EQ(entries(), (QStringList{QFileInfo(path).completeBaseName() + QStringLiteral(".chapters.txt"),
                                      QFileInfo(path).fileName()}))
        << "nothing beside it but the chapter list";
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(h.messages.shown[0].text, QStringLiteral("録画を保存しました：") + QDir::toNativeSeparators(path));

    const test::DecodedVideo video(path);
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    EXPECT_EQ(video.size(), LiveRecorder::boardFrameSize(h.sim.board()));
    EXPECT_EQ(video.size(), QSize(614, 304));
    EXPECT_DOUBLE_EQ(video.fps(), 30.0);
    EXPECT_NEAR(video.frameCount(), 60, 1);
    EXPECT_EQ(video.sampleRate(), 44100);
    const QImage frame = video.frameAt(1.5);
    ASSERT_FALSE(frame.isNull());
    EXPECT_LT(differingCellPixels(frame, shown), 10) << "the board's fares";
}

TEST_F(LiveRecord, TheRecordingGoesOnAcrossARouteSetAndTheShutdownFinishesIt)
{
    QTemporaryDir settings;
    h.sim.store().setSettingsFolders(settings.path(), settings.path());
    routeSet();
    toggle()->click();
    record(1s);
    h.sim.postSetRoute(1, [](bool ok) { ASSERT_TRUE(ok); });
    record(4s);
    EXPECT_EQ(live().state(), LiveRecorder::State::Recording);
    bool ended = false;
    QObject::connect(&h.sim, &Simulator::ended, [&ended] { ended = true; });
    QStringList told;
    h.sim.shutdown().tell = [&told](const QString &line) { told << line; };
    h.sim.endWithoutAsking();
    EXPECT_FALSE(ended) << "the shutdown waits for the file";
    waitForFinish();
    EXPECT_TRUE(ended) << "and for no box: nobody may be there";
    EXPECT_EQ(told, QStringList{QStringLiteral("録画を保存しました：") + QDir::toNativeSeparators(live().path())});
    EXPECT_EQ(h.sim.exitCode(), 0);
    const test::DecodedVideo video(live().path());
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    EXPECT_NEAR(video.frameCount(), 5 * 30, 1);
}

TEST_F(LiveRecord, AVideosFolderThatCannotBeMadeIsToldAndLeavesNothing)
{
    QFile blocker(videos); // a file where the folder would go
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    toggle()->click();
    EXPECT_EQ(live().state(), LiveRecorder::State::Idle);
    EXPECT_FALSE(toggle()->isChecked());
    EXPECT_FALSE(h.sim.panel().recordingMark()->isVisibleTo(&h.sim.panel()));
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(h.messages.shown[0].text, QStringLiteral("録画を始められません：ビデオのフォルダ %1 を作れません。")
                                            .arg(QDir::toNativeSeparators(videos)));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(videos).fileName()});
}

TEST(LiveRecordName, NamesTheRouteAndTimeWithoutCharactersFileSystemsRefuse)
{
    const QDateTime at(QDate(2026, 12, 20), QTime(22, 30, 45));
    const struct {
        QString route;
        QString name;
    } cases[] = {
        {QStringLiteral("57"), QStringLiteral("mirtos-系統57-20261220-223045.mp4")},
        {QStringLiteral("057"), QStringLiteral("mirtos-系統057-20261220-223045.mp4")},
        {QString(), QStringLiteral("mirtos-20261220-223045.mp4")},
        {QStringLiteral("5/7:a*b?\"<>|\\"), QStringLiteral("mirtos-系統5_7_a_b______-20261220-223045.mp4")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LiveRecorder::fileName(c.route, at), c.name) << c.route.toStdString();
}

// The mixer's buffers reach the track through the observer; the device is
// held running while recording and let go after.
TEST_F(LiveRecord, TheMixersSoundReachesTheFile)
{
    std::function<void(const std::uint8_t *, int)> observer;
    int holds = 0, observing = 0;
    live().setSoundTap({44100,
                        [&](std::function<void(const std::uint8_t *, int)> fn) {
                            observing += fn ? 1 : -1;
                            observer = std::move(fn);
                        },
                        [&] { ++holds; }, [&] { --holds; }});
    toggle()->click();
    ASSERT_TRUE(observer);
    EXPECT_EQ(holds, 1);
    // 1 s of silence, then 1 s of a 1 kHz tone, in the mixer's buffers of 1024 frames.
    constexpr int kBuffer = 1024;
    std::vector<std::int16_t> buffer(2 * kBuffer);
    std::int64_t fed = 0;
    const auto feed = [&](double seconds, bool tone) {
        for (const std::int64_t end = fed + static_cast<std::int64_t>(seconds * 44100); fed < end; fed += kBuffer) {
            for (int i = 0; i < kBuffer; ++i) {
                const double t = static_cast<double>(fed + i) / 44100;
                const auto v = tone ? static_cast<std::int16_t>(10000 * std::sin(2 * std::numbers::pi * 1000 * t)) : 0;
                buffer[2 * i] = buffer[2 * i + 1] = v;
            }
            observer(reinterpret_cast<const std::uint8_t *>(buffer.data()), 4 * kBuffer);
        }
    };
    feed(1.0, false);
    record(1s);
    feed(1.0, true);
    record(1s);
    toggle()->click();
    EXPECT_EQ(holds, 0);
    EXPECT_EQ(observing, 0) << "no longer watched";
    EXPECT_FALSE(observer);
    waitForFinish();

    const test::DecodedVideo video(live().path());
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    EXPECT_EQ(video.sampleRate(), 44100);
    EXPECT_NEAR(static_cast<double>(video.audioFrames()), static_cast<double>(fed), 2048);
    const auto loudest = [&](double from, double to) {
        int most = 0;
        for (auto i = static_cast<std::size_t>(from * 44100) * 2; i < video.audio().size() && i < to * 44100 * 2; ++i)
            most = std::max(most, std::abs(int(video.audio()[i])));
        return most;
    };
    EXPECT_LT(loudest(0.1, 0.9), 100);
    EXPECT_GT(loudest(1.2, 1.8), 8000);
}

// The window's recording of a trip has the captions the command line's
// recording of the same trip has (RecordRun.SubtitlesNameTheStopAndWhatIsSpoken):
// a chapter per stop from the frame that shows it, and with subtitles a cue
// of the stop's name and, while a line speaks, its text.
class LiveRecordTrip : public LiveRecord {
protected:
    Speaker *voice() override
    {
        talker.lineLength = 1500ms;
        return &talker;
    }
    // Route 1 set at the recording's start and driven, a stop every 2 s
    // from 3 s; recorded until `end`.
    void recordTrip(std::chrono::milliseconds end)
    {
        h.sim.drive().setInterval(2s);
        h.sim.keypad().RouteField = QStringLiteral("1");
        h.sim.keypad().SectionField = QStringLiteral("1");
        toggle()->click();
        ASSERT_EQ(live().state(), LiveRecorder::State::Recording);
        h.sim.postSetRoute(1, [this](bool ok) {
            ASSERT_TRUE(ok);
            h.give(CommandId::DrivePlay);
        });
        record(end);
        toggle()->click();
        waitForFinish();
        ASSERT_EQ(live().state(), LiveRecorder::State::Idle);
    }
    QString beside(const char *suffix)
    {
        const QFileInfo video(live().path());
        return QString::fromUtf8(
            test::readFile(video.dir().filePath(video.completeBaseName() + QString::fromLatin1(suffix))));
    }

    test::TalkingSpeaker talker;
};

TEST_F(LiveRecordTrip, ChaptersAndSubtitlesFollowTheStopsAndTheLinesSpoken)
{
    LiveRecordOptions options;
    options.subtitles = true;
    live().setOptions(options);
    // Frame 270 (9 s) is not recorded: the video ends at 9 s.
    recordTrip(8999ms);
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.shown[0].kind, MessageKind::Information) << h.messages.shown[0].text.toStdString();

    EXPECT_EQ(beside(".srt"), QStringLiteral("1\n00:00:03,000 --> 00:00:05,000\nミルトス駅前\n\n"
                                             "2\n00:00:05,000 --> 00:00:06,500\n中央一丁目\n"
                                             "ご乗車ありがとうございます。このバスは、丘の上ターミナル行きです。\n\n"
                                             "3\n00:00:06,500 --> 00:00:07,000\n中央一丁目\n次は、中央一丁目です。\n\n"
                                             "4\n00:00:07,000 --> 00:00:07,300\n市役所前\n次は、中央一丁目です。\n\n"
                                             "5\n00:00:07,300 --> 00:00:08,800\n市役所前\n次は、市役所前です。\n\n"
                                             "6\n00:00:08,800 --> 00:00:09,000\n市役所前\n\n"));
    EXPECT_TRUE(beside(".vtt").startsWith(QStringLiteral("WEBVTT\n\n00:00:03.000 --> 00:00:05.000\nミルトス駅前\n\n")));
    EXPECT_EQ(beside(".chapters.txt"), QStringLiteral("0:00 ミルトス駅前\n0:05 中央一丁目\n0:07 市役所前\n"));

    const test::DecodedVideo video(live().path());
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    ASSERT_EQ(video.chapters().size(), 3u);
    const struct {
        double start;
        QString title;
    } chapters[] = {
        {0, QStringLiteral("ミルトス駅前")}, {5, QStringLiteral("中央一丁目")}, {7, QStringLiteral("市役所前")}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(video.chapters()[i].start, chapters[i].start, 0.001) << i;
        EXPECT_EQ(video.chapters()[i].title, chapters[i].title) << i;
    }
    EXPECT_EQ(video.subtitleCodec(), QStringLiteral("mov_text"));
    ASSERT_EQ(video.cues().size(), 6u);
    EXPECT_EQ(video.cues().front(), (test::DecodedVideo::Cue{3000, 5000, QStringLiteral("ミルトス駅前")}));
    EXPECT_EQ(video.cues().back(), (test::DecodedVideo::Cue{8800, 9000, QStringLiteral("市役所前")}));
}

// Without subtitles the video has its chapters and their list, and no cue
// track or cue files; a recording started with a stop shown has that
// stop's chapter from 0:00.
TEST_F(LiveRecordTrip, WithoutSubtitlesOnlyTheChaptersAndAStopShownAtTheStartIsTheFirst)
{
    routeSet(1);
    const QString shown = h.sim.board().scene().strip->name();
    ASSERT_EQ(shown, QStringLiteral("中央一丁目"));
    toggle()->click();
    record(1s);
    h.give(CommandId::StepForward);
    record(1s);
    toggle()->click();
    waitForFinish();
    EXPECT_EQ(beside(".chapters.txt"), QStringLiteral("0:00 中央一丁目\n0:01 市役所前\n"));
    EXPECT_EQ(beside(".srt"), QString());
    EXPECT_FALSE(QFileInfo::exists(
        QFileInfo(live().path()).dir().filePath(QFileInfo(live().path()).completeBaseName() + QStringLiteral(".vtt"))));
    const test::DecodedVideo video(live().path());
    ASSERT_TRUE(video.valid()) << video.error().toStdString();
    EXPECT_EQ(video.subtitleCodec(), QString());
    ASSERT_EQ(video.chapters().size(), 2u);
    EXPECT_EQ(video.chapters()[0].start, 0);
    EXPECT_NEAR(video.chapters()[1].start, 1.0, 1.0 / 30 + 0.001) << "from the first frame after the step";
    EXPECT_EQ(video.chapters()[1].title, QStringLiteral("市役所前"));
}

// The canvas sets the picture's size, the board fitted in its middle; a
// transparent background leaves alpha 0 around the board where the format
// keeps alpha, and black where it does not.
TEST_F(LiveRecord, TheCanvasAndATransparentBackgroundReachThePictures)
{
    using Format = LiveRecordOptions::Format;
    const struct {
        Format format;
        const char *ending;
        bool alpha;
    } cases[] = {
        {Format::Mov, ".mov", true},
        {Format::Webm, ".webm", true},
        {Format::Folder, "", true},
        {Format::Mp4, ".mp4", false},
    };
    routeSet();
    const QSize canvas(320, 240);
    // 614 x 304 fitted: 320 x 158 from row 41.
    const QPoint outside(160, 20), corner(2, 2), inside(160, 120);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ending);
        LiveRecordOptions options;
        options.format = c.format;
        options.canvas = canvas;
        options.transparent = true;
        live().setOptions(options);
        h.messages.shown.clear();
        toggle()->click();
        ASSERT_EQ(live().state(), LiveRecorder::State::Recording)
            << (h.messages.shown.empty() ? std::string() : h.messages.shown[0].text.toStdString());
        EXPECT_EQ(QFileInfo(live().path()).fileName().section(u'.', 1), QString::fromLatin1(c.ending).mid(1));
        record(500ms);
        toggle()->click();
        waitForFinish();
        ASSERT_EQ(h.messages.shown.size(), 1u);
        ASSERT_EQ(h.messages.shown[0].kind, MessageKind::Information) << h.messages.shown[0].text.toStdString();
        QImage frame;
        if (c.format == Format::Folder) {
            EXPECT_TRUE(QFileInfo(live().path()).isDir());
            frame = QImage(QDir(live().path()).filePath(FrameFolderWriter::frameFileName(1)));
        } else {
            const test::DecodedVideo video(live().path());
            ASSERT_TRUE(video.valid()) << video.error().toStdString();
            EXPECT_EQ(video.size(), canvas);
            frame = video.frameAt(0.2);
        }
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(frame.size(), canvas);
        EXPECT_EQ(frame.hasAlphaChannel(), c.alpha);
        for (const QPoint p : {outside, corner})
            EXPECT_EQ(qAlpha(frame.pixel(p)), c.alpha ? 0 : 255) << p.x() << "," << p.y();
        if (!c.alpha) {
            EXPECT_LT(qGray(frame.pixel(outside)), 20) << "black around the board";
        }
        EXPECT_EQ(qAlpha(frame.pixel(inside)), 255) << "the board itself";
    }
}

// The dialog 「録画の設定...」 opens, while it is open.
RecordOptionsDialog *openRecordOptions()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<RecordOptionsDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// 「録画の設定...」 opens the options over the other commands; "OK" gives
// the next recording what it shows, what the format lacks disabled, and
// "キャンセル" changes nothing.
TEST_F(LiveRecord, TheRecordOptionsDialogChoosesWhatTheNextRecordingIs)
{
    QPushButton *button = h.sim.driveWindow()->recordOptionsButton();
    EXPECT_EQ(button->text(), QStringLiteral("録画の設定..."));
    button->click();
    RecordOptionsDialog *dialog = openRecordOptions();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("録画の設定"));
    EXPECT_EQ(h.sim.commandModel().status(CommandId::Record).reason,
              QStringLiteral("「録画の設定」の画面が開いています"));
    EXPECT_TRUE(dialog->windowSizeButton()->isChecked()) << "the window's size by default";

    using Format = LiveRecordOptions::Format;
    const struct {
        Format format;
        bool subtitles, transparent;
    } formats[] = {{Format::Mp4, true, false},
                   {Format::Mov, true, true},
                   {Format::Mkv, true, false},
                   {Format::Webm, true, true},
                   {Format::Folder, false, true}};
    for (const auto &f : formats) {
        dialog->formatBox()->setCurrentIndex(dialog->formatBox()->findData(static_cast<int>(f.format)));
        EXPECT_EQ(dialog->subtitlesBox()->isEnabled(), f.subtitles) << dialog->formatBox()->currentText().toStdString();
        EXPECT_EQ(dialog->transparentBox()->isEnabled(), f.transparent)
            << dialog->formatBox()->currentText().toStdString();
    }
    dialog->formatBox()->setCurrentIndex(dialog->formatBox()->findData(static_cast<int>(Format::Mov)));
    dialog->subtitlesBox()->setChecked(true);
    dialog->transparentBox()->setChecked(true);
    EXPECT_FALSE(dialog->widthBox()->isEnabled());
    dialog->canvasButton()->setChecked(true);
    EXPECT_TRUE(dialog->widthBox()->isEnabled());
    dialog->widthBox()->setValue(1081); // a video's sides are even
    dialog->heightBox()->setValue(1920);
    dialog->accept();
    EXPECT_EQ(openRecordOptions(), nullptr);
    EXPECT_TRUE(h.sim.commandModel().status(CommandId::Record).enabled);
    LiveRecordOptions expected;
    expected.format = Format::Mov;
    expected.subtitles = true;
    expected.canvas = QSize(1080, 1920);
    expected.transparent = true;
    EXPECT_EQ(live().options(), expected);
    EXPECT_TRUE(live().optionsChanged());

    button->click();
    dialog = openRecordOptions();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->options(), expected) << "the dialog shows the options in force";
    dialog->formatBox()->setCurrentIndex(dialog->formatBox()->findData(static_cast<int>(Format::Mp4)));
    dialog->reject();
    EXPECT_EQ(live().options(), expected);
    EXPECT_TRUE(h.messages.shown.empty());
}

// The options are saved with the other settings at the end, only once
// changed, and the next start reads them.
TEST_F(LiveRecord, TheOptionsAreSavedWithTheSettingsAndReadAtTheNextStart)
{
    QTemporaryDir settings;
    h.sim.store().setSettingsFolders(settings.path(), settings.path());
    const QString file = QDir(settings.path()).filePath(Simulator::baseName() + QStringLiteral(".record.ini"));
    LiveRecordOptions chosen;
    chosen.format = LiveRecordOptions::Format::Webm;
    chosen.canvas = QSize(1920, 1080);
    chosen.transparent = true;
    live().setOptions(chosen);
    h.sim.endWithoutAsking();
    EXPECT_EQ(test::readFile(file),
              QByteArray("[record]\nformat=webm\nsubtitles=false\ncanvas=1920x1080\ntransparent=true\n"));
    EXPECT_EQ(h.sim.exitCode(), 0);

    test::SimulatorHarness next;
    next.sim.store().setSettingsFolders(settings.path(), settings.path());
    next.startOnSample();
    EXPECT_EQ(next.sim.liveRecorder().options(), chosen);
    EXPECT_FALSE(next.sim.liveRecorder().optionsChanged());
    ASSERT_TRUE(QFile::remove(file));
    next.sim.endWithoutAsking();
    EXPECT_FALSE(QFileInfo::exists(file)) << "unchanged options are not written";
}

// An encoder that has fallen behind: every other frame would wait.
class SlowWriter final : public MediaWriter {
public:
    bool open(const QString &, const VideoFormat &, QString *) override { return true; }
    bool addFrame(const QImage &, FrameRows) override
    {
        ++added;
        return true;
    }
    bool busy() const override { return (added + skipped) % 2 == 1; }
    bool skipFrames(std::int64_t count) override
    {
        skipped += count;
        return true;
    }
    bool addAudio(const std::int16_t *, std::size_t) override { return true; }
    bool finish(QString *) override { return true; }
    QString error() const override { return {}; }
    std::int64_t added = 0, skipped = 0;
};

TEST_F(LiveRecord, AFrameTheWriterCannotTakeIsSkippedAndCounted)
{
    SlowWriter *writer = nullptr;
    live().makeWriter = [&writer](const LiveRecordOptions &) {
        auto w = std::make_unique<SlowWriter>();
        writer = w.get();
        return w;
    };
    toggle()->click();
    ASSERT_NE(writer, nullptr);
    h.time.advance(2s);
    EXPECT_EQ(writer->added + writer->skipped, 61) << "every frame's time has its frame or its gap";
    EXPECT_EQ(live().framesWritten(), writer->added);
    EXPECT_EQ(live().framesSkipped(), writer->skipped);
    EXPECT_EQ(writer->skipped, 30);
    toggle()->click();
    waitForFinish();
}

} // namespace
} // namespace mirtos

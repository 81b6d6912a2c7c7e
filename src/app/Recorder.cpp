#include "app/Recorder.h"

#include "app/Simulator.h"
#include "base/MessageService.h"
#include "base/SafeFile.h"
#include "base/SystemErrors.h"
#include "core/TripDrive.h"
#include "record/VideoWriter.h"
#include "sound/OfflineMixer.h"
#include "sound/Speaker.h"

#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace mirtos {

QSize recordingFrameSize(int scale)
{
    const QSize board = BoardScene::logicalSize() * scale;
    static constexpr QSize kCommon[] = {{640, 360}, {1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    for (const QSize &s : kCommon)
        if (s.width() >= board.width() && s.height() >= board.height())
            return s;
    return QSize((board.width() + 1) / 2 * 2, (board.height() + 1) / 2 * 2);
}

RecordingLayout recordingLayout(const RecordOptions &options)
{
    const QSize design = BoardScene::logicalSize();
    const QSize frame = options.canvas.value_or(recordingFrameSize(options.scale));
    QSize board = design * options.scale;
    if (options.canvas && !options.scaleFixed) {
        const double s = std::min(static_cast<double>(frame.width()) / design.width(),
                                  static_cast<double>(frame.height()) / design.height());
        board = QSize(std::min(frame.width(), qRound(design.width() * s)),
                      std::min(frame.height(), qRound(design.height() * s)));
    }
    return {frame, QRect(QPoint((frame.width() - board.width()) / 2, (frame.height() - board.height()) / 2), board)};
}

namespace {

void printErr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

QString clockText(double seconds)
{
    const int s = std::max(0, static_cast<int>(seconds + 0.5));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString progressText(const RecordProgress &progress, bool terminal, bool last, const QString &path)
{
    if (last) {
        const QString line = QStringLiteral("mirtos: 録画しました：%1 秒、%2 フレーム（%3）")
                                 .arg(progress.recorded, 0, 'f', 1)
                                 .arg(progress.frames)
                                 .arg(path);
        return terminal ? u'\r' + line + QStringLiteral("\x1b[K\n") : line + u'\n';
    }
    if (!terminal)
        return {};
    QString line = QStringLiteral("\rmirtos: 録画中 ");
    const bool share = progress.total && *progress.total > 0;
    const double done = share ? std::clamp(progress.recorded / *progress.total, 0.0, 1.0) : 0.0;
    if (share)
        line += QStringLiteral("%1%（%2 / %3 秒）")
                    .arg(static_cast<int>(100 * done))
                    .arg(progress.recorded, 0, 'f', 1)
                    .arg(*progress.total, 0, 'f', 1);
    else
        line += QStringLiteral("%1 秒").arg(progress.recorded, 0, 'f', 1);
    if (progress.stop >= 0 && progress.stops > 0)
        line += QStringLiteral("  停留所 %1/%2").arg(progress.stop + 1).arg(progress.stops);
    line += QStringLiteral("  経過 ") + clockText(progress.elapsed);
    if (share && progress.recorded > 0 && done < 1)
        line += QStringLiteral("  残り 約 ") +
                clockText(progress.elapsed * (*progress.total - progress.recorded) / progress.recorded);
    // Clears what a longer line before left on the terminal.
    return line + QStringLiteral("\x1b[K");
}

std::unique_ptr<MediaWriter> openMediaWriter(const RecordOptions &options, QSize frameSize, int sampleRate,
                                             QString *error)
{
    VideoFormat format;
    format.size = frameSize;
    format.fps = options.fps;
    format.sampleRate = sampleRate;
    std::unique_ptr<MediaWriter> writer;
    if (options.folder)
        writer = std::make_unique<FrameFolderWriter>();
    else
        writer = std::make_unique<VideoWriter>(options.encoding);
    if (!writer->open(options.path, format, error))
        return nullptr;
    if (const QString notice = writer->notice(); !notice.isEmpty())
        printErr(QStringLiteral("mirtos: %1\n").arg(notice));
    return writer;
}

Recorder::Recorder(Simulator &sim, ManualClock &clock, OfflineMixer &mixer, Speaker *speaker, RecordOptions options,
                   std::unique_ptr<MediaWriter> sink, QObject *parent)
    : QObject(parent), sim_(sim), clock_(clock), mixer_(mixer), speaker_(speaker), options_(std::move(options)),
      sink_(std::move(sink)), sampleRate_(mixer.sampleRate()), layout_(recordingLayout(options_)),
      board_(layout_.board.size(), options_.background, options_.chroma),
      captions_(sim, options_.encoding.subtitles && !options_.folder)
{
    tick_.setSingleShot(true);
    connect(&tick_, &QTimer::timeout, this, &Recorder::tick);
    connect(&sim_.drive(), &TripDrive::finished, this, &Recorder::driveFinished);
    connect(&sim_, &Simulator::rowShown, this, &Recorder::rowShown);
}

Recorder::~Recorder() = default;

void Recorder::start()
{
    origin_ = clock_.now();
    mixer_.setOrigin(origin_);
    wall_.start();
    if (options_.duration)
        end_ = origin_ + std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(*options_.duration));
    sim_.postSetRoute(1, [this](bool ok) { routeSet(ok); });
    later(0);
}

Clock::TimePoint Recorder::frameTime(std::int64_t n) const
{
    // Whole nanoseconds, rounded down, so no error adds up over frames.
    return origin_ + Clock::Duration(n * 1'000'000'000 / options_.fps);
}

std::int64_t Recorder::frameSample(std::int64_t n) const
{
    return n * sampleRate_ / options_.fps;
}

void Recorder::later(int ms)
{
    tick_.start(ms);
}

void Recorder::routeSet(bool ok)
{
    routeDone_ = true;
    if (!ok) // its message has been shown
        return end(1);
    if (options_.drive)
        sim_.commandModel().trigger(CommandId::DrivePlay);
}

void Recorder::driveFinished()
{
    // --duration alone sets the length, longer or shorter than the trip.
    if (options_.duration || end_)
        return;
    // The last stop has its dwell, as the first: one interval of trip time.
    const TripDrive &drive = sim_.drive();
    driveDone_ = true;
    dwellEnds_ = clock_.now() + std::chrono::duration_cast<Clock::Duration>(drive.interval()) / drive.speed();
}

void Recorder::rowShown()
{
    // Events due by the frame being made run before it is painted.
    if (!ended_)
        captions_.rowShown(frame_ * 1000 / options_.fps);
}

bool Recorder::updateCue()
{
    if (captions_.update(frame_ * 1000 / options_.fps, *sink_))
        return true;
    showMessage(sink_->error(), MessageKind::Error);
    return false;
}

bool Recorder::writeBesideVideo()
{
    if (options_.folder)
        return true;
    const WriteResult written = writeFilesSafely(captions_.besideFiles(options_.path));
    if (written)
        return true;
    showMessage(cannotWriteText(written.path, written.error), MessageKind::Error);
    return false;
}

bool Recorder::preparing() const
{
    return (speaker_ && speaker_->preparing()) || sim_.announcements().preparing();
}

bool Recorder::quiet() const
{
    if (sim_.controls().announcing() || sim_.announcements().Speaking())
        return false;
    if (preparing())
        return false;
    return !mixer_.soundsAfter(clock_.now());
}

void Recorder::tick()
{
    if (ended_)
        return;
    // A line being made into speech starts at the sample it was asked for:
    // time stands still until its samples are there.
    if (preparing())
        return later(1);
    const Clock::TimePoint target = frameTime(frame_);
    // Every call due by this frame runs at its own time, the events it posts
    // handled before the next.
    if (const auto due = clock_.nextDue(); due && *due <= target) {
        clock_.runNext();
        return later(0);
    }
    if (clock_.now() < target)
        clock_.advance(target - clock_.now());

    if (options_.untilStop && !end_ && options_.drive) {
        // The stop asked for ends when the drive leaves it (the last stop
        // when the drive has finished).
        const TripDrive &drive = sim_.drive();
        const int row = *options_.untilStop - 1;
        if (drive.state() == TripDrive::State::Playing && drive.row() == row && row + 1 < drive.rowCount())
            end_ = clock_.now() + (drive.showTime(row + 1) - drive.tripTime()) / drive.speed();
    }
    if (driveDone_ && !end_ && quiet())
        end_ = std::max(dwellEnds_, clock_.now() + kTail);
    if (end_ && target >= *end_) {
        if (!writeAudioUpTo(frameSample(frame_)))
            return end(3);
        QString error;
        // A stop shown at the end frame is not in the video.
        if (!captions_.finish(frame_ * 1000 / options_.fps, *sink_)) {
            showMessage(sink_->error(), MessageKind::Error);
            return end(3);
        }
        if (!sink_->finish(&error)) {
            showMessage(error, MessageKind::Error);
            return end(3);
        }
        if (!writeBesideVideo())
            return end(3);
        showProgress(true);
        return end(0);
    }
    // The sound of the frame before is complete now: every sound that starts
    // in it has started.
    if (!writeAudioUpTo(frameSample(frame_)) || !updateCue() || !writeFrame())
        return end(3);
    showProgress(false);
    ++frame_;
    later(0);
}

bool Recorder::writeAudioUpTo(std::int64_t sample)
{
    if (sample <= samplesWritten_)
        return true;
    const auto frames = static_cast<std::size_t>(sample - samplesWritten_);
    audio_.resize(frames * 2);
    mixer_.render(audio_.data(), frames);
    samplesWritten_ = sample;
    if (sink_->addAudio(audio_.data(), frames))
        return true;
    showMessage(sink_->error(), MessageKind::Error);
    return false;
}

bool Recorder::writeFrame()
{
    const QImage &frame = paintFrame();
    if (sink_->addFrame(frame, changedRows_))
        return true;
    showMessage(sink_->error(), MessageKind::Error);
    return false;
}

const QImage &Recorder::paintFrame()
{
    if (frameImage_.isNull()) {
        const bool alpha = options_.background == BoardScene::Background::Transparent;
        frameImage_ = QImage(layout_.frame, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        frameImage_.fill(options_.background == BoardScene::Background::Chroma ? options_.chroma
                         : alpha                                               ? QColor(Qt::transparent)
                                                                               : QColor(Qt::black));
    }
    const BoardFrames::Change change = board_.update(sim_.board().scene());
    // The writer is told the rows that changed; none leaves the frame as it was.
    changedRows_ = FrameRows{0, 0};
    if (change.kind == BoardFrames::Change::Kind::Nothing)
        return frameImage_;
    const QImage &board = board_.image();
    const QRect inFrame = change.rect.translated(layout_.board.topLeft());
    const auto bytes = static_cast<size_t>(change.rect.width()) * 4;
    for (int y = 0; y < change.rect.height(); ++y)
        std::memcpy(frameImage_.scanLine(inFrame.top() + y) + inFrame.left() * 4,
                    board.constScanLine(change.rect.top() + y) + change.rect.left() * 4, bytes);
    changedRows_ = FrameRows{inFrame.top(), inFrame.top() + inFrame.height()};
    return frameImage_;
}

std::optional<Clock::TimePoint> Recorder::foreseenEnd() const
{
    if (end_)
        return end_;
    if (driveDone_)
        return std::max(dwellEnds_, clock_.now() + kTail);
    const TripDrive &drive = sim_.drive();
    const int rows = drive.rowCount();
    if (!options_.drive || drive.state() != TripDrive::State::Playing || rows <= 0)
        return std::nullopt;
    // The timetable as it stands: until the stop after the one asked for
    // shows, or the last stop's dwell.
    const int row = options_.untilStop ? std::min(*options_.untilStop - 1, rows - 1) : rows - 1;
    if (row + 1 < rows)
        return clock_.now() + (drive.showTime(row + 1) - drive.tripTime()) / drive.speed();
    const Clock::Duration dwell = std::chrono::duration_cast<Clock::Duration>(drive.interval()) / drive.speed();
    return clock_.now() + (drive.showTime(row) - drive.tripTime()) / drive.speed() + std::max(dwell, kTail);
}

void Recorder::showProgress(bool last)
{
    // About once a second of the recording, and at the end.
    if (!last && (!options_.terminal || frame_ % options_.fps != 0))
        return;
    RecordProgress progress;
    progress.recorded = static_cast<double>(frame_) / options_.fps;
    progress.frames = frame_;
    if (const auto end = foreseenEnd())
        progress.total = std::chrono::duration<double>(*end - origin_).count();
    progress.elapsed = options_.wallSeconds ? options_.wallSeconds() : wall_.elapsed() / 1000.0;
    progress.stop = sim_.route().CurRow;
    progress.stops = sim_.route().RowCount;
    say(progressText(progress, options_.terminal, last, options_.path));
}

void Recorder::say(const QString &text) const
{
    if (text.isEmpty())
        return;
    if (options_.print)
        options_.print(text);
    else
        printErr(text);
}

void Recorder::end(int code)
{
    if (ended_)
        return;
    ended_ = true;
    tick_.stop();
    if (options_.terminal && code != 0) // the progress line stays
        say(QStringLiteral("\n"));
    sink_.reset(); // an unfinished file goes with its writer
    Q_EMIT finished(code);
}

} // namespace mirtos

#include "moc_Recorder.cpp"

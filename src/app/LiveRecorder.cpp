#include "app/LiveRecorder.h"

#include "app/Simulator.h"
#include "base/MessageService.h"
#include "base/SafeFile.h"
#include "base/SystemErrors.h"
#include "record/FrameFolderWriter.h"
#include "record/VideoWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace mirtos {

namespace {

// Characters no common file system takes in a name, and controls.
QString safeForFileName(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            out += u'_';
        else
            out += c;
    }
    return out.trimmed();
}

} // namespace

LiveRecorder::LiveRecorder(Simulator &sim, QObject *parent) : QObject(parent), sim_(sim)
{
    finisher_.setMaxThreadCount(1);
    makeWriter = [](const LiveRecordOptions &options) -> std::unique_ptr<MediaWriter> {
        if (options.format == LiveRecordOptions::Format::Folder)
            return std::make_unique<FrameFolderWriter>();
        VideoEncoding encoding;
        encoding.subtitles = options.subtitlesWritten();
        encoding.alpha = options.transparentWritten();
        return std::make_unique<VideoWriter>(encoding);
    };
    connect(&sim_, &Simulator::rowShown, this, &LiveRecorder::rowShown);
}

LiveRecorder::~LiveRecorder()
{
    if (state_ == State::Recording) {
        mirtos::clock().cancel(timer_);
        endSound();
    }
    // The finish's thread still holds the writer; an unfinished file goes
    // with it.
    writer_.reset();
    finisher_.waitForDone();
}

QString LiveRecorder::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

QString LiveRecorder::fileName(const QString &route, const QDateTime &at, const QString &suffix)
{
    const QString name = safeForFileName(route);
    const QString stamp = at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return (name.isEmpty() ? QStringLiteral("mirtos-") : QStringLiteral("mirtos-系統") + name + u'-') + stamp +
           (suffix.isEmpty() ? QString() : u'.' + suffix);
}

QSize LiveRecorder::boardFrameSize(const QWidget &board)
{
    const qreal dpr = board.devicePixelRatioF();
    const int w = std::max(2, qRound(board.width() * dpr) / 2 * 2);
    const int h = std::max(2, qRound(board.height() * dpr) / 2 * 2);
    return {w, h};
}

bool LiveRecorder::writerBusy() const
{
    return writer_ && writer_->busy();
}

void LiveRecorder::setState(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    Q_EMIT stateChanged(state);
}

bool LiveRecorder::start()
{
    if (state_ != State::Idle)
        return state_ == State::Recording;
    const QString dir = folder();
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        showMessage(QStringLiteral("録画を始められません：ビデオのフォルダ %1 を作れません。")
                        .arg(QDir::toNativeSeparators(dir)),
                    MessageKind::Error);
        return false;
    }
    // A second recording in the same second gets a number.
    const LiveRecordOptions options = options_;
    const bool folderOut = options.format == LiveRecordOptions::Format::Folder;
    const QString ending = folderOut ? QString() : u'.' + options.suffix();
    const QString stem = fileName(sim_.route().RouteNo, QDateTime::currentDateTime(), QString());
    const auto taken = [folderOut](const QString &p) {
        return QFileInfo::exists(p) ||
               QFileInfo::exists(folderOut ? FrameFolderWriter::temporaryPath(p) : VideoWriter::temporaryPath(p));
    };
    QString path = QDir(dir).filePath(stem + ending);
    for (int n = 2; taken(path); ++n)
        path = QDir(dir).filePath(stem + QStringLiteral("-%1").arg(n) + ending);

    sampleRate_ = tap_.sampleRate > 0 ? tap_.sampleRate : 44100;
    size_ = options.canvasWritten().value_or(boardFrameSize(sim_.board()));
    std::unique_ptr<MediaWriter> writer = makeWriter(options);
    QString error;
    if (!writer->open(path, VideoFormat{size_, kFps, sampleRate_}, &error)) {
        showMessage(QStringLiteral("録画を始められません：%1").arg(error), MessageKind::Error);
        return false;
    }
    writer_ = std::move(writer);
    recording_ = options;
    path_ = path;
    written_ = skipped_ = silentSamples_ = 0;
    next_ = 0;
    frame_ = QImage();
    lastScene_.reset();
    {
        std::lock_guard lock(soundMutex_);
        sound_.clear();
    }
    // The device runs while recording, so the track has no gaps.
    tapped_ = static_cast<bool>(tap_.observe);
    if (tapped_) {
        if (tap_.hold)
            tap_.hold();
        tap_.observe([this](const std::uint8_t *bytes, int length) { addMixed(bytes, length); });
    }
    origin_ = mirtos::clock().now();
    // The stop on the board now is the first chapter's.
    captions_.emplace(sim_, options.subtitlesWritten());
    captions_->rowShown(0);
    setState(State::Recording);
    scheduleFrame();
    return true;
}

void LiveRecorder::rowShown()
{
    if (state_ != State::Recording || !captions_)
        return;
    // The first frame painted from now: the next one, or the one a late
    // frame skips to.
    const std::int64_t elapsed = (mirtos::clock().now() - origin_).count();
    const std::int64_t due = (elapsed * kFps + 999'999'999) / 1'000'000'000;
    captions_->rowShown(std::max(next_, due) * 1000 / kFps);
}

void LiveRecorder::scheduleFrame()
{
    // Whole nanoseconds from the start, so no error adds up over frames.
    const Clock::TimePoint due = origin_ + Clock::Duration(next_ * 1'000'000'000 / kFps);
    const Clock::Duration delay = std::max(due - mirtos::clock().now(), Clock::Duration::zero());
    timer_ = mirtos::clock().callAfter(delay, [this] { frameDue(); });
}

void LiveRecorder::frameDue()
{
    timer_ = 0;
    if (state_ != State::Recording)
        return;
    // Frames whose time went by while the interface was busy are left out:
    // the last picture shows on for them.
    const std::int64_t latest = (mirtos::clock().now() - origin_).count() * kFps / 1'000'000'000;
    if (latest > next_) {
        if (!writer_->skipFrames(latest - next_))
            return fail(writer_->error());
        skipped_ += latest - next_;
        next_ = latest;
    }
    handAudio(tapped_);
    if (!writer_)
        return;
    // The cue shows on skipped frames as on painted ones.
    if (!captions_->update(next_ * 1000 / kFps, *writer_))
        return fail(writer_->error());
    if (writer_->busy()) {
        if (!writer_->skipFrames(1))
            return fail(writer_->error());
        ++skipped_;
    } else {
        if (!writer_->addFrame(paintFrame()))
            return fail(writer_->error());
        ++written_;
    }
    ++next_;
    scheduleFrame();
}

void LiveRecorder::addMixed(const std::uint8_t *bytes, int length)
{
    if (!bytes || length <= 0)
        return;
    const auto samples = static_cast<std::size_t>(length) / sizeof(std::int16_t);
    std::lock_guard lock(soundMutex_);
    const std::size_t at = sound_.size();
    sound_.resize(at + samples);
    std::memcpy(sound_.data() + at, bytes, samples * sizeof(std::int16_t));
}

void LiveRecorder::handAudio(bool fromTap)
{
    handing_.clear();
    if (fromTap) {
        std::lock_guard lock(soundMutex_);
        handing_.swap(sound_);
    } else {
        // Silence up to the end of the frame about to be written.
        const std::int64_t upTo = (next_ + 1) * sampleRate_ / kFps;
        if (upTo > silentSamples_)
            handing_.assign(static_cast<std::size_t>(upTo - silentSamples_) * 2, 0);
        silentSamples_ = std::max(silentSamples_, upTo);
    }
    // A left-over odd sample waits for its partner.
    const std::size_t frames = handing_.size() / 2;
    if (handing_.size() % 2 != 0) {
        std::lock_guard lock(soundMutex_);
        sound_.insert(sound_.begin(), handing_.back());
        handing_.pop_back();
    }
    if (frames > 0 && !writer_->addAudio(handing_.data(), frames))
        fail(writer_->error());
}

const QImage &LiveRecorder::paintFrame()
{
    BoardScene scene = sim_.board().scene();
    scene.outline = false;
    // Alpha only where it was asked for and the format keeps it.
    const bool alpha = recording_.transparentWritten();
    if (alpha)
        scene.background = BoardScene::Background::Transparent;
    else if (scene.background == BoardScene::Background::Transparent)
        scene.background = BoardScene::Background::Face;
    // The board fitted into the picture as the window fits it.
    const QSizeF logical(BoardScene::logicalSize());
    const qreal f = std::min(size_.width() / logical.width(), size_.height() / logical.height());
    const QSizeF boardSize = logical * f;
    const QRectF target(QPointF((size_.width() - boardSize.width()) / 2, (size_.height() - boardSize.height()) / 2),
                        boardSize);
    const bool whole = frame_.isNull() || !lastScene_ || !lastScene_->sameBesideStrip(scene);
    if (whole) {
        if (frame_.isNull())
            frame_ = QImage(size_, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        frame_.fill(alpha                                                ? QColor(Qt::transparent)
                    : scene.background == BoardScene::Background::Chroma ? scene.chroma
                                                                         : QColor(Qt::black));
        QPainter p(&frame_);
        scene.paint(p, target);
        lastScene_ = scene;
    } else if (scene.strip) {
        // Only the strip may have moved.
        QPainter p(&frame_);
        p.setClipRect(BoardScene::stripPixels(target));
        scene.paint(p, target);
    }
    return frame_;
}

void LiveRecorder::endSound()
{
    if (!tapped_)
        return;
    tap_.observe({}); // no buffer arrives after this
    if (tap_.release)
        tap_.release();
    tapped_ = false;
}

void LiveRecorder::fail(const QString &why)
{
    if (state_ != State::Recording)
        return;
    mirtos::clock().cancel(timer_);
    timer_ = 0;
    endSound();
    showMessage(QStringLiteral("録画を続けられません：%1").arg(why), MessageKind::Error);
    // The unfinished file goes with its writer, away from the interface thread.
    std::shared_ptr<MediaWriter> writer(writer_.release());
    finisher_.start([writer]() mutable { writer.reset(); });
    setState(State::Idle);
}

void LiveRecorder::stop(std::function<void()> done)
{
    if (state_ == State::Idle) {
        if (done)
            done();
        return;
    }
    if (done)
        waiting_.push_back(std::move(done));
    if (state_ == State::Finishing)
        return;
    mirtos::clock().cancel(timer_);
    timer_ = 0;
    // The sound mixed until now ends the track.
    const bool tapped = tapped_;
    endSound();
    if (tapped)
        handAudio(true);
    if (state_ != State::Recording) // its failure has been told
        return finished(false, {});
    // The video ends where the next frame would begin.
    if (!captions_->finish(next_ * 1000 / kFps, *writer_)) {
        fail(writer_->error());
        return finished(false, {});
    }
    std::vector<FileToWrite> beside;
    if (recording_.format != LiveRecordOptions::Format::Folder)
        beside = captions_->besideFiles(path_);
    setState(State::Finishing);
    std::shared_ptr<MediaWriter> writer(writer_.release());
    finisher_.start([this, writer, beside = std::move(beside)] {
        QString error;
        bool ok = writer->finish(&error);
        if (ok) {
            const WriteResult written = writeFilesSafely(beside);
            ok = bool(written);
            if (!ok)
                error = cannotWriteText(written.path, written.error);
        }
        QMetaObject::invokeMethod(
            this, [this, ok, error] { finished(ok, error); }, Qt::QueuedConnection);
    });
}

void LiveRecorder::finished(bool ok, const QString &error)
{
    setState(State::Idle);
    const QString text = ok ? QStringLiteral("録画を保存しました：%1").arg(QDir::toNativeSeparators(path_))
                            : QStringLiteral("録画を保存できません：%1").arg(error);
    const MessageKind kind = ok ? MessageKind::Information : MessageKind::Error;
    std::vector<std::function<void()>> waiting;
    waiting.swap(waiting_);
    if (!error.isEmpty() || ok) {
        showMessageThen(Message{kind, {}, text, {}}, [waiting = std::move(waiting)] {
            for (const auto &done : waiting)
                done();
        });
        return;
    }
    for (const auto &done : waiting)
        done();
}

} // namespace mirtos

#include "moc_LiveRecorder.cpp"

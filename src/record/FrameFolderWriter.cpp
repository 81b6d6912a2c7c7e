#include "record/FrameFolderWriter.h"
#include "record/OutputTarget.h"
#include "record/WriterState.h"

#include "base/SystemErrors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace mirtos {

namespace {

constexpr int kWavHeaderBytes = 44;
// PNG's zlib level 2 (Qt's quality 70): a board's flat areas still pack
// well, at a fraction of the default level's time.
constexpr int kPngQuality = 70;

QString folderCannotWrite(const QString &path, const QString &why)
{
    return cannotWriteText(path, why);
}

QByteArray wavHeader(int sampleRate, std::uint32_t dataBytes)
{
    QByteArray h(kWavHeaderBytes, '\0');
    auto *p = reinterpret_cast<uchar *>(h.data());
    const auto u32 = [&](int at, std::uint32_t v) { qToLittleEndian(v, p + at); };
    const auto u16 = [&](int at, std::uint16_t v) { qToLittleEndian(v, p + at); };
    std::memcpy(p, "RIFF", 4);
    u32(4, 36 + dataBytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1); // PCM
    u16(22, 2); // stereo
    u32(24, static_cast<std::uint32_t>(sampleRate));
    u32(28, static_cast<std::uint32_t>(sampleRate) * 4);
    u16(32, 4);
    u16(34, 16);
    std::memcpy(p + 36, "data", 4);
    u32(40, dataBytes);
    return h;
}

// A folder holding only what this writer puts there (left by a recording
// that was killed) may be cleared; anything else is the user's.
bool holdsOnlyFrameFiles(const QString &dir)
{
    static const QRegularExpression ours(QStringLiteral("^(frame[0-9]{6}\\.png|audio\\.wav)$"));
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries)
        if (!e.isFile() || e.isSymLink() || !ours.match(e.fileName()).hasMatch())
            return false;
    return true;
}

} // namespace

// A picture to compress, and the number of frames in a row that show it.
struct PngUnit {
    QImage image; // given up once compressed
    QByteArray png;
    std::int64_t count = 1;
    bool ready = false;
    bool failed = false;
};

struct FrameFolderWriter::Impl : record::WriterState {
    QString path;
    QString temp;
    VideoFormat format;
    QFile wav;
    std::uint64_t dataBytes = 0;
    int frames = 0;
    bool haveLast = false;
    qint64 lastKey = 0;
    QByteArray lastPng; // of the last picture written

    // The pool: the units in frame order, those not yet taken by a thread,
    // and the threads. A deque keeps the units in place as it grows.
    int threads = 1;
    std::deque<PngUnit> units;  // guarded by `mutex`
    std::deque<PngUnit *> todo; // guarded by `mutex`
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake; // for the threads: work, or the stop
    std::condition_variable done; // for the caller: a unit compressed
    bool stopping = false;        // guarded by `mutex`

    ~Impl() { stopWorkers(); }

    bool usable() { return record::WriterState::usable(QStringLiteral("書き出し先のフォルダが開かれていません。")); }

    void work();
    void stopWorkers();
    // The next `count` frames show the last picture given.
    void repeatLast(std::int64_t count);
    // Writes the compressed units at the front, waiting while more than
    // `pending` are left.
    bool writeReady(std::size_t pending);
    bool writeFile(const QByteArray &png);
};

void FrameFolderWriter::Impl::work()
{
    for (;;) {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !todo.empty(); });
        if (stopping)
            return;
        PngUnit *unit = todo.front();
        todo.pop_front();
        const QImage image = std::move(unit->image);
        lock.unlock();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        const bool ok = image.save(&buffer, "PNG", kPngQuality);
        lock.lock();
        unit->png = std::move(png);
        unit->failed = !ok;
        unit->ready = true;
        lock.unlock();
        done.notify_all();
    }
}

void FrameFolderWriter::Impl::stopWorkers()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
        todo.clear();
    }
    wake.notify_all();
    for (std::thread &t : workers)
        t.join();
    workers.clear();
}

void FrameFolderWriter::Impl::repeatLast(std::int64_t count)
{
    std::lock_guard lock(mutex);
    if (units.empty())
        units.push_back(PngUnit{QImage(), lastPng, count, true, false});
    else
        units.back().count += count;
}

bool FrameFolderWriter::Impl::writeFile(const QByteArray &png)
{
    QFile file(QDir(temp).filePath(frameFileName(frames + 1)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(png) != png.size() || !file.flush())
        return fail(folderCannotWrite(path, systemErrorReason(file.errorString())));
    ++frames;
    return true;
}

bool FrameFolderWriter::Impl::writeReady(std::size_t pending)
{
    std::unique_lock lock(mutex);
    while (!units.empty() && (units.front().ready || units.size() > pending)) {
        done.wait(lock, [&] { return units.front().ready; });
        PngUnit unit = std::move(units.front());
        units.pop_front();
        lock.unlock();
        if (unit.failed)
            return fail(folderCannotWrite(path, QStringLiteral("PNG に変換できません")));
        lastPng = unit.png;
        for (std::int64_t i = 0; i < unit.count; ++i)
            if (!writeFile(unit.png))
                return false;
        lock.lock();
    }
    return true;
}

FrameFolderWriter::FrameFolderWriter(int threads) : d_(std::make_unique<Impl>())
{
    d_->threads = threads > 0 ? threads : std::clamp(QThread::idealThreadCount(), 1, 8);
}

FrameFolderWriter::~FrameFolderWriter()
{
    d_->stopWorkers();
    if (!d_->opened || d_->finished)
        return;
    d_->wav.close();
    QDir(d_->temp).removeRecursively();
}

QString FrameFolderWriter::temporaryPath(const QString &path)
{
    QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return p + QStringLiteral(".part");
}

QString FrameFolderWriter::frameFileName(int n)
{
    return QStringLiteral("frame%1.png").arg(n, 6, 10, QLatin1Char('0'));
}

bool FrameFolderWriter::open(const QString &path, const VideoFormat &format, QString *error)
{
    Impl &d = *d_;
    const auto failed = [&](const QString &text) {
        d.fail(text);
        if (error)
            *error = d.error;
        return false;
    };
    if (d.opened || !d.error.isEmpty())
        return failed(QStringLiteral("書き出し先のフォルダはすでに開かれています。"));
    const OutputTarget target = outputTarget(path, true);
    d.path = target.path.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : target.path;
    d.temp = temporaryPath(d.path);
    d.format = format;
    if (format.size.isEmpty() || format.fps <= 0 || format.sampleRate <= 0)
        return failed(
            QStringLiteral(
                "画像の大きさ（%1×%2）、フレームレート（%3）、サンプリング周波数（%4）は正でなければなりません。")
                .arg(format.size.width())
                .arg(format.size.height())
                .arg(format.fps)
                .arg(format.sampleRate));
    if (!target.error.isEmpty())
        return failed(folderCannotWrite(d.path, target.error));
    const QFileInfo there(d.path);
    if (there.exists() && !there.isDir())
        return failed(folderCannotWrite(d.path, QStringLiteral("同じ名前のファイルがあります")));
    if (there.isDir() && !QDir(d.path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return failed(
            QStringLiteral("フォルダ %1 はすでにあり、空ではありません。").arg(QDir::toNativeSeparators(d.path)));
    const QFileInfo temp(d.temp);
    if (temp.exists() || temp.isSymLink()) {
        if (!temp.isDir() || temp.isSymLink() || !holdsOnlyFrameFiles(d.temp) || !QDir(d.temp).removeRecursively())
            return failed(folderCannotWrite(
                d.path, QStringLiteral("作業用の %1 がすでにあります").arg(QDir::toNativeSeparators(d.temp))));
    }
    std::error_code ec;
    if (!std::filesystem::create_directory(std::filesystem::path(QFile::encodeName(d.temp).toStdString()), ec))
        return failed(folderCannotWrite(d.path, systemErrorReason(ec ? ec.value() : EEXIST)));
    d.opened = true;
    d.wav.setFileName(QDir(d.temp).filePath(QStringLiteral("audio.wav")));
    if (!d.wav.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        d.wav.write(wavHeader(format.sampleRate, 0)) != kWavHeaderBytes)
        return failed(folderCannotWrite(d.path, systemErrorReason(d.wav.errorString())));
    try {
        for (int i = 0; i < d.threads; ++i)
            d.workers.emplace_back([&d] { d.work(); });
    } catch (const std::system_error &e) {
        return failed(folderCannotWrite(d.path, systemErrorReason(e.code().value())));
    }
    return true;
}

bool FrameFolderWriter::addFrame(const QImage &frame, FrameRows)
{
    Impl &d = *d_;
    if (!d.usable())
        return false;
    if (frame.size() != d.format.size)
        return d.fail(record::frameSizeMismatchText(frame.size(), d.format.size));
    // The same picture again is the same file: its bytes are written again
    // without compressing the PNG anew.
    if (d.haveLast && frame.cacheKey() == d.lastKey) {
        d.repeatLast(1);
    } else {
        {
            std::lock_guard lock(d.mutex);
            d.units.push_back(PngUnit{frame, {}, 1, false, false});
            d.todo.push_back(&d.units.back());
        }
        d.wake.notify_one();
        d.lastKey = frame.cacheKey();
        d.haveLast = true;
    }
    // Two pictures a thread keep every thread busy while the caller paints.
    return d.writeReady(2 * static_cast<std::size_t>(d.threads));
}

bool FrameFolderWriter::skipFrames(std::int64_t count)
{
    Impl &d = *d_;
    if (!d.usable())
        return false;
    // A folder has a picture for every frame's time: the last one again.
    if (d.haveLast && count > 0)
        d.repeatLast(count);
    return d.writeReady(2 * static_cast<std::size_t>(d.threads));
}

bool FrameFolderWriter::addAudio(const std::int16_t *interleavedStereo, std::size_t frames)
{
    Impl &d = *d_;
    if (!d.usable())
        return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(frames) * 4;
    if (d.dataBytes + bytes > std::numeric_limits<std::uint32_t>::max() - 36)
        return d.fail(folderCannotWrite(d.path, QStringLiteral("音声が WAV の上限（4 GB）を超えます")));
    QByteArray le(static_cast<qsizetype>(bytes), Qt::Uninitialized);
    qToLittleEndian<std::int16_t>(interleavedStereo, static_cast<qsizetype>(frames * 2), le.data());
    if (d.wav.write(le) != le.size())
        return d.fail(folderCannotWrite(d.path, systemErrorReason(d.wav.errorString())));
    d.dataBytes += bytes;
    return true;
}

bool FrameFolderWriter::finish(QString *error)
{
    Impl &d = *d_;
    const auto result = [&](bool ok) { return d.result(ok, error); };
    if (!d.usable() || !d.writeReady(0))
        return result(false);
    d.stopWorkers();
    if (!d.wav.seek(0) ||
        d.wav.write(wavHeader(d.format.sampleRate, static_cast<std::uint32_t>(d.dataBytes))) != kWavHeaderBytes)
        return result(d.fail(folderCannotWrite(d.path, systemErrorReason(d.wav.errorString()))));
    d.wav.close();
    if (d.wav.error() != QFileDevice::NoError)
        return result(d.fail(folderCannotWrite(d.path, systemErrorReason(d.wav.errorString()))));
    // An empty folder under the final name gives way; open() took it as free.
    if (QFileInfo(d.path).isDir())
        QDir().rmdir(d.path);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(d.temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(d.path).toStdString()), ec);
    if (ec)
        return result(d.fail(folderCannotWrite(d.path, systemErrorReason(ec.value()))));
    d.finished = true;
    return result(true);
}

QString FrameFolderWriter::error() const
{
    return d_->error;
}

} // namespace mirtos

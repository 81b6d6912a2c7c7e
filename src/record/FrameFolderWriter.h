#pragma once
// The frame-folder writer of recordings: pictures and sound as plain files,
// for editors that take an image sequence.

#include "record/MediaWriter.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mirtos {

// DIR/frame000001.png, DIR/frame000002.png, ... and DIR/audio.wav (16-bit
// PCM stereo), written as DIR.part and renamed to DIR at the end. An existing
// DIR is taken only when it is empty. The PNGs are compressed on a pool of
// `threads` threads (0: by the machine's cores), a few frames ahead of the
// caller at most; the files are written in order, on the caller's thread,
// and their bytes do not depend on the number of threads.
class FrameFolderWriter final : public MediaWriter {
public:
    explicit FrameFolderWriter(int threads = 0);
    ~FrameFolderWriter() override; // not finished: the temporary folder is removed
    FrameFolderWriter(const FrameFolderWriter &) = delete;
    FrameFolderWriter &operator=(const FrameFolderWriter &) = delete;

    using MediaWriter::addFrame;
    bool open(const QString &path, const VideoFormat &format, QString *error) override;
    // Writes every frame whole (`changed` is not needed).
    bool addFrame(const QImage &frame, FrameRows changed) override;
    bool skipFrames(std::int64_t count) override; // writes the last picture again
    bool addAudio(const std::int16_t *interleavedStereo, std::size_t frames) override;
    bool finish(QString *error) override;
    QString error() const override;

    // The folder written until finish(): DIR + ".part".
    static QString temporaryPath(const QString &path);
    // The name of frame `n` (1-based) in the folder.
    static QString frameFileName(int n);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace mirtos

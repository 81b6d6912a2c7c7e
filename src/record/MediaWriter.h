#pragma once
// What a recording is written to: a video (VideoWriter: MP4, MOV or
// Matroska) or a folder of numbered PNG pictures with a WAV track
// (FrameFolderWriter). Each writes under a temporary name beside the target
// and takes the target's name only when finish() succeeds, so a
// half-written recording never sits under the name the user chose.
//
// Errors are Japanese texts for the user, kept in error(); after the first
// error every further call fails with it.

#include "record/Chapters.h"
#include "record/Subtitles.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace mirtos {

// The picture size (even width and height for a video), frames per second,
// and the sample rate of the stereo audio.
struct VideoFormat {
    QSize size;
    int fps = 30;
    int sampleRate = 48000;
};

// The rows [top, bottom) of a frame that may differ from the frame before
// it; every other row is the same as there. The whole frame by default.
struct FrameRows {
    int top = 0;
    int bottom = std::numeric_limits<int>::max();
};

// What a recorder writes to.
class MediaWriter {
public:
    virtual ~MediaWriter() = default;
    virtual bool open(const QString &path, const VideoFormat &format, QString *error) = 0;
    // The next frame, shown for 1/fps; frame.size() == format.size. A writer
    // may look only at the `changed` rows: the caller who names them keeps
    // the rest as they were.
    virtual bool addFrame(const QImage &frame, FrameRows changed) = 0;
    bool addFrame(const QImage &frame) { return addFrame(frame, FrameRows{}); }
    // Whether addFrame() would wait now for an encoder to take the frames
    // queued before: a live recording skips the frame rather than stall.
    // A writer that writes as it is called never is.
    virtual bool busy() const { return false; }
    // Leaves out the next `count` frames: the last frame given shows on for
    // their time, so the pictures keep their times beside the audio.
    virtual bool skipFrames(std::int64_t count) = 0;
    // `frames` stereo frames of 16-bit samples, left and right interleaved.
    virtual bool addAudio(const std::int16_t *interleavedStereo, std::size_t frames) = 0;
    // The chapters the output carries, in order, when its container holds
    // them; given before finish(). A writer without chapters ignores them.
    virtual void setChapters(std::vector<Chapter> chapters) { (void)chapters; }
    // The next cue of the subtitle track, when the output has one; cues come
    // in order and do not overlap, each as soon as it has ended.
    virtual bool addCue(const Cue &cue)
    {
        (void)cue;
        return true;
    }
    // Completes the output and gives it the name passed to open().
    virtual bool finish(QString *error) = 0;
    virtual QString error() const = 0;
    // What open() did that the user should hear of (a leftover removed);
    // empty when nothing.
    virtual QString notice() const { return {}; }
};

} // namespace mirtos

#pragma once
// The video writer of recordings: MP4, MOV or Matroska, by the file's name.

#include "record/FrameFolderWriter.h"
#include "record/MediaWriter.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mirtos {

// How the video is coded. The quality is x264's constant quantiser, on the
// scale of its rate factor: lower is better and larger; 0 (lossless) is
// left out, as few players play it.
struct VideoEncoding {
    // High from 1080 lines up (its CABAC and 8x8 transform keep the large
    // files smaller), Constrained Baseline below (the fastest to code, and
    // every decoder plays it, the small ones of phones too); or the one named.
    enum class Profile { BySize, Baseline, High };
    static constexpr int kBestQuality = 1;
    static constexpr int kWorstQuality = 51;
    static constexpr int kDefaultQuality = 12;
    static constexpr int kHighFromHeight = 1080;
    Profile profile = Profile::BySize;
    int quality = kDefaultQuality; // of H.264
    // A subtitle track for addCue(): 3GPP timed text (mov_text) in MP4 and
    // MOV, SubRip in Matroska, as each container's players expect.
    bool subtitles = false;
    // Keeps the pictures' alpha: only ".mov" (ProRes 4444, PCM sound) and
    // ".webm" (VP9 with alpha, Opus) can hold it.
    bool alpha = false;
};

// H.264 (yuv420p) and AAC in the container the name's ending asks for:
// ".mp4" and ".mov" with the index first (fast start) so that a player can
// begin before the whole file has arrived, ".mkv" as Matroska; any other
// name is written as an MP4. ".webm" holds VP9 and Opus; with alpha, ".mov"
// holds ProRes 4444 and PCM. Video frame n starts at n / fps, the audio at
// its sample count. A keyframe (an IDR picture, so the GOP is closed) comes
// at least every 2 s of the video's time, skipped frames counted, so any
// cut at a keyframe plays. The bytes depend only on the input and the
// encoding, not on the machine's cores.
class VideoWriter final : public MediaWriter {
public:
    explicit VideoWriter(VideoEncoding encoding = {});
    ~VideoWriter() override; // not finished: the temporary is removed
    VideoWriter(const VideoWriter &) = delete;
    VideoWriter &operator=(const VideoWriter &) = delete;

    using MediaWriter::addFrame;
    bool open(const QString &path, const VideoFormat &format, QString *error) override;
    // Converts only the changed rows that differ from the frame before.
    bool addFrame(const QImage &frame, FrameRows changed) override;
    bool busy() const override;
    bool skipFrames(std::int64_t count) override;
    bool addAudio(const std::int16_t *interleavedStereo, std::size_t frames) override;
    // MP4 and MOV carry them as a chapter text track (and MP4 as Nero's
    // list too), Matroska in its own; each lasts until the next begins, the
    // last until the video ends.
    void setChapters(std::vector<Chapter> chapters) override;
    bool addCue(const Cue &cue) override;
    bool finish(QString *error) override;
    QString error() const override;
    QString notice() const override;

    // The endings it writes by ("mp4", "mov", "mkv", "webm"), and whether `path`
    // ends in one of them (in any case).
    static QStringList fileSuffixes();
    static bool writesAs(const QString &path);
    // The endings that keep alpha ("mov", "webm").
    static QStringList alphaSuffixes();
    // The file written until finish(): ".<name>.part" beside the target.
    static QString temporaryPath(const QString &path);
    // The profile a video of `height` lines is coded in.
    static VideoEncoding::Profile profileFor(const VideoEncoding &encoding, int height);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace mirtos

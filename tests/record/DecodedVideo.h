#pragma once
// An MP4 read back with FFmpeg's libraries, for tests of what a recording
// wrote: its streams, the time of every video frame, its keyframes and
// H.264 profile, any frame as an RGB picture, and the whole audio track as
// 16-bit samples.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirtos::test {

class DecodedVideo {
public:
    // A packet the container marks as a keyframe (a place to cut or seek).
    struct Keyframe {
        double time = 0;  // when it is shown, seconds
        bool idr = false; // H.264: it holds an IDR picture
    };

    // Reads the file's streams and packets and decodes its audio. When the
    // file cannot be read, valid() is false and error() says why.
    explicit DecodedVideo(const QString &path);

    bool valid() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    // The container's duration, seconds.
    double duration() const { return duration_; }

    // The first video stream; its codec is empty when there is none.
    QString videoCodec() const { return videoCodec_; }   // "h264"
    QString pixelFormat() const { return pixelFormat_; } // "yuv420p"
    QSize size() const { return size_; }
    double fps() const { return fps_; } // the stream's average frame rate
    int frameCount() const { return static_cast<int>(frameTimes_.size()); }
    // When each frame is shown, seconds, in order.
    const std::vector<double> &frameTimes() const { return frameTimes_; }
    // The keyframes in file order.
    const std::vector<Keyframe> &keyframes() const { return keyframes_; }
    // The frames that follow a keyframe in the file but are shown before it
    // (they may refer to pictures before the keyframe: an open GOP).
    int leadingFrames() const { return leadingFrames_; }
    // FFmpeg's name of the stream's H.264 profile: "High", "Constrained
    // Baseline", ...; empty when it has none.
    QString videoProfile() const { return videoProfile_; }
    // The video stream's own duration, seconds.
    double videoDuration() const { return videoDuration_; }
    // The picture shown at `seconds` (the last frame starting at or before
    // it), Format_RGB32, or Format_ARGB32 when the video has alpha; a null
    // image when there is none.
    QImage frameAt(double seconds) const;

    // The first audio stream; its codec is empty when there is none.
    QString audioCodec() const { return audioCodec_; } // "aac"
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    // The decoded track, converted to interleaved 16-bit stereo at its own
    // sample rate; the encoder's leading delay is already cut off.
    const std::vector<std::int16_t> &audio() const { return audio_; }
    std::size_t audioFrames() const { return audio_.size() / 2; }

    // The container's chapters in order, times in seconds.
    struct Chapter {
        double start = 0;
        double end = 0;
        QString title;
        friend bool operator==(const Chapter &, const Chapter &) = default;
    };
    const std::vector<Chapter> &chapters() const { return chapters_; }

    // The first subtitle stream's codec ("mov_text", "subrip"), empty when
    // there is none, and its cues as its decoder gives them: times in
    // milliseconds, lines split by '\n'; the empty samples that fill the
    // gaps between cues are left out.
    QString subtitleCodec() const { return subtitleCodec_; }
    struct Cue {
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
        QString text;
        friend bool operator==(const Cue &, const Cue &) = default;
    };
    const std::vector<Cue> &cues() const { return cues_; }

    // The four-letter types of a file's top-level MP4 boxes, in file order
    // ("ftyp", "moov", "mdat", ...); empty when the file cannot be read.
    static QStringList topLevelBoxes(const QString &path);

private:
    QString path_;
    QString error_;
    double duration_ = 0;
    QString videoCodec_;
    QString pixelFormat_;
    QSize size_;
    double fps_ = 0;
    std::vector<double> frameTimes_;
    std::vector<Keyframe> keyframes_;
    int leadingFrames_ = 0;
    QString videoProfile_;
    double videoDuration_ = 0;
    QString audioCodec_;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::vector<std::int16_t> audio_;
    std::vector<Chapter> chapters_;
    QString subtitleCodec_;
    std::vector<Cue> cues_;
};

} // namespace mirtos::test

#pragma once
// A recording nobody watches: the whole program runs on a manual clock that
// moves one video frame at a time. Each frame the board's scene is painted
// and encoded, and every sound and spoken line is mixed into the audio track
// at the exact sample where it starts, so the same command line makes the
// same video on any machine, however fast.
//
// The timeline: t = 0 is the route set (the lamp test shows until 3 s), the
// drive starts once the first stop shows, and the recording ends at the
// given duration, when the stop asked for has had its dwell, or when the
// drive's last stop has had its dwell.
//
// A video gets a chapter per stop, from the frame that first shows it,
// titled with the name on the board's strip; the lamp test before the first
// stop belongs to its chapter, which starts at 0:00 as video sites want.
// The same list as text goes beside it (FILE.chapters.txt). With
// subtitles (VideoEncoding::subtitles) a cue shows the stop's name from the
// same frame, and below it, while an announcement speaks, its text; the
// cues go into the video's track and beside it as FILE.srt and FILE.vtt.

#include "app/StopCaptions.h"
#include "base/Clock.h"
#include "board/BoardFrames.h"
#include "board/BoardScene.h"
#include "record/VideoWriter.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mirtos {

class MediaWriter;
class OfflineMixer;
class Simulator;
class Speaker;

struct RecordOptions {
    QString path;        // an .mp4 file, or a folder (PNG frames and a WAV)
    bool folder = false; // the path names a folder
    int scale = 1;       // board sizes, as the snapshot
    // The frame's size: the board fills it as far as it fits, unless
    // `scaleFixed` keeps it at `scale`.
    std::optional<QSize> canvas;
    bool scaleFixed = false;
    int fps = 30; // 30 or 60
    BoardScene::Background background = BoardScene::Background::Face;
    QColor chroma = BoardScene().chroma;
    bool drive = false;             // drive the trip once the first stop shows
    std::optional<int> untilStop;   // 1-based: end when this stop's dwell is over
    std::optional<double> duration; // seconds from the route set
    // Stderr is a terminal: a progress line there, redrawn; elsewhere only
    // the last line.
    bool terminal = false;
    std::function<void(const QString &)> print; // stderr when null
    std::function<double()> wallSeconds;        // since the start; a timer when null
    VideoEncoding encoding;                     // for a video file
};

// The smallest common video size that holds the board at `scale`
// (640 x 360 up to 3840 x 2160); beyond those, the board's own size made even.
QSize recordingFrameSize(int scale);

// Where the board lies in a frame of a recording.
struct RecordingLayout {
    QSize frame;
    QRect board;
    friend bool operator==(const RecordingLayout &, const RecordingLayout &) = default;
};
// Without a canvas, the board at its scale in recordingFrameSize. With one,
// the frame is the canvas and the board, centred, is at the largest size of
// the board's proportions that fits (a fractional scale: the scene draws
// digits and text anew at any size), or at its scale when that is fixed.
RecordingLayout recordingLayout(const RecordOptions &options);

// What a progress line tells.
struct RecordProgress {
    double recorded = 0; // seconds of the recording written
    std::int64_t frames = 0;
    std::optional<double> total; // the recording's length, when known or foreseen
    double elapsed = 0;          // wall seconds since the start
    int stop = -1, stops = 0;    // the stop shown (0-based, -1 none) of the route's
};
// The text for stderr: on a terminal a line redrawn over the one before
// ("\r", cleared to its end), the last one ended; elsewhere the last line
// alone, nothing before it.
QString progressText(const RecordProgress &progress, bool terminal, bool last, const QString &path);

// Opens the writer the options name (an MP4, or a folder of frames); null
// with `error` set when it cannot.
std::unique_ptr<MediaWriter> openMediaWriter(const RecordOptions &options, QSize frameSize, int sampleRate,
                                             QString *error);

class Recorder : public QObject {
    Q_OBJECT
public:
    // `clock` is the clock in force; the simulator, the mixer and the speaker
    // (may be null) outlive the recorder. Frames go to `sink`.
    Recorder(Simulator &sim, ManualClock &clock, OfflineMixer &mixer, Speaker *speaker, RecordOptions options,
             std::unique_ptr<MediaWriter> sink, QObject *parent = nullptr);
    ~Recorder() override;

    // Sets the route the keypad holds and starts recording.
    void start();
    int framesWritten() const { return frame_; }
    // The recording's end on its timeline, once known.
    std::optional<Clock::TimePoint> endTime() const { return end_; }
    // A full trip ends this long after the last thing heard (and not before
    // the last stop's dwell is over).
    static constexpr Clock::Duration kTail = std::chrono::seconds(2);

Q_SIGNALS:
    // 0 written; 1 the route set was refused; 3 the file could not be written.
    void finished(int exitCode);

private:
    Clock::TimePoint frameTime(std::int64_t n) const;
    std::int64_t frameSample(std::int64_t n) const;
    void tick();
    void later(int ms);
    void routeSet(bool ok);
    void driveFinished();
    // A chapter for the stop the board shows now, from the frame being made.
    void rowShown();
    // The cue the frame being made shows; false with the error shown.
    bool updateCue();
    // The chapter list and subtitles beside a video; false with the error shown.
    bool writeBesideVideo();
    // Nothing more to be heard: no announcement to come or spoken, no sound playing.
    bool quiet() const;
    // A voice (the speaker's, or the announcements' English one) is making
    // the samples of a line asked for.
    bool preparing() const;
    void endAfterDwellOf(int row);
    bool writeFrame();
    bool writeAudioUpTo(std::int64_t sample);
    const QImage &paintFrame();
    void showProgress(bool last);
    void say(const QString &text) const; // to options_.print or stderr
    // When the recording will end: known, or foreseen from the drive's timetable.
    std::optional<Clock::TimePoint> foreseenEnd() const;
    void end(int code);

    Simulator &sim_;
    ManualClock &clock_;
    OfflineMixer &mixer_;
    Speaker *speaker_;
    RecordOptions options_;
    std::unique_ptr<MediaWriter> sink_;
    int sampleRate_;
    RecordingLayout layout_;

    Clock::TimePoint origin_{};
    std::int64_t frame_ = 0;
    std::int64_t samplesWritten_ = 0;
    std::optional<Clock::TimePoint> end_;
    // The drive has finished: the end comes once the last stop's dwell is
    // over (at `dwellEnds_`) and everything heard has ended, plus kTail.
    bool driveDone_ = false;
    Clock::TimePoint dwellEnds_{};
    bool routeDone_ = false;
    bool ended_ = false;
    QTimer tick_;

    // The frame as last painted; only what changed is painted again, and
    // the writer is told which rows that was.
    QImage frameImage_;
    FrameRows changedRows_;
    BoardFrames board_;
    std::vector<std::int16_t> audio_;
    QElapsedTimer wall_;
    std::int64_t progressShown_ = -1;
    StopCaptions captions_;
};

} // namespace mirtos

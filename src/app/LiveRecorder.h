#pragma once
// The 「録画」 toggle's recording: what the board window shows, as it shows,
// with the program's sound, to a video (or a folder of PNG pictures) in the
// user's Videos folder, as the options say (LiveRecordOptions): the
// container, subtitles, the picture's size (the board fitted in it; the
// window's own size by default) and a transparent background where the
// format keeps alpha. Like the command line's recordings, a video gets a
// chapter per stop and the chapter list beside it, with subtitles a cue
// track and FILE.srt and FILE.vtt (StopCaptions).
//
// Frames are painted on the interface thread at their times on the clock in
// force (frame n at start + n / 30 s, so the pictures never drift from the
// sound) and handed to the writer, whose own thread encodes them. When the
// encoder falls behind, a frame is skipped and counted rather than waited
// for. The mixed sound arrives on the mixer's thread, is kept under a lock
// and handed to the writer at each frame. Finishing the file (flushing the
// encoders) runs on a worker thread; its outcome is told on the interface
// thread.

#include "app/StopCaptions.h"
#include "base/Clock.h"
#include "board/BoardScene.h"
#include "settings/LiveRecordOptions.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mirtos {

class MediaWriter;
class Simulator;

class LiveRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kFps = 30;

    // Where the program's sound comes from: the mixer's rate, and how to
    // watch its mixed buffers (interleaved 16-bit stereo; an empty function
    // stops watching, after which no buffer arrives) and keep its device
    // running in silence. Without one the track is silent.
    struct SoundTap {
        int sampleRate = 44100;
        std::function<void(std::function<void(const std::uint8_t *, int)>)> observe;
        std::function<void()> hold;
        std::function<void()> release;
    };

    enum class State { Idle, Recording, Finishing };

    explicit LiveRecorder(Simulator &sim, QObject *parent = nullptr);
    ~LiveRecorder() override; // waits for a finish under way

    void setSoundTap(SoundTap tap) { tap_ = std::move(tap); }
    // What the next recording is made as; a recording under way keeps its own.
    const LiveRecordOptions &options() const { return options_; }
    void setOptions(const LiveRecordOptions &options)
    {
        optionsChanged_ = optionsChanged_ || options != options_;
        options_ = options;
    }
    // The options as saved, and whether setOptions() changed them since.
    void setSavedOptions(const LiveRecordOptions &options)
    {
        options_ = options;
        optionsChanged_ = false;
    }
    bool optionsChanged() const { return optionsChanged_; }
    // The writer for the options (tests put another writer in).
    std::function<std::unique_ptr<MediaWriter>(const LiveRecordOptions &)> makeWriter;

    State state() const { return state_; }
    bool recording() const { return state_ == State::Recording; }

    // Starts recording into a new file in the Videos folder; a failure is
    // told and leaves nothing. False when not recording afterwards.
    bool start();
    // Ends the recording and finishes its file on a worker; `done` runs on
    // the interface thread once the outcome has been told (at once when
    // nothing is recording or finishing).
    void stop(std::function<void()> done = {});

    // A mixed buffer of interleaved 16-bit stereo; safe from any thread.
    void addMixed(const std::uint8_t *bytes, int length);

    // The file (or folder) being written, by its final name, and the picture size.
    QString path() const { return path_; }
    QSize frameSize() const { return size_; }
    std::int64_t framesWritten() const { return written_; }
    std::int64_t framesSkipped() const { return skipped_; }
    // Whether the next frame would be skipped now: the encoder is behind.
    bool writerBusy() const;

    // The Videos folder, and the name a recording of `route` started at `at`
    // gets there: mirtos-系統57-20261220-223045.mp4 (without a route,
    // mirtos-20261220-223045.mp4), with no character a file system refuses;
    // `suffix` is the video's ending, none for a folder.
    static QString folder();
    static QString fileName(const QString &route, const QDateTime &at, const QString &suffix = QStringLiteral("mp4"));
    // The board window's size in device pixels, made even.
    static QSize boardFrameSize(const QWidget &board);

Q_SIGNALS:
    void stateChanged(LiveRecorder::State state);

private:
    void setState(State state);
    // A stop shown now: its chapter from the first frame that shows it.
    void rowShown();
    void scheduleFrame();
    void frameDue();
    // The sound kept from the tap, or silence up to the next frame's end.
    void handAudio(bool fromTap);
    const QImage &paintFrame();
    void fail(const QString &why);
    void endSound();
    void finishWriter(std::function<void()> done);
    void finished(bool ok, const QString &error);

    Simulator &sim_;
    LiveRecordOptions options_;
    bool optionsChanged_ = false;
    LiveRecordOptions recording_; // the options of the recording under way
    SoundTap tap_;
    bool tapped_ = false;
    State state_ = State::Idle;
    std::unique_ptr<MediaWriter> writer_;
    QString path_;
    QSize size_;
    int sampleRate_ = 44100;
    Clock::TimePoint origin_{};
    Clock::TimerId timer_ = 0;
    std::int64_t next_ = 0; // the next frame's number
    std::int64_t written_ = 0;
    std::int64_t skipped_ = 0;
    std::int64_t silentSamples_ = 0; // written without a sound tap

    QImage frame_;
    std::optional<BoardScene> lastScene_;
    std::optional<StopCaptions> captions_;

    std::mutex soundMutex_;
    std::vector<std::int16_t> sound_; // guarded by soundMutex_
    std::vector<std::int16_t> handing_;

    std::vector<std::function<void()>> waiting_; // for the finish
    QThreadPool finisher_;
};

} // namespace mirtos

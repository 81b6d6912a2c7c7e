#pragma once
// A sound back end for recordings: every sound and spoken line is mixed
// into a stereo 16-bit track at the exact sample where it starts on the
// clock in force (a ManualClock in a recording), and the recorder takes the
// track piece by piece with render().
//
// Sample n of the track plays at origin + n / rate; a sound played at time t
// starts at sample floor((t - origin) x rate / 1 s). Its `ended` runs on the
// clock at the first time whose sample is past its last, so a chain of
// sounds abuts without a gap however the clock is advanced. Voices on the
// channels are summed as SDL_mixer sums them at full volume: channel by
// channel, clamped to 16 bits after each.
//
// Files decode exactly as the live mixer decodes them, through SDL_mixer,
// which decodes only with an open device: the mixer opens SDL's audio on the
// "dummy" driver at its own rate and keeps that device paused and locked out
// of its callback, so it costs no CPU. SDL_mixer opens one device per
// process: an OfflineMixer and an SdlSoundBackend never live at the same
// time (one made while the other lives is not ready()). Use it on the
// thread that made it.

#include "base/Clock.h"
#include "sound/SoundBackend.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace mirtos {

class OfflineMixer final : public SoundBackend {
public:
    static constexpr int kDefaultSampleRate = 48000;
    static constexpr int kTrackChannels = 2; // stereo, interleaved
    // As many as the live mixer: the four event channels, speech and more.
    static constexpr int kMixerChannels = 8;

    // The origin is the clock's present.
    explicit OfflineMixer(int sampleRate = kDefaultSampleRate);
    ~OfflineMixer() override;
    OfflineMixer(const OfflineMixer &) = delete;
    OfflineMixer &operator=(const OfflineMixer &) = delete;

    // False when SDL's audio could not be opened (or was open already):
    // then no file opens, and no samples play.
    bool ready() const { return ready_; }
    int sampleRate() const { return rate_; }

    // The time of sample 0. Set it before anything plays.
    void setOrigin(Clock::TimePoint origin) { origin_ = origin; }
    Clock::TimePoint origin() const { return origin_; }
    // The sample playing at `t`, and the first time sample `n` plays.
    std::int64_t sampleAt(Clock::TimePoint t) const;
    Clock::TimePoint timeOfSample(std::int64_t n) const;

    bool open(int channel, const QString &path) override;
    void play(int channel, std::function<void()> ended) override;
    void close(int channel) override;
    // The samples resampled by SDL's converter (as the live mixer does).
    bool playPcm(int channel, const std::vector<std::int16_t> &mono, int sampleRate,
                 std::function<void()> ended) override;
    // The gain falls linearly from 1 at the present sample to 0 at
    // `length` from it, where the voice ends.
    bool fadeOut(int channel, std::chrono::milliseconds length) override;

    // Mixes the next `frames` frames of the track, from where the last
    // render ended, into `interleaved` (frames x kTrackChannels samples);
    // returns `frames`. It may run ahead of the clock: voices that have not
    // started yet are silence there, and a sound played later at a sample
    // already rendered is heard from the first frame rendered after. Voices
    // wholly rendered are forgotten.
    std::size_t render(std::int16_t *interleaved, std::size_t frames);
    // Frames rendered so far: the track's next frame.
    std::int64_t renderedFrames() const { return rendered_; }
    // Voices still held (started or not, not wholly rendered).
    std::size_t voiceCount() const;
    // Whether a voice still plays at or after `t`.
    bool soundsAfter(Clock::TimePoint t) const;

private:
    using Samples = std::shared_ptr<const std::vector<std::int16_t>>; // interleaved stereo
    struct Voice {
        Samples samples;
        std::int64_t start = 0; // track frame of its first frame
        std::int64_t end = 0;   // one past its last frame played (a cut moves it)
        // A fade from fadeFrom to fadeTo (gain 1 to 0); none when fadeTo is 0.
        std::int64_t fadeFrom = 0, fadeTo = 0;
    };
    struct Channel {
        Samples sound;               // open, not yet played
        std::vector<Voice> voices;   // in track order, never overlapping
        Clock::TimerId ended = 0;    // the call of onEnd, when it has one
        std::function<void()> onEnd; // the voice playing's `ended`
    };
    struct Cached {
        Samples samples;
        QDateTime modified;
        qint64 size = 0;
    };

    Samples load(const QString &path);
    void trimCache();
    void start(int channel, Samples samples, std::function<void()> ended);
    // The channel's onEnd called at the first time past track frame `end`.
    void endAt(int channel, std::int64_t end);
    // Ends the channel's voice at the present sample and drops its end.
    void cut(Channel &channel);
    bool valid(int channel) const { return channel >= 0 && channel < kMixerChannels; }

    int rate_;
    bool ready_ = false;
    std::uint32_t device_ = 0;
    Clock::TimePoint origin_{};
    std::int64_t rendered_ = 0;
    std::vector<Channel> channels_;
    QHash<QString, Cached> cache_;
};

} // namespace mirtos

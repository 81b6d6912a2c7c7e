#pragma once
// Sound through SDL2_mixer: files are decoded whole into chunks (WAV, MP3,
// and MIDI through FluidSynth with a small General MIDI soundfont) on a
// decoder thread of their own, and cached by path and modification time up
// to a number of bytes. A sound played while it decodes starts once it is
// decoded; plays start in the order they were asked. Without an audio device the mixer
// runs on SDL's dummy driver: silent, but every sound still takes its time.
//
// In silence the device stands still: paused, and its callback held so the
// audio thread sleeps instead of mixing silence every few milliseconds. The
// next sound starts it again at once.

#include "sound/SoundBackend.h"
#include "sound/SoundDecoding.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

struct Mix_Chunk;

namespace mirtos {

class SdlSoundBackend final : public QObject, public SoundBackend {
    Q_OBJECT
public:
    // Mixer channels: the four event channels, and more for other voices.
    static constexpr int kMixerChannels = 8;

    SdlSoundBackend();
    ~SdlSoundBackend() override;

    bool ready() const { return ready_; }
    bool silent() const { return silent_; } // running on the dummy driver
    int sampleRate() const { return frequency_; }
    int bytesPerFrame() const { return bytesPerFrame_; } // of the mixed stream

    bool open(int channel, const QString &path) override;
    void play(int channel, std::function<void()> ended) override;
    void close(int channel) override;
    // Converts the samples to the device's format into a buffer of the
    // channel's own, kept until the channel is closed or plays again.
    bool playPcm(int channel, const std::vector<std::int16_t> &mono, int sampleRate,
                 std::function<void()> ended) override;
    bool fadeOut(int channel, std::chrono::milliseconds length) override;

    // Whether the mixer is playing the channel right now.
    bool channelPlaying(int channel) const;
    // Whether the audio device is running (false while it stands still in
    // silence, or when there is no device).
    bool deviceRunning() const;

    // While held (the holds are counted) the device runs in silence too:
    // for measurements that count silent time on the mixer's clock.
    void holdRunning();
    void releaseRunning();

    // Whether the channel's sound is still being decoded.
    bool decoding(int channel) const;
    // The bytes the cached sounds take (estimated for those decoding).
    qint64 cachedBytes() const;

    // The decoded length of a file, after trimming (zero when it cannot be
    // decoded). Decodes on the calling thread, without the cache: for
    // measurements.
    std::chrono::microseconds length(const QString &path);
    // Decodes a file without the cache, for measurements.
    bool decodeUncached(const QString &path);
    // The samples a file decodes to (interleaved, in the mixer's 16-bit
    // format), without the cache; empty when it cannot be decoded. For
    // measurements.
    std::vector<std::int16_t> decodedSamples(const QString &path);

    // Called from the mixer's thread on every mixed buffer; for latency
    // measurements. Pass an empty function to remove.
    void setPostMixObserver(std::function<void(const std::uint8_t *, int)> observer);

    // Files decoded so far (cache misses).
    std::uint64_t decodes() const { return decodes_; }

    // The soundfont used for MIDI, when one was found.
    static QString soundFontPath();

private:
    struct Sound;
    using Source = SoundSource;
    std::optional<Source> read(const QString &path) const;
    std::shared_ptr<Sound> load(const QString &path);
    void decoded(const std::shared_ptr<Sound> &sound);
    void trimCache();
    void startWaiting();
    void startOrEnd(int channel, std::function<void()> ended);
    bool start(int channel, std::function<void()> ended);
    void onFinished(int channel, std::uint64_t generation);
    static void channelFinished(int channel);
    // Asks the user-interface thread to stop the device if all is silent;
    // safe from any thread.
    void queueIdleCheck();
    void stopIfIdle();
    void resume();
    static void postMix(void *user, std::uint8_t *stream, int len);

    std::uint64_t decodes_ = 0;
    bool ready_ = false;
    bool silent_ = false;
    int frequency_ = 0;
    int bytesPerFrame_ = 4;
    std::uint16_t format_ = 0;
    int deviceChannels_ = 0;
    std::uint32_t device_ = 0; // SDL's id of the mixer's device; 0: unknown
    bool stopped_ = false;     // paused, with its callback locked out
    int holds_ = 0;
    std::atomic<bool> idleCheckQueued_{false};

    QHash<QString, std::shared_ptr<Sound>> cache_;

    struct ChannelState {
        std::shared_ptr<Sound> sound;
        std::function<void()> ended;
        std::uint64_t generation = 0;
    };
    std::vector<ChannelState> channels_;
    // Plays asked for, in order, the first of them waiting for its decode.
    struct Waiting {
        int channel = 0;
        std::uint64_t generation = 0;
        std::function<void()> ended;
    };
    std::deque<Waiting> waiting_;
    QThreadPool decoder_; // one thread: decodes in the order asked
    // Incremented on every start; the mixer thread reads it when a channel
    // ends, so a stale end of a cut-off sound is told from the real one.
    std::unique_ptr<std::atomic<std::uint64_t>[]> playing_;
    std::function<void(const std::uint8_t *, int)> observer_;
};

} // namespace mirtos

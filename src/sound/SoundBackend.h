#pragma once
// What the sound player asks of an audio back end: one open sound per
// channel, played from the start, stopped, closed.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace mirtos {

class SoundBackend {
public:
    virtual ~SoundBackend() = default;

    // Opens the file on `channel` (0-based), decoding it or taking it from
    // the cache. False when the file cannot be read or decoded; the channel
    // is then closed.
    virtual bool open(int channel, const QString &path) = 0;
    // Plays the channel's open sound from its start, cutting off whatever
    // the channel was playing. `ended` runs on the user-interface thread
    // once, when the sound has played to its end; never after close().
    virtual void play(int channel, std::function<void()> ended) = 0;
    // Stops the channel and forgets its sound.
    virtual void close(int channel) = 0;
    // Plays 16-bit mono samples on `channel` in place of its open sound, with
    // play()'s rules for `ended`; close() stops it. False, and `ended` never
    // runs, when the back end cannot play raw samples (this default).
    virtual bool playPcm(int channel, const std::vector<std::int16_t> &mono, int sampleRate,
                         std::function<void()> ended)
    {
        (void)channel, (void)mono, (void)sampleRate, (void)ended;
        return false;
    }
    // Fades the channel's sound out over `length` from now and stops it
    // there (sooner if it ends sooner); its `ended` runs then. False, and
    // the sound plays on, when nothing plays or the back end cannot fade
    // (this default).
    virtual bool fadeOut(int channel, std::chrono::milliseconds length)
    {
        (void)channel, (void)length;
        return false;
    }
};

// A back end that plays nothing: every file fails to open, so every play
// goes on at once.
class SilentSoundBackend final : public SoundBackend {
public:
    bool open(int, const QString &) override { return false; }
    void play(int, std::function<void()>) override {}
    void close(int) override {}
};

} // namespace mirtos

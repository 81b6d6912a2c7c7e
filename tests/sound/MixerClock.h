#pragma once
// The mixer's own clock: the frames it has mixed, and those in which one
// channel was playing. How long a sound played is judged on it, never on
// the wall clock, which a loaded machine stretches. The clock keeps the
// device running through silence, so silent time counts too, unless it is
// told to let the device stand still (then it counts only what is mixed).

#include "sound/SdlSoundBackend.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace mirtos::test {

class MixerClock {
public:
    enum class Silence { Runs, Stops };
    MixerClock(SdlSoundBackend &backend, int channel, Silence silence = Silence::Runs)
        : backend_(backend), channel_(channel), holds_(silence == Silence::Runs)
    {
        if (holds_)
            backend_.holdRunning();
        backend_.setPostMixObserver([this](const std::uint8_t *stream, int len) { mixed(stream, len); });
    }
    ~MixerClock()
    {
        backend_.setPostMixObserver({});
        if (holds_)
            backend_.releaseRunning();
    }
    MixerClock(const MixerClock &) = delete;
    MixerClock &operator=(const MixerClock &) = delete;

    // Seconds mixed since the clock was made.
    double seconds() const { return static_cast<double>(frames_.load()) / backend_.sampleRate(); }
    // Seconds mixed while the channel was playing after the buffer; a
    // sound's last, partial buffer is not counted (under 6 ms).
    double playedSeconds() const { return static_cast<double>(played_.load()) / backend_.sampleRate(); }
    // The loudest sample mixed.
    int peak() const { return peak_.load(); }
    void restart()
    {
        played_.store(0);
        peak_.store(0);
    }

private:
    // On the mixer's thread.
    void mixed(const std::uint8_t *stream, int len)
    {
        const std::int64_t frames = len / backend_.bytesPerFrame();
        frames_ += frames;
        if (backend_.channelPlaying(channel_))
            played_ += frames;
        const auto *s = reinterpret_cast<const std::int16_t *>(stream);
        int loudest = peak_.load();
        for (int i = 0; i < len / 2; ++i)
            loudest = std::max(loudest, std::abs(static_cast<int>(s[i])));
        peak_.store(loudest);
    }

    SdlSoundBackend &backend_;
    const int channel_;
    const bool holds_;
    std::atomic<std::int64_t> frames_{0};
    std::atomic<std::int64_t> played_{0};
    std::atomic<int> peak_{0};
};

} // namespace mirtos::test

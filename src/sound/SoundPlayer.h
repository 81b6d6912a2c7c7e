#pragma once
// The event sounds on the four channels "S1" to "S4".
//
// A new sound on a channel cuts off the old one; sounds on different channels
// overlap. Every failure is silent. A synchronous play never blocks: the
// caller's continuation runs once the sound has ended and the pause has
// passed on the injectable clock.

#include "sound/SoundBackend.h"

#include "base/Clock.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace mirtos {

inline constexpr int kSoundChannels = 4;

// "S1" -> 0 … "S4" -> 3; -1 for any other name.
int soundChannelIndex(const QString &channel);

// The device kind by the last three characters of a path, upper-cased and
// stripped of spaces: WAV, MP3 or MID; empty for anything else.
QString soundKind(const QString &path);

class SoundPlayer {
public:
    explicit SoundPlayer(SoundBackend &backend) : backend_(backend) {}
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer &) = delete;
    SoundPlayer &operator=(const SoundPlayer &) = delete;

    // `then` runs when the call is done: at once for an asynchronous play
    // or anything that plays nothing; for a synchronous play (wait non-zero)
    // when the sound has ended, or was cut off, and `pause` ms more passed.
    void PlaySnd(const QString &path, const QString &channel, std::int16_t wait, std::int16_t pause,
                 std::function<void()> then = {});
    // Closes the four channels. Continuations still waiting are dropped.
    void CloseAllSnd();

    // Whether a synchronous play on the channel still waits for its end.
    bool waiting(int channel) const;

private:
    struct Pending {
        std::function<void()> then;
        std::int16_t pause = 0;
        std::uint64_t serial = 0;
    };
    void finish(int channel, std::uint64_t serial);
    void closeChannel(int channel);

    SoundBackend &backend_;
    std::array<Pending, kSoundChannels> pending_{};
    std::uint64_t serial_ = 0;
    std::vector<Clock::TimerId> pauses_;
};

} // namespace mirtos

#include "sound/SoundPlayer.h"

#include "base/Paths.h"

#include <algorithm>

namespace mirtos {

int soundChannelIndex(const QString &channel)
{
    static const QString names[kSoundChannels] = {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"),
                                                  QStringLiteral("S4")};
    for (int i = 0; i < kSoundChannels; ++i)
        if (channel == names[i])
            return i;
    return -1;
}

QString soundKind(const QString &path)
{
    QString last = path.right(3).toUpper();
    last.remove(u' ');
    if (last == u"WAV" || last == u"MP3" || last == u"MID")
        return last;
    return {};
}

SoundPlayer::~SoundPlayer()
{
    for (const Clock::TimerId id : pauses_)
        clock().cancel(id);
}

bool SoundPlayer::waiting(int channel) const
{
    return channel >= 0 && channel < kSoundChannels &&
           static_cast<bool>(pending_[static_cast<std::size_t>(channel)].serial);
}

void SoundPlayer::closeChannel(int channel)
{
    backend_.close(channel);
    // A synchronous sound that is cut off has ended: its caller goes on.
    Pending &p = pending_[static_cast<std::size_t>(channel)];
    if (p.serial)
        finish(channel, p.serial);
}

void SoundPlayer::finish(int channel, std::uint64_t serial)
{
    Pending &p = pending_[static_cast<std::size_t>(channel)];
    if (p.serial != serial)
        return;
    auto then = std::move(p.then);
    const auto pause = std::chrono::milliseconds(qMax<int>(0, p.pause));
    p = Pending{};
    if (!then)
        return;
    auto id = std::make_shared<Clock::TimerId>(0);
    *id = clock().callAfter(pause, [this, id, then = std::move(then)] {
        pauses_.erase(std::remove(pauses_.begin(), pauses_.end(), *id), pauses_.end());
        then();
    });
    pauses_.push_back(*id);
}

void SoundPlayer::PlaySnd(const QString &path, const QString &channel, std::int16_t wait, std::int16_t pause,
                          std::function<void()> then)
{
    const int ch = soundChannelIndex(channel);
    // Nothing at all happens for an empty path or one that names no file:
    // what the channel plays goes on.
    if (ch < 0 || path.isEmpty() || !FileExists(path)) {
        if (then)
            then();
        return;
    }
    closeChannel(ch);
    const QString file = resolveFileNoCase(path);
    if (soundKind(path).isEmpty() || file.isEmpty() || !backend_.open(ch, file)) {
        // The channel stays closed: its old sound has stopped.
        if (then)
            then();
        return;
    }
    if (wait == 0) {
        backend_.play(ch, {});
        if (then)
            then();
        return;
    }
    const std::uint64_t serial = ++serial_;
    pending_[static_cast<std::size_t>(ch)] = Pending{std::move(then), pause, serial};
    backend_.play(ch, [this, ch, serial] { finish(ch, serial); });
}

void SoundPlayer::CloseAllSnd()
{
    for (Pending &p : pending_)
        p = Pending{};
    for (const Clock::TimerId id : pauses_)
        clock().cancel(id);
    pauses_.clear();
    for (int ch = 0; ch < kSoundChannels; ++ch)
        backend_.close(ch);
}

} // namespace mirtos

#include "sound/OfflineMixer.h"

#include "sound/SoundDecoding.h"

#include <QFileInfo>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace mirtos {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// The device never plays; its buffer size only sets the pieces MIDI is
// rendered in.
constexpr int kDeviceFrames = 1024;
// What decoded sounds no channel holds may keep in memory.
constexpr qint64 kOfflineCacheBytes = 256LL * 1024 * 1024;
constexpr int kBytesPerTrackFrame = OfflineMixer::kTrackChannels * static_cast<int>(sizeof(std::int16_t));

} // namespace

OfflineMixer::OfflineMixer(int sampleRate)
    : rate_(sampleRate > 0 ? sampleRate : kDefaultSampleRate), origin_(clock().now()), channels_(kMixerChannels)
{
    // The one device SDL_mixer opens belongs to another mixer.
    if (SDL_WasInit(SDL_INIT_AUDIO))
        return;
    // SIGTERM and SIGINT belong to the program, not to SDL's event queue.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Whatever driver the environment names: nothing is heard.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!initialised)
        return;
    if (Mix_OpenAudioDevice(rate_, AUDIO_S16SYS, kTrackChannels, kDeviceFrames, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    if (frequency != rate_ || format != AUDIO_S16SYS || channels != kTrackChannels) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // Paused, and held out of its callback: the device's thread sleeps.
    device_ = playingAudioDevice();
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 1);
        SDL_LockAudioDevice(device_);
    }
    initSoundDecoders();
    ready_ = true;
}

OfflineMixer::~OfflineMixer()
{
    for (Channel &c : channels_)
        if (c.ended != 0)
            clock().cancel(c.ended);
    if (!ready_)
        return;
    // Closing joins the device's thread, which must not be locked out.
    if (device_ != 0)
        SDL_UnlockAudioDevice(device_);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::int64_t OfflineMixer::sampleAt(Clock::TimePoint t) const
{
    const std::int64_t ns = (t - origin_).count();
    // Whole seconds apart from the rest: no product overflows.
    std::int64_t seconds = ns / kNanosPerSecond;
    std::int64_t rest = ns % kNanosPerSecond;
    if (rest < 0) {
        rest += kNanosPerSecond;
        --seconds;
    }
    return seconds * rate_ + rest * rate_ / kNanosPerSecond;
}

Clock::TimePoint OfflineMixer::timeOfSample(std::int64_t n) const
{
    std::int64_t seconds = n / rate_;
    std::int64_t rest = n % rate_;
    if (rest < 0) {
        rest += rate_;
        --seconds;
    }
    // Rounded up: the earliest nanosecond at which sampleAt() gives n.
    return origin_ + Clock::Duration(seconds * kNanosPerSecond + (rest * kNanosPerSecond + rate_ - 1) / rate_);
}

OfflineMixer::Samples OfflineMixer::load(const QString &path)
{
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    const auto it = cache_.constFind(path);
    if (it != cache_.constEnd() && it->modified == modified && it->size == info.size())
        return it->samples;
    const std::optional<SoundSource> source = readSoundSource(path);
    if (!source)
        return nullptr;
    Mix_Chunk *chunk = decodeChunk(*source, rate_, kBytesPerTrackFrame);
    if (!chunk)
        return nullptr;
    const auto *begin = reinterpret_cast<const std::int16_t *>(chunk->abuf);
    const std::size_t frames = chunk->alen / static_cast<Uint32>(kBytesPerTrackFrame);
    auto samples = std::make_shared<const std::vector<std::int16_t>>(begin, begin + frames * kTrackChannels);
    Mix_FreeChunk(chunk);
    cache_.insert(path, Cached{samples, modified, info.size()});
    trimCache();
    return samples;
}

void OfflineMixer::trimCache()
{
    const auto bytes = [](const Cached &c) { return static_cast<qint64>(c.samples->size() * sizeof(std::int16_t)); };
    qint64 total = 0;
    for (const Cached &c : std::as_const(cache_))
        total += bytes(c);
    // Only what no channel or voice holds goes.
    for (auto i = cache_.begin(); i != cache_.end() && total > kOfflineCacheBytes;) {
        if (i->samples.use_count() == 1) {
            total -= bytes(*i);
            i = cache_.erase(i);
        } else {
            ++i;
        }
    }
}

bool OfflineMixer::open(int channel, const QString &path)
{
    close(channel);
    if (!ready_ || !valid(channel))
        return false;
    Samples samples = load(path);
    if (!samples)
        return false;
    channels_[static_cast<std::size_t>(channel)].sound = std::move(samples);
    return true;
}

void OfflineMixer::play(int channel, std::function<void()> ended)
{
    if (!valid(channel) || !channels_[static_cast<std::size_t>(channel)].sound)
        return;
    start(channel, channels_[static_cast<std::size_t>(channel)].sound, std::move(ended));
}

void OfflineMixer::start(int channel, Samples samples, std::function<void()> ended)
{
    Channel &c = channels_[static_cast<std::size_t>(channel)];
    cut(c);
    const std::int64_t at = sampleAt(clock().now());
    const auto frames = static_cast<std::int64_t>(samples->size() / kTrackChannels);
    if (frames > 0)
        c.voices.push_back(Voice{std::move(samples), at, at + frames});
    if (!ended)
        return;
    c.onEnd = std::move(ended);
    endAt(channel, at + frames);
}

void OfflineMixer::endAt(int channel, std::int64_t end)
{
    Channel &c = channels_[static_cast<std::size_t>(channel)];
    if (c.ended != 0)
        clock().cancel(c.ended);
    c.ended = clock().callAfter(timeOfSample(end) - clock().now(), [this, channel] {
        Channel &ch = channels_[static_cast<std::size_t>(channel)];
        ch.ended = 0;
        if (auto ended = std::exchange(ch.onEnd, {}))
            ended();
    });
}

void OfflineMixer::cut(Channel &c)
{
    if (c.ended != 0) {
        clock().cancel(c.ended);
        c.ended = 0;
    }
    c.onEnd = {};
    const std::int64_t at = sampleAt(clock().now());
    for (Voice &v : c.voices)
        v.end = std::clamp(at, v.start, v.end);
    std::erase_if(c.voices, [](const Voice &v) { return v.end <= v.start; });
}

void OfflineMixer::close(int channel)
{
    if (!valid(channel))
        return;
    Channel &c = channels_[static_cast<std::size_t>(channel)];
    cut(c);
    c.sound.reset();
}

bool OfflineMixer::playPcm(int channel, const std::vector<std::int16_t> &mono, int sampleRate,
                           std::function<void()> ended)
{
    close(channel);
    if (!ready_ || !valid(channel))
        return false;
    const std::vector<std::uint8_t> bytes = convertMonoPcm(mono, sampleRate, AUDIO_S16SYS, kTrackChannels, rate_);
    if (bytes.empty())
        return false;
    auto samples = std::make_shared<std::vector<std::int16_t>>(bytes.size() / sizeof(std::int16_t));
    std::memcpy(samples->data(), bytes.data(), samples->size() * sizeof(std::int16_t));
    start(channel, std::move(samples), std::move(ended));
    return true;
}

bool OfflineMixer::fadeOut(int channel, std::chrono::milliseconds length)
{
    if (!valid(channel))
        return false;
    Channel &c = channels_[static_cast<std::size_t>(channel)];
    const std::int64_t at = sampleAt(clock().now());
    const auto playing =
        std::find_if(c.voices.begin(), c.voices.end(), [at](const Voice &v) { return v.start <= at && at < v.end; });
    if (playing == c.voices.end() || playing->fadeTo != 0)
        return playing != c.voices.end();
    playing->fadeFrom = at;
    playing->fadeTo = at + std::max<std::int64_t>(1, length.count() * rate_ / 1000);
    playing->end = std::min(playing->end, playing->fadeTo);
    // Voices queued after it on the channel never start.
    c.voices.erase(std::next(playing), c.voices.end());
    if (c.ended != 0)
        endAt(channel, playing->end);
    return true;
}

std::size_t OfflineMixer::render(std::int16_t *interleaved, std::size_t frames)
{
    std::fill(interleaved, interleaved + frames * kTrackChannels, std::int16_t(0));
    const std::int64_t from = rendered_;
    const std::int64_t to = rendered_ + static_cast<std::int64_t>(frames);
    // Channel by channel, each added and clamped in turn, as SDL_mixer
    // mixes its channels into the device's buffer.
    for (Channel &c : channels_) {
        for (const Voice &v : c.voices) {
            const std::int64_t first = std::max(v.start, from);
            const std::int64_t last = std::min(v.end, to);
            if (first >= last)
                continue;
            const std::int16_t *src = v.samples->data() + (first - v.start) * kTrackChannels;
            std::int16_t *dst = interleaved + (first - from) * kTrackChannels;
            const std::int64_t count = (last - first) * kTrackChannels;
            if (v.fadeTo != 0 && last > v.fadeFrom) {
                // Frame f of the fade plays at (fadeTo - f) / (fadeTo - fadeFrom).
                const double span = static_cast<double>(v.fadeTo - v.fadeFrom);
                for (std::int64_t i = 0; i < count; ++i) {
                    const std::int64_t f = first + i / kTrackChannels;
                    const double gain = f < v.fadeFrom ? 1.0 : static_cast<double>(v.fadeTo - f) / span;
                    dst[i] = static_cast<std::int16_t>(
                        std::clamp(dst[i] + static_cast<int>(std::lround(src[i] * gain)), -32768, 32767));
                }
                continue;
            }
            for (std::int64_t i = 0; i < count; ++i)
                dst[i] = static_cast<std::int16_t>(std::clamp(dst[i] + src[i], -32768, 32767));
        }
        std::erase_if(c.voices, [to](const Voice &v) { return v.end <= to; });
    }
    rendered_ = to;
    return frames;
}

bool OfflineMixer::soundsAfter(Clock::TimePoint t) const
{
    const std::int64_t at = sampleAt(t);
    for (const Channel &c : channels_)
        for (const Voice &v : c.voices)
            if (v.end > at)
                return true;
    return false;
}

std::size_t OfflineMixer::voiceCount() const
{
    std::size_t n = 0;
    for (const Channel &c : channels_)
        n += c.voices.size();
    return n;
}

} // namespace mirtos

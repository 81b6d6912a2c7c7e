#include "sound/SdlSoundBackend.h"

#include "sound/SoundDecoding.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace mirtos {

struct SdlSoundBackend::Sound {
    Mix_Chunk *chunk = nullptr; // null while decoding, and after a failed decode
    bool decoded = false;       // set on the user-interface thread
    QDateTime modified;
    qint64 size = 0;
    qint64 bytes = 0; // the decoded samples, or their estimate before
    // Samples the chunk points into without owning them (raw PCM plays).
    std::vector<Uint8> pcm;
    ~Sound()
    {
        // Halts any channel still playing the chunk before `pcm` goes.
        if (chunk)
            Mix_FreeChunk(chunk);
    }
};

namespace {

// The one back end the mixer's callbacks report to.
SdlSoundBackend *g_backend = nullptr;
std::mutex g_mixerObserverMutex;

constexpr int kFrequency = 44100;
// 256 frames: about 5.8 ms a buffer, so a sound starts within a few ms.
constexpr int kChunkFrames = 256;
// What decoded sounds no channel holds may keep in memory.
constexpr qint64 kCacheBytes = 256LL * 1024 * 1024;

bool openDevice()
{
    // SIGTERM and SIGINT belong to the program, not to SDL's event queue.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, 2, kChunkFrames, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

} // namespace

QString SdlSoundBackend::soundFontPath()
{
    return midiSoundFontPath();
}

SdlSoundBackend::SdlSoundBackend()
{
    decoder_.setMaxThreadCount(1);
    // A machine without a sound card still plays, silently, in real time.
    if (!openDevice()) {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        silent_ = openDevice();
        if (!silent_)
            return;
    } else {
        const char *driver = SDL_GetCurrentAudioDriver();
        silent_ = driver && SDL_strcmp(driver, "dummy") == 0;
    }
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency_, &format, &channels);
    format_ = format;
    deviceChannels_ = channels;
    bytesPerFrame_ = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    device_ = playingAudioDevice();
    initSoundDecoders();
    Mix_AllocateChannels(kMixerChannels);
    channels_.resize(kMixerChannels);
    playing_ = std::make_unique<std::atomic<std::uint64_t>[]>(kMixerChannels);
    g_backend = this;
    Mix_ChannelFinished(&SdlSoundBackend::channelFinished);
    ready_ = true;
    // Nothing sounds yet.
    queueIdleCheck();
}

SdlSoundBackend::~SdlSoundBackend()
{
    if (!ready_)
        return;
    // No decode runs on into a closed mixer.
    decoder_.clear();
    decoder_.waitForDone();
    Mix_ChannelFinished(nullptr);
    // Closing waits for the audio thread, which must not be locked out.
    resume();
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    g_backend = nullptr;
    channels_.clear();
    cache_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::optional<SdlSoundBackend::Source> SdlSoundBackend::read(const QString &path) const
{
    if (!ready_)
        return std::nullopt;
    return readSoundSource(path);
}

std::shared_ptr<SdlSoundBackend::Sound> SdlSoundBackend::load(const QString &path)
{
    if (!ready_)
        return nullptr;
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    const auto it = cache_.constFind(path);
    if (it != cache_.constEnd() && (*it)->modified == modified && (*it)->size == info.size())
        return *it;
    std::optional<Source> source = read(path);
    if (!source)
        return nullptr;
    ++decodes_;
    auto sound = std::make_shared<Sound>();
    sound->modified = modified;
    sound->size = info.size();
    sound->bytes = static_cast<qint64>(source->length.seconds * frequency_) * bytesPerFrame_;
    // Decoding a long MIDI takes seconds: it runs on the decoder's one
    // thread, in the order asked, and the sound starts once it is done.
    // The decoder takes the device's lock, which a standing device holds.
    holdRunning();
    decoder_.start([this, sound, source = std::move(*source), frequency = frequency_, bpf = bytesPerFrame_] {
        Mix_Chunk *chunk = decodeChunk(source, frequency, bpf);
        sound->chunk = chunk;
        QMetaObject::invokeMethod(
            this, [this, sound] { decoded(sound); }, Qt::QueuedConnection);
        // SDL keeps data of its own (its error text) for each thread it did
        // not start until told to let go; the pool's threads end unseen.
        SDL_TLSCleanup();
    });
    cache_.insert(path, sound);
    trimCache();
    return sound;
}

void SdlSoundBackend::trimCache()
{
    qint64 total = 0;
    for (const auto &sound : std::as_const(cache_))
        total += sound->bytes;
    // Drop what no channel holds and no decode still fills.
    for (auto i = cache_.begin(); i != cache_.end() && total > kCacheBytes;) {
        if (i.value().use_count() == 1 && i.value()->decoded) {
            total -= i.value()->bytes;
            i = cache_.erase(i);
        } else {
            ++i;
        }
    }
}

qint64 SdlSoundBackend::cachedBytes() const
{
    qint64 total = 0;
    for (const auto &sound : cache_)
        total += sound->bytes;
    return total;
}

void SdlSoundBackend::decoded(const std::shared_ptr<Sound> &sound)
{
    sound->decoded = true;
    if (sound->chunk)
        sound->bytes = static_cast<qint64>(sound->chunk->alen);
    releaseRunning();
    startWaiting();
    trimCache();
}

bool SdlSoundBackend::decoding(int channel) const
{
    if (channel < 0 || channel >= static_cast<int>(channels_.size()))
        return false;
    const auto &sound = channels_[static_cast<std::size_t>(channel)].sound;
    return sound && !sound->decoded;
}

void SdlSoundBackend::startWaiting()
{
    // In the order the plays were asked: a sound still decoding holds back
    // those asked after it.
    while (!waiting_.empty()) {
        Waiting &w = waiting_.front();
        ChannelState &state = channels_[static_cast<std::size_t>(w.channel)];
        if (state.generation != w.generation || !state.sound) {
            waiting_.pop_front();
            continue;
        }
        if (!state.sound->decoded)
            return;
        auto ended = std::move(w.ended);
        const int channel = w.channel;
        waiting_.pop_front();
        startOrEnd(channel, std::move(ended));
    }
}

void SdlSoundBackend::startOrEnd(int channel, std::function<void()> ended)
{
    if (!start(channel, std::move(ended))) {
        // Nothing will play: report the end at once, on the loop.
        const std::uint64_t generation = channels_[static_cast<std::size_t>(channel)].generation;
        QMetaObject::invokeMethod(
            this, [this, channel, generation] { onFinished(channel, generation); }, Qt::QueuedConnection);
    }
}

bool SdlSoundBackend::open(int channel, const QString &path)
{
    close(channel);
    if (channel < 0 || channel >= static_cast<int>(channels_.size()))
        return false;
    std::shared_ptr<Sound> sound = load(path);
    if (!sound)
        return false;
    channels_[static_cast<std::size_t>(channel)].sound = std::move(sound);
    return true;
}

void SdlSoundBackend::play(int channel, std::function<void()> ended)
{
    if (channel < 0 || channel >= static_cast<int>(channels_.size()))
        return;
    ChannelState &state = channels_[static_cast<std::size_t>(channel)];
    if (!state.sound)
        return;
    if (state.sound->decoded && waiting_.empty())
        return startOrEnd(channel, std::move(ended));
    // What the channel played stops now; the new sound waits its turn.
    const std::uint64_t generation = ++state.generation;
    playing_[static_cast<std::size_t>(channel)].store(0);
    state.ended = {};
    Mix_HaltChannel(channel);
    waiting_.push_back(Waiting{channel, generation, std::move(ended)});
}

bool SdlSoundBackend::start(int channel, std::function<void()> ended)
{
    ChannelState &state = channels_[static_cast<std::size_t>(channel)];
    // Stop first: its end is stale once the generation moves on.
    const std::uint64_t generation = ++state.generation;
    playing_[static_cast<std::size_t>(channel)].store(0);
    Mix_HaltChannel(channel);
    state.ended = std::move(ended);
    if (!state.sound->chunk)
        return false;
    playing_[static_cast<std::size_t>(channel)].store(generation);
    if (Mix_PlayChannel(channel, state.sound->chunk, 0) < 0) {
        playing_[static_cast<std::size_t>(channel)].store(0);
        return false;
    }
    // After the channel is set: the first buffer mixed carries the sound.
    resume();
    return true;
}

bool SdlSoundBackend::playPcm(int channel, const std::vector<std::int16_t> &mono, int sampleRate,
                              std::function<void()> ended)
{
    // The old sound goes first, and its buffer with it.
    close(channel);
    if (!ready_ || channel < 0 || channel >= static_cast<int>(channels_.size()) || mono.empty() || sampleRate <= 0)
        return false;
    auto sound = std::make_shared<Sound>();
    sound->pcm = convertMonoPcm(mono, sampleRate, format_, deviceChannels_, frequency_);
    if (sound->pcm.empty())
        return false;
    sound->decoded = true;
    sound->chunk = Mix_QuickLoad_RAW(sound->pcm.data(), static_cast<Uint32>(sound->pcm.size()));
    if (!sound->chunk)
        return false;

    channels_[static_cast<std::size_t>(channel)].sound = std::move(sound);
    if (!start(channel, std::move(ended))) {
        close(channel);
        return false;
    }
    return true;
}

bool SdlSoundBackend::fadeOut(int channel, std::chrono::milliseconds length)
{
    if (!channelPlaying(channel) || !channels_[static_cast<std::size_t>(channel)].sound)
        return false;
    // The channel halts at the fade's end, and its end is told as a play's.
    return Mix_FadeOutChannel(channel, static_cast<int>(std::max<std::int64_t>(length.count(), 1))) > 0;
}

bool SdlSoundBackend::channelPlaying(int channel) const
{
    if (!ready_ || channel < 0 || channel >= static_cast<int>(channels_.size()))
        return false;
    return Mix_Playing(channel) != 0;
}

bool SdlSoundBackend::deviceRunning() const
{
    return ready_ && device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
}

void SdlSoundBackend::holdRunning()
{
    ++holds_;
    resume();
}

void SdlSoundBackend::releaseRunning()
{
    if (holds_ > 0 && --holds_ == 0)
        queueIdleCheck();
}

void SdlSoundBackend::queueIdleCheck()
{
    if (idleCheckQueued_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { stopIfIdle(); }, Qt::QueuedConnection);
}

void SdlSoundBackend::stopIfIdle()
{
    idleCheckQueued_.store(false);
    // Whatever started since the check was asked for is seen here: sounds
    // start on this thread only.
    if (!ready_ || device_ == 0 || stopped_ || holds_ > 0 || Mix_Playing(-1) > 0 || Mix_PlayingMusic())
        return;
    SDL_PauseAudioDevice(device_, 1);
    // A paused device still wakes its thread for every buffer to write
    // silence; held out of the callback, the thread sleeps.
    SDL_LockAudioDevice(device_);
    stopped_ = true;
}

void SdlSoundBackend::resume()
{
    if (!stopped_)
        return;
    stopped_ = false;
    SDL_PauseAudioDevice(device_, 0);
    SDL_UnlockAudioDevice(device_);
}

void SdlSoundBackend::close(int channel)
{
    if (channel < 0 || channel >= static_cast<int>(channels_.size()))
        return;
    ChannelState &state = channels_[static_cast<std::size_t>(channel)];
    ++state.generation;
    playing_[static_cast<std::size_t>(channel)].store(0);
    state.ended = {};
    Mix_HaltChannel(channel);
    state.sound.reset();
    // A sound waiting behind this channel's may start now.
    startWaiting();
    queueIdleCheck();
}

void SdlSoundBackend::channelFinished(int channel)
{
    // On the mixer's thread (or inside Mix_HaltChannel): hand over to the
    // user-interface thread, naming the play that ended.
    // The device's lock is held here: stopping it is left to that thread.
    SdlSoundBackend *self = g_backend;
    if (!self || channel < 0 || channel >= kMixerChannels)
        return;
    const std::uint64_t generation = self->playing_[static_cast<std::size_t>(channel)].exchange(0);
    if (generation != 0)
        QMetaObject::invokeMethod(
            self, [self, channel, generation] { self->onFinished(channel, generation); }, Qt::QueuedConnection);
    // After the end is reported: a sound its end starts is seen as playing.
    self->queueIdleCheck();
}

void SdlSoundBackend::onFinished(int channel, std::uint64_t generation)
{
    ChannelState &state = channels_[static_cast<std::size_t>(channel)];
    if (state.generation != generation)
        return;
    auto ended = std::move(state.ended);
    state.ended = {};
    if (ended)
        ended();
}

std::chrono::microseconds SdlSoundBackend::length(const QString &path)
{
    const std::optional<Source> source = read(path);
    if (!source || frequency_ <= 0 || bytesPerFrame_ <= 0)
        return std::chrono::microseconds(0);
    Mix_Chunk *chunk = decodeChunk(*source, frequency_, bytesPerFrame_);
    if (!chunk)
        return std::chrono::microseconds(0);
    const double frames = static_cast<double>(chunk->alen) / bytesPerFrame_;
    Mix_FreeChunk(chunk);
    return std::chrono::microseconds(static_cast<std::int64_t>(frames * 1e6 / frequency_));
}

bool SdlSoundBackend::decodeUncached(const QString &path)
{
    const std::optional<Source> source = read(path);
    Mix_Chunk *chunk = source ? decodeChunk(*source, frequency_, bytesPerFrame_) : nullptr;
    if (chunk)
        Mix_FreeChunk(chunk);
    return chunk != nullptr;
}

std::vector<std::int16_t> SdlSoundBackend::decodedSamples(const QString &path)
{
    const std::optional<Source> source = read(path);
    Mix_Chunk *chunk = source ? decodeChunk(*source, frequency_, bytesPerFrame_) : nullptr;
    if (!chunk)
        return {};
    const auto *samples = reinterpret_cast<const std::int16_t *>(chunk->abuf);
    std::vector<std::int16_t> out(samples, samples + chunk->alen / sizeof(std::int16_t));
    Mix_FreeChunk(chunk);
    return out;
}

void SdlSoundBackend::postMix(void *, std::uint8_t *stream, int len)
{
    std::lock_guard lock(g_mixerObserverMutex);
    if (g_backend && g_backend->observer_)
        g_backend->observer_(stream, len);
}

void SdlSoundBackend::setPostMixObserver(std::function<void(const std::uint8_t *, int)> observer)
{
    {
        std::lock_guard lock(g_mixerObserverMutex);
        observer_ = std::move(observer);
    }
    Mix_SetPostMix(observer_ ? &SdlSoundBackend::postMix : nullptr, nullptr);
}

} // namespace mirtos

#include "moc_SdlSoundBackend.cpp"

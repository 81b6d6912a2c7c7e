#include "sound/SoundDecoding.h"

#include "sound/SoftLimiter.h"

#include <QFile>
#include <QFileInfo>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace mirtos {

namespace {

// FluidSynth renders the small soundfont about 18.5 dB below a WAV or MP3
// of the same sound (by their peaks); MIDI is raised by as much, so every
// kind of sound file plays at one level.
constexpr double kMidiGain = 8.5; // +18.6 dB

// The renderer plays on past the music's last event (release and reverb
// tails); cut there, with a short fade so the cut does not click.
void cutAtMusicEnd(Mix_Chunk *chunk, double seconds, int frequency, int bytesPerFrame)
{
    const auto frames = static_cast<Uint32>(seconds * frequency);
    const Uint32 keep = frames * static_cast<Uint32>(bytesPerFrame);
    if (keep >= chunk->alen)
        return;
    chunk->alen = keep;
    const int channels = bytesPerFrame / static_cast<int>(sizeof(Sint16));
    const Uint32 fade = qMin<Uint32>(frames, static_cast<Uint32>(frequency / 50)); // 20 ms
    auto *samples = reinterpret_cast<Sint16 *>(chunk->abuf);
    for (Uint32 f = 0; f < fade; ++f) {
        const double gain = static_cast<double>(f) / fade; // 0 at the very end
        for (int c = 0; c < channels; ++c) {
            Sint16 &s = samples[(frames - 1 - f) * static_cast<Uint32>(channels) + static_cast<Uint32>(c)];
            s = static_cast<Sint16>(s * gain);
        }
    }
}

// Decoders leave silence after the sound (MIDI rests after the last note,
// the padding of an MP3 without a gapless tag); a synchronous sound should
// end when it falls silent.
void trimTrailingSilence(Mix_Chunk *chunk, int bytesPerFrame)
{
    constexpr int kThreshold = 8; // of 32767: about -72 dB
    const auto *samples = reinterpret_cast<const Sint16 *>(chunk->abuf);
    Uint32 count = chunk->alen / sizeof(Sint16);
    while (count > 0 && std::abs(samples[count - 1]) <= kThreshold)
        --count;
    Uint32 bytes = count * sizeof(Sint16);
    bytes += (bytesPerFrame - bytes % bytesPerFrame) % bytesPerFrame;
    chunk->alen = qMin(chunk->alen, bytes);
}

} // namespace

std::optional<SoundSource> readSoundSource(const QString &path)
{
    // Read the file ourselves: any name opens, and SDL sees only bytes.
    // The mixer decodes a whole sound into memory: what would play too long
    // (or is too big to tell) is refused before it decodes.
    const QFileInfo info(path);
    if (info.size() > kMaxSoundFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    SoundSource source;
    // In pieces: a read of the whole cap at once would reserve the cap
    // (hundreds of megabytes) for every sound, however small.
    source.data.reserve(std::min<qint64>(info.size(), kMaxSoundFileBytes));
    while (source.data.size() <= kMaxSoundFileBytes) {
        const QByteArray piece = file.read(std::min<qint64>(1 << 20, kMaxSoundFileBytes + 1 - source.data.size()));
        if (piece.isEmpty())
            break;
        source.data += piece;
    }
    if (source.data.size() > kMaxSoundFileBytes)
        return std::nullopt;
    const auto length = soundLength(source.data);
    if (!length || length->seconds > kMaxSoundSeconds)
        return std::nullopt;
    source.length = *length;
    return source;
}

QString midiSoundFontPath()
{
    for (const char *candidate : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf3/TimGM6mb.sf3"})
        if (QFileInfo::exists(QString::fromLatin1(candidate)))
            return QString::fromLatin1(candidate);
    return {};
}

void initSoundDecoders()
{
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_MID);
    const QString font = midiSoundFontPath();
    if (!font.isEmpty())
        Mix_SetSoundFonts(QFile::encodeName(font).constData());
}

Mix_Chunk *decodeChunk(const SoundSource &source, int frequency, int bytesPerFrame)
{
    const QByteArray &data = source.data;
    const SoundLength &length = source.length;
    SDL_RWops *rw = SDL_RWFromConstMem(data.constData(), static_cast<int>(data.size()));
    Mix_Chunk *chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk)
        return nullptr;
    if (length.format == SoundFormat::Midi)
        cutAtMusicEnd(chunk, length.seconds, frequency, bytesPerFrame);
    if (length.format == SoundFormat::Midi || length.format == SoundFormat::Mp3)
        trimTrailingSilence(chunk, bytesPerFrame);
    if (length.format == SoundFormat::Midi) {
        const int channels = bytesPerFrame / static_cast<int>(sizeof(Sint16));
        amplifyLimited(reinterpret_cast<Sint16 *>(chunk->abuf), chunk->alen / static_cast<Uint32>(bytesPerFrame),
                       channels, kMidiGain, frequency);
    }
    return chunk;
}

std::vector<std::uint8_t> convertMonoPcm(const std::vector<std::int16_t> &mono, int sampleRate, std::uint16_t format,
                                         int channels, int frequency)
{
    if (mono.empty() || sampleRate <= 0 || channels <= 0 || frequency <= 0)
        return {};
    SDL_AudioCVT cvt;
    const int built =
        SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, sampleRate, format, static_cast<Uint8>(channels), frequency);
    if (built < 0)
        return {};
    const int multiple = built > 0 ? cvt.len_mult : 1;
    if (mono.size() > static_cast<std::size_t>(INT_MAX / 2 / multiple))
        return {};
    const int bytes = static_cast<int>(mono.size() * sizeof(std::int16_t));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bytes) * static_cast<std::size_t>(multiple));
    std::memcpy(out.data(), mono.data(), static_cast<std::size_t>(bytes));
    int length = bytes;
    if (built > 0) {
        cvt.buf = out.data();
        cvt.len = bytes;
        if (SDL_ConvertAudio(&cvt) != 0)
            return {};
        length = cvt.len_cvt;
    }
    const int bytesPerFrame = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    length -= length % bytesPerFrame;
    if (length <= 0)
        return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::uint32_t playingAudioDevice()
{
    constexpr SDL_AudioDeviceID kMostDevices = 16;
    for (SDL_AudioDeviceID id = 1; id <= kMostDevices; ++id)
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING)
            return id;
    return 0;
}

} // namespace mirtos

#include "sound/SoundLength.h"

#include "base/ByteReader.h"
#include "base/RiffReader.h"
#include "sound/MidiDuration.h"

#include <array>

namespace mirtos {

namespace {

std::optional<double> wavSeconds(QByteArrayView data)
{
    RiffReader riff(data, "WAVE");
    if (!riff.valid())
        return std::nullopt;
    std::optional<std::uint32_t> byteRate;
    std::optional<std::uint32_t> dataBytes;
    while (!dataBytes || !byteRate) {
        const auto chunk = riff.next();
        if (!chunk)
            return std::nullopt;
        if (chunk->id == "data") {
            // The size the header states: the decoder takes it at its word.
            dataBytes = chunk->size;
            continue;
        }
        if (chunk->cut())
            return std::nullopt;
        if (chunk->id == "fmt ") {
            ByteReader f(chunk->body);
            if (!f.skip(8))
                return std::nullopt;
            const auto rate = f.readI32();
            if (!rate)
                return std::nullopt;
            byteRate = static_cast<std::uint32_t>(*rate);
        }
    }
    if (*byteRate == 0)
        return std::nullopt;
    return static_cast<double>(*dataBytes) / *byteRate;
}

struct Mp3Frame {
    qsizetype bytes;
    double seconds;
};

// The MPEG audio frame whose header starts at `p` (four bytes there).
std::optional<Mp3Frame> mp3Frame(const unsigned char *p)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (p[1] >> 3) & 3;     // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = 4 - ((p[1] >> 1) & 3); // 1, 2, 3; 4 reserved
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    // Free-format frames (index 0) carry no length.
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static constexpr std::array<std::array<int, 15>, 5> kBitrates = {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2 layers II, III
    }};
    static constexpr std::array<std::array<int, 3>, 4> kRates = {
        {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}}};
    const bool mpeg1 = version == 3;
    const std::size_t table = mpeg1 ? static_cast<std::size_t>(layer - 1) : (layer == 1 ? 3 : 4);
    const int bitrate = kBitrates[table][static_cast<std::size_t>(bitrateIndex)] * 1000;
    const int rate = kRates[static_cast<std::size_t>(version)][static_cast<std::size_t>(rateIndex)];
    const int samples = layer == 1 ? 384 : (layer == 3 && !mpeg1 ? 576 : 1152);
    const qsizetype bytes = layer == 1 ? (12 * bitrate / rate + padding) * 4
                                       : static_cast<qsizetype>(samples / 8) * bitrate / rate + padding;
    return Mp3Frame{bytes, static_cast<double>(samples) / rate};
}

std::optional<double> mp3Seconds(QByteArrayView data)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.data());
    const qsizetype size = data.size();
    qsizetype pos = 0;
    // ID3v2 tags before the audio: a syncsafe size, and a footer if flagged.
    while (size - pos >= 10 && p[pos] == 'I' && p[pos + 1] == 'D' && p[pos + 2] == '3') {
        const qsizetype body = (qsizetype(p[pos + 6] & 0x7F) << 21) | (qsizetype(p[pos + 7] & 0x7F) << 14) |
                               (qsizetype(p[pos + 8] & 0x7F) << 7) | qsizetype(p[pos + 9] & 0x7F);
        pos += 10 + body + ((p[pos + 5] & 0x10) ? 10 : 0);
    }
    double seconds = 0;
    bool any = false;
    // Frame by frame; across anything else a byte at a time, as a decoder
    // looks for the next frame.
    while (pos + 4 <= size && seconds <= kMaxSoundSeconds) {
        const auto frame = mp3Frame(p + pos);
        if (!frame) {
            ++pos;
            continue;
        }
        any = true;
        seconds += frame->seconds;
        pos += frame->bytes;
    }
    return any ? std::optional<double>(seconds) : std::nullopt;
}

bool startsMp3(QByteArrayView data)
{
    if (data.startsWith("ID3"))
        return true;
    return data.size() >= 4 && mp3Frame(reinterpret_cast<const unsigned char *>(data.data())).has_value();
}

} // namespace

std::optional<SoundLength> soundLength(QByteArrayView data)
{
    std::optional<double> seconds;
    SoundFormat format;
    if (data.startsWith("RIFF")) {
        format = SoundFormat::Wav;
        seconds = wavSeconds(data);
    } else if (data.startsWith("MThd")) {
        format = SoundFormat::Midi;
        seconds = midiDurationSeconds(data);
    } else if (startsMp3(data)) {
        format = SoundFormat::Mp3;
        seconds = mp3Seconds(data);
    } else {
        return std::nullopt;
    }
    if (!seconds)
        return std::nullopt;
    return SoundLength{format, *seconds};
}

} // namespace mirtos

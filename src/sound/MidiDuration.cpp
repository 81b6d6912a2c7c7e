#include "sound/MidiDuration.h"

#include "base/ByteReader.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace mirtos {

namespace {

// The file's bounded reads, plus MIDI's variable-length numbers.
class BigEndianReader : public ByteReader {
public:
    using ByteReader::ByteReader;

    std::optional<std::uint32_t> read(int bytes) { return readBigEndian(bytes); }
    std::optional<QByteArrayView> take(qsizetype n) { return readBytes(n); }

    // A variable-length quantity: at most four bytes.
    std::optional<std::uint32_t> readVarLen()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const auto b = read(1);
            if (!b)
                return std::nullopt;
            v = (v << 7) | (*b & 0x7F);
            if (!(*b & 0x80))
                return v;
        }
        return std::nullopt;
    }
};

// Reads one track; returns its length in ticks, adding its tempo changes.
std::optional<std::uint64_t> readTrack(QByteArrayView track, std::map<std::uint64_t, std::uint32_t> &tempos)
{
    BigEndianReader in(track);
    std::uint64_t tick = 0;
    int running = 0;
    while (!in.atEnd()) {
        const auto delta = in.readVarLen();
        const auto first = delta ? in.read(1) : std::nullopt;
        if (!first)
            return std::nullopt;
        tick += *delta;
        int status = static_cast<int>(*first);
        if (status < 0x80) {
            if (!running)
                return std::nullopt;
            status = running;
            // The byte read was the first data byte.
            if (!in.skip((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 0 : 1))
                return std::nullopt;
            continue;
        }
        if (status == 0xFF) {
            const auto type = in.read(1);
            const auto len = type ? in.readVarLen() : std::nullopt;
            const auto body = len ? in.take(*len) : std::nullopt;
            if (!body)
                return std::nullopt;
            if (*type == 0x51 && body->size() == 3)
                tempos[tick] = (static_cast<std::uint32_t>(static_cast<unsigned char>((*body)[0])) << 16) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>((*body)[1])) << 8) |
                               static_cast<unsigned char>((*body)[2]);
            if (*type == 0x2F)
                return tick;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            const auto len = in.readVarLen();
            if (!len || !in.skip(*len))
                return std::nullopt;
            continue;
        }
        running = status;
        const int kind = status & 0xF0;
        if (!in.skip(kind == 0xC0 || kind == 0xD0 ? 1 : 2))
            return std::nullopt;
    }
    return tick;
}

} // namespace

std::optional<double> midiDurationSeconds(QByteArrayView data)
{
    BigEndianReader in(data);
    const auto magic = in.read(4);
    const auto headerLen = magic ? in.read(4) : std::nullopt;
    if (!headerLen || *magic != 0x4D546864 /* MThd */ || *headerLen < 6)
        return std::nullopt;
    const auto format = in.read(2);
    const auto tracks = format ? in.read(2) : std::nullopt;
    const auto division = tracks ? in.read(2) : std::nullopt;
    if (!division || *division == 0 || !in.skip(*headerLen - 6))
        return std::nullopt;

    std::map<std::uint64_t, std::uint32_t> tempos; // tick -> microseconds per beat
    std::uint64_t lastTick = 0;
    // Every declared track must be there: a cut file reads as nothing.
    for (std::uint32_t t = 0; t < *tracks; ++t) {
        const auto id = in.read(4);
        const auto len = id ? in.read(4) : std::nullopt;
        const auto body = len ? in.take(*len) : std::nullopt;
        if (!body)
            return std::nullopt;
        if (*id != 0x4D54726B) { // not MTrk: skipped, and does not count
            continue;
        }
        const auto ticks = readTrack(*body, tempos);
        if (!ticks)
            return std::nullopt;
        lastTick = std::max(lastTick, *ticks);
    }

    if (*division & 0x8000) {
        // SMPTE: frames a second times ticks a frame.
        const int fps = -static_cast<std::int8_t>(*division >> 8);
        const int perFrame = *division & 0xFF;
        if (fps <= 0 || perFrame <= 0)
            return std::nullopt;
        return static_cast<double>(lastTick) / (fps * perFrame);
    }
    const double perBeat = *division;
    double seconds = 0;
    std::uint64_t at = 0;
    std::uint32_t tempo = 500000; // 120 beats a minute until told otherwise
    for (const auto &[tick, next] : tempos) {
        if (tick >= lastTick)
            break;
        seconds += static_cast<double>(tick - at) / perBeat * tempo / 1e6;
        at = tick;
        tempo = next;
    }
    seconds += static_cast<double>(lastTick - at) / perBeat * tempo / 1e6;
    return seconds;
}

} // namespace mirtos

#pragma once
// How long a sound file plays, told from its headers before anything is
// decoded: the mixer decodes a whole file into memory, so a file that would
// take hours (or gigabytes) is refused before it gets there.

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace mirtos {

// Sounds longer than this, or files larger, are not loaded.
inline constexpr double kMaxSoundSeconds = 10 * 60;
inline constexpr std::int64_t kMaxSoundFileBytes = 256 * 1024 * 1024;

enum class SoundFormat { Wav, Mp3, Midi };

struct SoundLength {
    SoundFormat format;
    double seconds;
};

// The format by the file's contents (as the decoder tells it, not by the
// name) and its length: a WAV's data chunk over its byte rate, an MP3's
// frames counted, a MIDI file's music through its tempo map. An MP3 is
// counted only until it passes kMaxSoundSeconds. Nothing for any other
// kind of data or a length that cannot be told. Never reads past the data.
std::optional<SoundLength> soundLength(QByteArrayView data);

} // namespace mirtos

#pragma once
// How a sound file becomes samples, shared by the live mixer and the offline
// one so that both play exactly the same sound. SDL_mixer decodes to the spec
// of the mixer it has open: every call here but readSoundSource() and
// convertMonoPcm() needs Mix_OpenAudioDevice() to have succeeded.

#include "sound/SoundLength.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct Mix_Chunk;

namespace mirtos {

struct SoundSource {
    QByteArray data;
    SoundLength length;
};

// The file's bytes and length; none when it cannot be read, is too big or
// plays too long for a sound decoded whole into memory.
std::optional<SoundSource> readSoundSource(const QString &path);

// The small General MIDI soundfont, when one is installed.
QString midiSoundFontPath();

// Loads the MP3 and MIDI decoders and gives FluidSynth its soundfont.
void initSoundDecoders();

// Decodes a whole file into a chunk in the open mixer's format (16-bit,
// `bytesPerFrame` bytes a frame), trimmed, MIDI raised to the level of the
// other kinds; null when it cannot. One decode at a time.
Mix_Chunk *decodeChunk(const SoundSource &source, int frequency, int bytesPerFrame);

// 16-bit mono samples at `sampleRate` converted by SDL's converter to the
// format, channels and frequency given, cut to whole frames; empty when
// they cannot be.
std::vector<std::uint8_t> convertMonoPcm(const std::vector<std::int16_t> &mono, int sampleRate, std::uint16_t format,
                                         int channels, int frequency);

// The id of the one audio device this process opened (SDL_mixer keeps it
// to itself), found as the open device that plays; 0 when none does.
std::uint32_t playingAudioDevice();

} // namespace mirtos

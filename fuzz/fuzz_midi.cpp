// Any bytes as a Standard MIDI File: the length reader must never read past
// the data, and a length it gives is a real number of seconds.
#include "sound/MidiDuration.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto seconds = mirtos::midiDurationSeconds(bytes);
    if (seconds && (!std::isfinite(*seconds) || *seconds < 0))
        std::abort();
    return 0;
}

#pragma once
// How long a Standard MIDI File's music lasts: from its start to the last
// event of its longest track, through the tempo map.

#include <QByteArrayView>

#include <optional>

namespace mirtos {

// Seconds of music, or nothing when the data is not a readable MIDI file.
// Never reads past the data.
std::optional<double> midiDurationSeconds(QByteArrayView data);

} // namespace mirtos

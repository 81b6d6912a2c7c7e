#pragma once
// WAV files for the sound tests: 16-bit PCM (or whatever `bits` says) in a
// RIFF file whose format chunk comes first.

#include "base/ByteWriter.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace mirtos::test {

// `samples` in a data chunk that states `statedBytes` (its real size when
// none is given), after the format chunk and `between`, further chunks as
// they stand.
inline QByteArray wavFile(int rate, int channels, int bits, const QByteArray &samples,
                          std::optional<std::int32_t> statedBytes = std::nullopt, const QByteArray &between = {})
{
    ByteWriter body;
    body.writeBytes("fmt ");
    body.writeI32(16);
    body.writeU16(1);
    body.writeU16(static_cast<std::uint16_t>(channels));
    body.writeI32(rate);
    body.writeI32(rate * channels * bits / 8);
    body.writeU16(static_cast<std::uint16_t>(channels * bits / 8));
    body.writeU16(static_cast<std::uint16_t>(bits));
    body.writeBytes(between);
    body.writeBytes("data");
    body.writeI32(statedBytes.value_or(static_cast<std::int32_t>(samples.size())));
    body.writeBytes(samples);
    ByteWriter file;
    file.writeBytes("RIFF");
    file.writeI32(static_cast<std::int32_t>(body.data().size() + 4));
    file.writeBytes("WAVE");
    file.writeBytes(body.data());
    return file.take();
}

} // namespace mirtos::test

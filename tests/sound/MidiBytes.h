#pragma once
// Bytes of small MIDI files, for the sound tests and benchmarks.

#include <QByteArray>

#include <cstdint>

namespace mirtos::test {

// `v` as `bytes` big-endian bytes.
inline QByteArray bigEndian(std::uint32_t v, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// A MIDI file of one note held `seconds` long.
inline QByteArray heldNoteMidi(int seconds)
{
    const std::uint32_t ticks = static_cast<std::uint32_t>(seconds) * 2 * 480; // 120 bpm
    QByteArray delta;
    for (int shift = 21; shift > 0; shift -= 7)
        delta.append(static_cast<char>(0x80 | ((ticks >> shift) & 0x7F)));
    delta.append(static_cast<char>(ticks & 0x7F));
    const QByteArray track = QByteArray("\x00\x90\x3C\x60", 4) + delta + QByteArray("\x80\x3C\x40\x00\xFF\x2F\x00", 7);
    return QByteArray("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14) + "MTrk" +
           bigEndian(static_cast<std::uint32_t>(track.size()), 4) + track;
}

} // namespace mirtos::test

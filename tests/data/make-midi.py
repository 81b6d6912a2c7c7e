"""Writes the MIDI test files: one track, 120 beats a minute, a note held
for exactly the file's length, so the music ends with the last note."""

import struct


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def midi(path, seconds, program=19):
    ticks_per_beat = 480
    ticks = int(seconds * 2 * ticks_per_beat)  # 120 bpm: two beats a second
    track = b""
    track += var_len(0) + b"\xFF\x51\x03" + (500000).to_bytes(3, "big")  # tempo
    track += var_len(0) + bytes([0xC0, program])  # church organ: no long release
    track += var_len(0) + bytes([0x90, 69, 100])
    track += var_len(ticks) + bytes([0x80, 69, 0])
    track += var_len(0) + b"\xFF\x2F\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks_per_beat)
    with open(path, "wb") as f:
        f.write(header + b"MTrk" + struct.pack(">I", len(track)) + track)


midi("note-1s.mid", 1.0)
midi("note-2s.mid", 2.0)

"""Writes MIDI versions of the built-in chimes: the same notes as the WAV
files, on a vibraphone, so every sound kind the player knows ships here."""

import struct

NOTES = {  # file: list of (start beat, length in beats, MIDI note) at 120 bpm
    "step.mid": [(0.0, 1.2, 88), (0.56, 1.6, 84)],
    "step2.mid": [(0.0, 0.8, 91), (0.4, 0.8, 88), (0.8, 1.2, 84)],
    "step3.mid": [(0.0, 1.2, 81), (0.7, 1.6, 76)],
    "routeset.mid": [(0.0, 0.5, 79), (0.24, 0.5, 83), (0.48, 1.0, 86)],
    "key.mid": [(0.0, 0.12, 96)],
    "pretape.mid": [(0.36 * k, 2.0, n) for k, n in enumerate((72, 76, 79, 84))],
}
TPB = 480


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


for name, notes in NOTES.items():
    events = []
    for start, length, note in notes:
        events.append((int(start * TPB), 0x90, note, 96))
        events.append((int((start + length) * TPB), 0x80, note, 0))
    events.sort(key=lambda e: (e[0], e[1] == 0x90))
    track = var_len(0) + b"\xFF\x51\x03" + (500000).to_bytes(3, "big")
    track += var_len(0) + bytes([0xC0, 11])  # vibraphone
    now = 0
    for tick, status, note, vel in events:
        track += var_len(tick - now) + bytes([status, note, vel])
        now = tick
    track += var_len(0) + b"\xFF\x2F\x00"
    with open(name, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TPB) + b"MTrk" + struct.pack(">I", len(track)) + track)

"""Synthesises the program's built-in event sounds (our own, made here):
bell-like tones with an exponential decay, 22050 Hz mono 16-bit WAV."""

import math
import struct
import wave

RATE = 22050


def bell(freq, start, length, decay, gain=0.5):
    """A struck-bell partial set: fundamental plus two soft overtones."""
    def sample(t):
        if t < start or t > start + length:
            return 0.0
        u = t - start
        env = math.exp(-u / decay) * min(1.0, u / 0.004)  # 4 ms attack, no click
        return gain * env * (math.sin(2 * math.pi * freq * u)
                             + 0.35 * math.sin(2 * math.pi * 2.0 * freq * u)
                             + 0.12 * math.sin(2 * math.pi * 3.01 * freq * u))
    return sample


def write(name, seconds, voices):
    frames = bytearray()
    n = int(seconds * RATE)
    for i in range(n):
        t = i / RATE
        v = sum(voice(t) for voice in voices)
        fade = min(1.0, (n - i) / (0.01 * RATE))  # 10 ms fade at the end
        frames += struct.pack("<h", max(-32767, min(32767, int(v * fade * 20000))))
    with wave.open(name, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


# The stop chime: high then low, as on a route bus.
write("step.wav", 1.3, [bell(1318.5, 0.0, 1.3, 0.35), bell(1046.5, 0.28, 1.0, 0.45)])
# Two more stop chimes, for the step sound chosen by a data column.
write("step2.wav", 1.2, [bell(1568.0, 0.0, 1.2, 0.3), bell(1318.5, 0.2, 1.0, 0.3), bell(1046.5, 0.4, 0.8, 0.4)])
write("step3.wav", 1.4, [bell(880.0, 0.0, 1.4, 0.5), bell(659.3, 0.35, 1.05, 0.5)])
# Route set: three rising notes.
write("routeset.wav", 0.9, [bell(784.0, 0.0, 0.9, 0.2), bell(988.0, 0.12, 0.8, 0.2), bell(1175.0, 0.24, 0.66, 0.3)])
# A key press: one short tick.
write("key.wav", 0.08, [bell(2093.0, 0.0, 0.08, 0.02, 0.4)])
# Before an announcement: a four-note rising chime.
write("pretape.wav", 1.6, [bell(f, 0.18 * k, 1.6 - 0.18 * k, 0.4) for k, f in enumerate((523.3, 659.3, 784.0, 1046.5))])

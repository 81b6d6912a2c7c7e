#!/usr/bin/env bash
# Makes the small sound files the sound tests and benchmarks use. Needs sox
# and lame (Debian packages); the files are committed, so the build does not.
# 64 kbit/s: at 22050 Hz a smaller frame has no room for the gapless tag,
# which the decoder uses to cut the encoder delay and padding.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

sox -n -r 22050 -c 1 -b 16 tone-1s.wav synth 1.0 sine 660 vol 0.5
# From files, not pipes: lame writes its gapless tag only when it can seek.
sox -n -r 22050 -c 1 -b 16 "$tmp/a440-1s.wav" synth 1.0 sine 440 vol 0.5
sox -n -r 22050 -c 1 -b 16 "$tmp/a440-2s.wav" synth 2.0 sine 440 vol 0.5
lame --quiet -b 64 "$tmp/a440-1s.wav" tone-1s.mp3
lame --quiet -b 64 "$tmp/a440-2s.wav" tone-2s.mp3
python3 make-midi.py

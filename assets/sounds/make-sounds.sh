#!/usr/bin/env bash
# Makes the built-in event sounds in the three kinds the player knows:
# WAV (synthesised by make-sounds.py), MP3 (encoded from it with lame) and
# MIDI (make-midi.py). Needs python3 and lame; the files are committed.
set -euo pipefail
cd "$(dirname "$0")"
python3 make-sounds.py
for wav in step step2 step3 routeset key pretape; do
  lame --quiet -b 64 "$wav.wav" "$wav.mp3"
done
python3 make-midi.py

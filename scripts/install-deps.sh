#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git lld
  # the format check (scripts/check-format.sh)
  clang-format
  # Qt 6 and its Japanese translations for the standard dialogs
  qt6-base-dev qt6-translations-l10n libgl-dev
  # fonts: seven-segment digit faces and Japanese Gothic/Mincho faces
  fonts-dseg fonts-ipafont-gothic fonts-ipafont-mincho
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # sound: SDL2_mixer (WAV, MP3, MIDI through FluidSynth) and a small GM soundfont
  libsdl2-mixer-dev timgm6mb-soundfont
  # spoken announcements: MeCab readings (IPA dictionary) and eSpeak NG
  libmecab-dev mecab-ipadic-utf8 libespeak-ng-dev espeak-ng-data
  # ticket preview: barcodes drawn with zint, read back in tests with zbar
  libzint-dev libzbar-dev
  # reading GTFS-JP feeds (folders or .zip)
  libzip-dev
  # recordings: FFmpeg's libraries (H.264 through libx264, AAC, MP4)
  libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libavutil-dev
  # the remote control: Qt's HTTP server and WebSockets; the pages are tested in
  # headless Chromium driven by Selenium
  qt6-httpserver-dev qt6-websockets-dev chromium chromium-driver python3-selenium
  # the live board stream's PNGs
  libpng-dev
  # CSV reading for the fare-data tool and the announcement files
  libcsv-dev
  # fuzzing the binary readers: clang with libFuzzer
  clang-14 libclang-rt-14-dev
  # a virtual display for starting the program on a machine without one
  xvfb xauth
  # the paint-path probe (bench/paint-paths): X requests and Qt's OpenGL widget
  libxcb1-dev libqt6opengl6-dev
)

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"

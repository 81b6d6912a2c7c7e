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
  # the strip's English, Chinese and Korean: GNU Unifont's 16-dot bitmaps (.hex)
  unifont
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # sound: SDL2_mixer (WAV, MP3, MIDI through FluidSynth) and a small GM soundfont
  libsdl2-mixer-dev timgm6mb-soundfont
  # spoken announcements: MeCab readings (IPA dictionary) and eSpeak NG
  libmecab-dev mecab-ipadic-utf8 libespeak-ng-dev espeak-ng-data
  # readings of single kanji MeCab has no word for (EDRDG's KANJIDIC)
  kanjidic
  # town names' kana (SKK-JISYO.geo, GPL-2+, read at run time, not bundled)
  skkdic-extra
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

# Another apt or dpkg (an update, an unattended upgrade) holding one of these
# makes apt-get fail at once; its DPkg::Lock::Timeout waits for dpkg's
# frontend lock only, so the lists and archives locks are waited for here.
APT_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
LOCK_WAIT=600 # seconds

# True while a process holds one of APT_LOCKS: the kernel lists each held
# POSIX lock in /proc/locks as major:minor:inode, the numbers in hex.
apt_busy() {
  local lock major minor inode
  for lock in "${APT_LOCKS[@]}"; do
    [ -e "$lock" ] || continue
    read -r major minor inode < <(stat -c '%Hd %Ld %i' "$lock")
    if grep -q " $(printf '%02x:%02x:%s' "$major" "$minor" "$inode") " /proc/locks 2>/dev/null; then
      return 0
    fi
  done
  return 1
}

# apt-get with its arguments, once no other apt holds a lock, waiting
# LOCK_WAIT seconds in all; it runs again only when it failed while another
# apt took a lock after the check.
apt_get() {
  local deadline=$((SECONDS + LOCK_WAIT)) told=0 rc
  while :; do
    while apt_busy && [ "$SECONDS" -lt "$deadline" ]; do
      if [ "$told" -eq 0 ]; then
        echo "他のパッケージ操作の終了を待っています…" >&2
        told=1
      fi
      sleep 2
    done
    $SUDO apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" && return 0
    rc=$?
    if ! apt_busy || [ "$SECONDS" -ge "$deadline" ]; then
      return "$rc"
    fi
  done
}

export DEBIAN_FRONTEND=noninteractive
apt_get update
apt_get install -y --no-install-recommends "${PACKAGES[@]}"

#!/usr/bin/env bash
# CPU the live program costs, as a user's machine would see it: the program
# and the X server under a virtual display, utime + stime from /proc over a
# run, median of several runs. Scenarios: idle (no route), a still name, a
# 20-character name scrolling at 1x (the sample's settings), the same full screen on a 4K screen,
# and the wall time of one snapshot.
#
#   bench/live-cpu.sh [BUILD_DIR]      (default build-bench, from scripts/bench.sh)
#   RUNS=5 SECONDS_PER_RUN=30 TASKSET=0,1 bench/live-cpu.sh
#   ONLY=scrolling bench/live-cpu.sh   (the scenarios whose name holds it)
#
# The scrolling scenarios also show the frames the board delivered while the
# name moved (the program's --frame-stats) and the longest gap between two
# of them, as medians too.
#
# Needs Xvfb (scripts/install-deps.sh installs it). Sound goes to SDL's
# dummy driver, as on a machine without a sound card.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${RUNS:-5}
secs=${SECONDS_PER_RUN:-30}
pin=()
[[ -n ${TASKSET:-} ]] && pin=(taskset -c "$TASKSET")
exe=$build/mirtos
[[ -x $exe ]] || { echo "no $exe: run scripts/bench.sh first" >&2; exit 1; }

work=$(mktemp -d)
display_pid=
program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n $display_pid ]] && kill "$display_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Route 2: the sample route with a first stop whose 20-character name
# scrolls.
mkdir -p "$work/fares"
cp "$build/samples/1.hy3" "$work/fares/1.hy3"
awk -F, 'NR == 1 { print; next } NR == 2 { $1 = "県立ミルトス記念公園・美術館前東口行き"; print; next } { print }' OFS=, \
  samples/route1.csv >"$work/route2.csv"
"$build/tools/hy3/hy3" build "$work/route2.csv" -o "$work/fares/2.hy3" >/dev/null

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

start_display() { # WIDTHxHEIGHT
  local n=$((90 + RANDOM % 100))
  Xvfb ":$n" -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 &
  display_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return; sleep 0.1; done
  # xdpyinfo may be missing: give the server a moment.
  sleep 1
}
stop_display() { kill "$display_pid" 2>/dev/null || true; wait "$display_pid" 2>/dev/null || true; display_pid=; }

# One run: prints "program% X% frames/s gap-ms".
measure() { # settings-folder args...
  local settings=$1
  shift
  SDL_AUDIODRIVER=dummy "${pin[@]}" "$exe" --sample --settings-dir "$settings" --fare-dir "$work/fares" \
    --frame-stats "$@" >"$work/frames" 2>/dev/null &
  program_pid=$!
  sleep 5 # start, lamp test, first frames
  local a0 x0 a1 x1 t0 t1
  a0=$(ticks "$program_pid") x0=$(ticks "$display_pid") t0=$(date +%s.%N)
  sleep "$secs"
  a1=$(ticks "$program_pid") x1=$(ticks "$display_pid") t1=$(date +%s.%N)
  kill -TERM "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=
  local rate gap
  rate=$(sed -n 's|.*while moving: \([0-9.]*\)/s.*|\1|p' "$work/frames")
  gap=$(sed -n 's|.*longest gap \([0-9.]*\) ms.*|\1|p' "$work/frames")
  awk -v a=$((a1 - a0)) -v x=$((x1 - x0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" -v r="${rate:-0}" -v g="${gap:-0}" \
    'BEGIN { w = t1 - t0; printf "%.3f %.3f %s %s\n", 100 * a / hz / w, 100 * x / hz / w, r, g }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

scenario() { # name screen view args...
  local name=$1 screen=$2 view=$3
  shift 3
  [[ $name == *"${ONLY:-}"* ]] || return 0
  start_display "$screen"
  local results=()
  for r in $(seq "$runs"); do
    local settings="$work/settings-$name-$r"
    mkdir -p "$settings"
    [[ -n $view ]] && printf '%s\n' "$view" >"$settings/mirtos.board.ini"
    results+=("$(measure "$settings" "$@")")
  done
  stop_display
  local p x r g
  p=$(printf '%s\n' "${results[@]}" | cut -d' ' -f1 | median)
  x=$(printf '%s\n' "${results[@]}" | cut -d' ' -f2 | median)
  r=$(printf '%s\n' "${results[@]}" | cut -d' ' -f3 | median)
  g=$(printf '%s\n' "${results[@]}" | cut -d' ' -f4 | median)
  printf '%-28s program %6.2f %%  X server %6.2f %%  together %6.2f %%' "$name" "$p" "$x" \
    "$(awk -v p="$p" -v x="$x" 'BEGIN { print p + x }')"
  if [[ $name == scrolling* ]]; then
    printf '  moving %5.1f frames/s, longest gap %5.1f ms' "$r" "$g"
  fi
  printf '\n'
}

echo "median of $runs runs of ${secs}s${TASKSET:+, taskset -c $TASKSET}"
scenario idle 1920x1080 ""
scenario "still name" 1920x1080 "" --route 1
scenario "scrolling, 1x" 1920x1080 "" --route 2
scenario "scrolling, full screen 4K" 3840x2160 $'[board]\nfullscreen=true' --route 2

[[ "snapshot" == *"${ONLY:-}"* ]] || exit 0
snap=()
for r in $(seq "$runs"); do
  t0=$(date +%s.%N)
  "${pin[@]}" "$exe" --snapshot "$work/snap.png" --settings-dir "$work/snap-settings" \
    --fare-dir "$work/fares" --route 1 >/dev/null 2>&1
  t1=$(date +%s.%N)
  snap+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
done
printf '%-28s %.3f s wall\n' "snapshot of route 1" "$(printf '%s\n' "${snap[@]}" | median)"

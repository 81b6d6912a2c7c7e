#!/usr/bin/env bash
# CPU of each way to the X display for one strip scrolling at 60 frames a
# second (bench/paint-paths/PaintPaths.cpp), program and X server apart,
# under Xvfb: the floor under what the board's own frames can cost.
#
#   bench/paint-paths.sh [BUILD_DIR]   (default build-bench, from scripts/bench.sh)
#   SECONDS_PER_RUN=20 TASKSET=0,1 MODES="timer rect xcb" SCALES="1 4" bench/paint-paths.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
secs=${SECONDS_PER_RUN:-20}
modes=${MODES:-timer window rect native xcb gl}
scales=${SCALES:-1 4}
pin=()
[[ -n ${TASKSET:-} ]] && pin=(taskset -c "$TASKSET")
exe=$build/bench/paint-paths/paint-paths
[[ -x $exe ]] || { echo "no $exe: run scripts/bench.sh first (it needs libxcb)" >&2; exit 1; }

n=$((90 + RANDOM % 100))
Xvfb ":$n" -screen 0 3840x2160x24 -nolisten tcp >/dev/null 2>&1 &
display=$!
trap 'kill $display 2>/dev/null || true' EXIT
export DISPLAY=":$n"
sleep 1

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
echo "${secs}s per run${TASKSET:+, taskset -c $TASKSET}"
for scale in $scales; do
  for mode in $modes; do
    out=$(mktemp)
    "${pin[@]}" "$exe" "$mode" "$scale" $((secs + 3)) >"$out" 2>/dev/null &
    pid=$!
    sleep 2
    a0=$(ticks "$pid") x0=$(ticks "$display")
    sleep "$secs"
    a1=$(ticks "$pid") x1=$(ticks "$display")
    if ! wait "$pid"; then
      printf '%-8s %dx  (not available)\n' "$mode" "$scale"
      rm -f "$out"
      continue
    fi
    awk -v a=$((a1 - a0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$secs" -v m="$mode" -v k="$scale" \
      -v f="$(sed -n 's/frames //p' "$out")" \
      'BEGIN { printf "%-8s %dx  program %6.2f %%  X server %6.2f %%  together %6.2f %%  %5.1f frames/s\n",
               m, k, 100 * a / hz / s, 100 * x / hz / s, 100 * (a + x) / hz / s, f / (s + 3) }'
    rm -f "$out"
  done
done

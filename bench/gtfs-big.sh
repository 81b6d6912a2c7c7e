#!/usr/bin/env bash
# gtfs-list and gtfs-import on a feed the size of a big city operator's:
# donanbus with its trips copied under new trip ids until stop_times.txt
# holds SIZE_MB (default 600) of real rows, generated into a temporary
# folder and removed after. Each command is timed against one plain Python
# csv.reader pass over the same stop_times.txt, in the same run; wall
# seconds, MB/s of stop_times.txt and peak memory (GNU time) are medians of
# RUNS (default 3). gtfs-import exits 1 here: the copied feed has warnings.
#
#   bench/gtfs-big.sh [BUILD_DIR]        (default build-bench, from scripts/bench.sh)
#   SIZE_MB=600 RUNS=3 TASKSET=0,1 bench/gtfs-big.sh
#   KEEP=/tmp/feed bench/gtfs-big.sh     (leaves the feed there, for other timers)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
size_mb=${SIZE_MB:-600}
runs=${RUNS:-3}
source=${SOURCE_FEED:-tests/data/gtfs-jp/donanbus}
route=${ROUTE:-130100}
pin=()
[[ -n ${TASKSET:-} ]] && pin=(taskset -c "$TASKSET")
exe=$build/tools/hy3/hy3
[[ -x $exe ]] || { echo "no $exe: run scripts/bench.sh first" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
feed=${KEEP:-$work/feed}
mkdir -p "$feed"

python3 - "$source" "$feed" "$size_mb" <<'PY'
import os, shutil, sys
src, dst, size_mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
for name in os.listdir(src):
    if name.endswith('.txt') and name not in ('stop_times.txt', 'trips.txt'):
        shutil.copy(os.path.join(src, name), os.path.join(dst, name))
def rows(name):
    with open(os.path.join(src, name), encoding='utf-8-sig', newline='') as f:
        head, *body = f.read().splitlines(keepends=True)
    return head, body
times_head, times = rows('stop_times.txt')
trips_head, trips = rows('trips.txt')
trip_column = trips_head.rstrip('\r\n').split(',').index('trip_id')
assert times_head.split(',')[0] == 'trip_id'
# Each copy is every trip again under "<id>~<copy>", rows in the file's order.
split_times = [line.split(',', 1) for line in times]
block = sum(len(line.encode()) for line in times)
copies = max(1, size_mb * 1000000 // block)
with open(os.path.join(dst, 'stop_times.txt'), 'w', encoding='utf-8', newline='') as f:
    f.write(times_head)
    for c in range(copies):
        tag = '~%d,' % c
        f.write(''.join(t + tag + rest for t, rest in split_times))
with open(os.path.join(dst, 'trips.txt'), 'w', encoding='utf-8', newline='') as f:
    f.write(trips_head)
    for c in range(copies):
        for line in trips:
            fields = line.split(',')
            fields[trip_column] += '~%d' % c
            f.write(','.join(fields))
PY
bytes=$(stat -c %s "$feed/stop_times.txt")
echo "stop_times.txt: $((bytes / 1000000)) MB, trips.txt: $(($(stat -c %s "$feed/trips.txt") / 1000000)) MB"

# median wall seconds and peak MB of `runs` runs of the command
measure() {
  local walls=() peaks=()
  for ((i = 0; i < runs; i++)); do
    "${pin[@]}" /usr/bin/time -f '%e %M' -o "$work/time" "$@" > /dev/null 2>&1 || true
    # the last line: GNU time says a non-zero exit on a line before it
    read -r wall peak < <(tail -n 1 "$work/time")
    walls+=("$wall")
    peaks+=("$peak")
  done
  printf '%s\n' "${walls[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p"
  printf '%s\n' "${peaks[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p"
}

python_pass=(python3 -c 'import csv, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    for row in csv.reader(f): pass' "$feed/stop_times.txt")
mapfile -t py < <(measure "${python_pass[@]}")
mapfile -t list < <(measure "$exe" gtfs-list "$feed")
mapfile -t one < <(measure "$exe" gtfs-import "$feed" --route "$route" --force -o "$work/one")
mapfile -t all < <(measure "$exe" gtfs-import "$feed" --all --force -o "$work/all")
report() {
  awk -v name="$1" -v wall="$2" -v peak="$3" -v bytes="$bytes" -v py="${py[0]}" -v one="${one[0]}" 'BEGIN {
    printf "%-28s %7.2f s %7.0f MB/s %6.0f MB peak %6.2fx Python", name, wall, bytes / 1e6 / wall, peak / 1024, py / wall
    if (name ~ /--all/) printf " %5.2fx one route", wall / one
    printf "\n" }'
}
report "python csv.reader pass" "${py[@]}"
report "gtfs-list" "${list[@]}"
report "gtfs-import --route $route" "${one[@]}"
report "gtfs-import --all" "${all[@]}"

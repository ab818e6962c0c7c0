#!/usr/bin/env bash
# Process figures of the host beside `cat` of the same store, measured in one interleaved run:
# median wall time of each command over RUNS runs (default 41) and its peak resident memory.
# Run from the project folder after building: scripts/process_bench.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-41}
host=build/quillon-widgets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUILLON_CONTAINER=$work/container
"$host" store write examples/day.json >/dev/null
store=$(find "$QUILLON_CONTAINER" -name '*.plist' | head -1)
settings=(--now 2026-12-12T12:00:00+03:00 --time-zone Europe/Moscow)

names=(cat timeline placeholder widgets render-tree render-png-1x render-png-3x)
commands=(
  "cat $store"
  "$host timeline ${settings[*]}"
  "$host placeholder ${settings[*]}"
  "$host widgets"
  "$host render --family systemMedium --format tree ${settings[*]}"
  "$host render --family systemMedium --format png --scale 1 --out $work/1x.png ${settings[*]}"
  "$host render --family systemMedium --format png --scale 3 --out $work/3x.png ${settings[*]}"
)

# The first run of a drawing command writes the font cache; it is not counted.
for c in "${commands[@]}"; do $c >/dev/null; done

declare -A times
for ((r = 0; r < runs; r++)); do
  for i in "${!commands[@]}"; do
    start=$EPOCHREALTIME
    ${commands[$i]} >/dev/null
    end=$EPOCHREALTIME
    times[$i]+="$(( (${end/./} - ${start/./}) )) "
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

declare -A med
printf '%-16s %12s %10s %14s\n' command 'median µs' 'x cat' 'peak RSS KiB'
for i in "${!commands[@]}"; do
  med[$i]=$(echo "${times[$i]}" | median)
done
for i in "${!commands[@]}"; do
  printf '%-16s %12d %10.2f %14d\n' "${names[$i]}" "${med[$i]}" \
    "$(echo "${med[$i]} ${med[0]}" | awk '{print $1 / $2}')" "$(peak ${commands[$i]})"
done
printf 'render-png-1x / timeline: %.2f\n' "$(echo "${med[5]} ${med[1]}" | awk '{print $1 / $2}')"

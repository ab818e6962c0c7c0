#!/usr/bin/env bash
# Process figures of the host beside `cat` of the same store, measured in one interleaved run:
# median wall time of each command over RUNS runs (default 41), its mean CPU time (user and
# system; steadier than wall time on a busy machine) and its peak resident memory.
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

names=(cat cxx-only timeline placeholder widgets render-tree render-png-1x render-png-3x libraries-only
  first-text)
commands=(
  "cat $store"
  # The floor of any C++ process: the standard library loaded and started, one line printed.
  "build/cxx_process_floor"
  "$host timeline ${settings[*]}"
  "$host placeholder ${settings[*]}"
  "$host widgets"
  "$host render --family systemMedium --format tree ${settings[*]}"
  "$host render --family systemMedium --format png --scale 1 --out $work/1x.png ${settings[*]}"
  "$host render --family systemMedium --format png --scale 3 --out $work/3x.png ${settings[*]}"
  # The floor of any process that draws: the drawing libraries loaded, nothing else done.
  "build/drawing_libraries_floor"
  # One line of text drawn at 1x through the toolkit, nothing else: fonts, shaping and glyphs.
  "build/first_text_floor"
)

# The first run of a drawing command writes the font cache; it is not counted.
for c in "${commands[@]}"; do $c >/dev/null; done

# CPU time (user and system) of every child so far, in milliseconds, from a file where the
# shell's `times` was written (run in this shell, not in a subshell, to see its children).
cpu_ms() {
  tail -1 "$1" | awk '{
    total = 0
    for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); total += t[1] * 60000 + t[2] * 1000 }
    printf "%d", total
  }'
}

declare -A times cpu
for ((r = 0; r < runs; r++)); do
  for i in "${!commands[@]}"; do
    times >"$work/before"
    start=$EPOCHREALTIME
    ${commands[$i]} >/dev/null
    end=$EPOCHREALTIME
    times >"$work/after"
    times[$i]+="$(( (${end/./} - ${start/./}) )) "
    cpu[$i]=$(( ${cpu[$i]:-0} + $(cpu_ms "$work/after") - $(cpu_ms "$work/before") ))
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

declare -A med
printf '%-16s %12s %8s %12s %8s %14s\n' command 'median µs' 'x cat' 'CPU µs/run' 'x cat' 'peak RSS KiB'
for i in "${!commands[@]}"; do
  med[$i]=$(echo "${times[$i]}" | median)
done
ratio() { echo "$1 $2" | awk '{ printf "%.2f", ($2 > 0 ? $1 / $2 : 0) }'; }
for i in "${!commands[@]}"; do
  c=$(( cpu[$i] * 1000 / runs ))
  printf '%-16s %12d %8s %12d %8s %14d\n' "${names[$i]}" "${med[$i]}" "$(ratio "${med[$i]}" "${med[0]}")" \
    "$c" "$(ratio "$c" $(( cpu[0] * 1000 / runs )))" "$(peak ${commands[$i]})"
done
# Each drawing process beside a timeline, found by name so that the table can grow.
at() { for i in "${!names[@]}"; do if [[ ${names[$i]} == "$1" ]]; then echo "$i"; fi; done; }
t=$(at timeline)
for name in render-png-1x libraries-only first-text; do
  i=$(at "$name")
  echo "$name / timeline: wall $(ratio "${med[$i]}" "${med[$t]}"), CPU $(ratio "${cpu[$i]}" "${cpu[$t]}")"
done

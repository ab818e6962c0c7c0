#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 30).
# Kept regression inputs are replayed first; a crash fails the run and its input is saved
# under build-fuzz/ for keeping in fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
# The property-list library's source, built by the fuzz preset with the fuzzer's instrumentation.
if [ ! -f build-fuzz/libplist/src/plist.c ]; then
  rm -rf build-fuzz/libplist-fetch
  mkdir -p build-fuzz/libplist-fetch
  (cd build-fuzz/libplist-fetch && apt-get source libplist)
  src=$(find build-fuzz/libplist-fetch -mindepth 1 -maxdepth 1 -type d -name 'libplist-*' | head -1)
  [ -n "$src" ] || { echo "apt-get source libplist gave no source folder" >&2; exit 1; }
  rm -rf build-fuzz/libplist
  mv "$src" build-fuzz/libplist
  rm -rf build-fuzz/libplist-fetch
fi
cmake --preset fuzz
cmake --build --preset fuzz
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus" "build-fuzz/crashes/$name"
  if [ -d "fuzz/regressions/$name" ] && [ -n "$(ls -A "fuzz/regressions/$name")" ]; then
    "./build-fuzz/$name" fuzz/regressions/$name/*
  fi
  echo "== $name for ${seconds}s"
  "./build-fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/crashes/$name/" "$corpus" "fuzz/corpus/$name"
done

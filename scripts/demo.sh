#!/usr/bin/env bash
# Installs what the project needs, builds it, and runs the widget host on the bundled example:
# the phone app writes today's meals into a local app-group container, then the host asks the
# nutrition widget for its timeline and prints it, and draws the gallery of every size and
# live-activity presentation.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default
# The host and its modules only: the tests and benchmarks are scripts/test.sh's.
cmake --build --preset default --target quillon-widgets

bin=./build/quillon-widgets
container=./build/demo-container
export QUILLON_CONTAINER="$container"

# The record carries the start of its day; --today dates it to the host's day in its zone, so
# the day rule keeps it.
"$bin" store write --today examples/day.json >/dev/null
echo "Timeline:"
"$bin" timeline
"$bin" gallery --out build/gallery >/dev/null
echo "Gallery of every widget size and live-activity presentation: $PWD/build/gallery/index.html"
echo "Live preview of every size and presentation, redrawn as the store changes (Ctrl-C stops it):"
echo "  QUILLON_CONTAINER=$container $bin preview"

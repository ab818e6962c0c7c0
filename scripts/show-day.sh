#!/usr/bin/env bash
# Prints what the widget shows in each size for the store the caller set up.
set -euo pipefail
bin=${1:-./build/quillon-widgets}
for family in systemSmall systemMedium accessoryCircular; do
  echo "View tree for $family (first 300 characters):"
  "$bin" render --family "$family" --format tree | cut -c1-300
done

#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, fuzz, benchmark and render.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libplist-dev libcctz-dev nlohmann-json3-dev rapidjson-dev tzdata
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libmstch-dev libcpp-httplib-dev
  libcairo2-dev libpango1.0-dev libpng-dev libdeflate-dev fonts-inter fonts-comfortaa
  chromium dpkg-dev
)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Source packages for the fuzz build (scripts/fuzz.sh builds libplist from its source): the same
# archives as the binary entries of Debian 12's sources file.
if [ -f /etc/apt/sources.list.d/debian.sources ] &&
   ! grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources; then
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /Types:[^\n]*deb/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
    /etc/apt/sources.list.d/debian.sources | $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${packages[@]}"
# The browser test's driver, pinned by its lock file. Node and npm from Debian when the machine
# has none of its own.
if ! command -v npm >/dev/null; then
  $SUDO apt-get install -y --no-install-recommends nodejs npm
fi
(cd "$(dirname "$0")/../tests/browser" && npm ci --no-audit --no-fund)

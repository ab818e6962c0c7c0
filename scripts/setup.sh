#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, fuzz, benchmark and render.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libplist-dev libcctz-dev nlohmann-json3-dev rapidjson-dev tzdata
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpango1.0-dev libpng-dev libdeflate-dev fonts-inter fonts-comfortaa
  chromium
)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${packages[@]}"

#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, fuzz, benchmark and render.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libplist-dev libcctz-dev nlohmann-json3-dev rapidjson-dev tzdata
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libmstch-dev libcpp-httplib-dev
  libcairo2-dev libpango1.0-dev libpng-dev libdeflate-dev zlib1g-dev libxml2-dev fonts-inter
  chromium dpkg-dev strace groff-base libopencv-imgproc-dev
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

# Node and npm from Debian when the machine has none of its own: the face below and the
# browser test's driver come from the npm registry, pinned by their lock files.
if ! command -v npm >/dev/null; then
  $SUDO apt-get install -y --no-install-recommends nodejs npm
fi

# The rounded design's face, Nunito, is not in Debian's archive: it comes from the npm registry at
# the version and checksum fonts/package-lock.json pins, and its upright cuts (and licence) go to
# a folder of their own, where the toolkit's font configuration reads them. A file is copied only
# when it differs, so that the folder, and with it the toolkit's font cache, stays as it was.
fonts=$(mktemp -d)
trap 'rm -rf "$fonts"' EXIT
cp "$root/fonts/package.json" "$root/fonts/package-lock.json" "$root/fonts/.npmrc" "$fonts/"
(cd "$fonts" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
target=/usr/local/share/fonts/truetype/nunito
$SUDO install -d "$target"
package="$fonts/node_modules/@expo-google-fonts/nunito"
for file in "$package"/*/Nunito_*.ttf "$package/LICENSE_FONT"; do
  case "$file" in *Italic*) continue ;; esac
  cmp -s "$file" "$target/$(basename "$file")" || $SUDO install -m 644 "$file" "$target/"
done

# The browser test's driver.
(cd "$root/tests/browser" && npm ci --no-audit --no-fund)

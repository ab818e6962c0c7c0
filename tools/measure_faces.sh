#!/usr/bin/env bash
# Measures the rounded design's candidate faces against the platform's figures (build/face_metrics):
# Debian's rounded faces, installed here if missing, and the npm registry's, at the versions
# tools/face-candidates/package-lock.json pins, unpacked in a scratch folder and removed after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get install -y --no-install-recommends fonts-comfortaa fonts-quicksand fonts-dosis >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$root"/tools/face-candidates/{package.json,package-lock.json,.npmrc} "$scratch/"
(cd "$scratch" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
# The regular, bold and extra-bold upright cuts of each, after the standard face for reference.
files=(/usr/share/fonts/opentype/inter/Inter-{Regular,Bold,ExtraBold}.otf
       /usr/share/fonts/truetype/comfortaa/Comfortaa-{Regular,Bold}.ttf
       /usr/share/fonts/truetype/quicksand/Quicksand-{Regular,Bold}.ttf
       /usr/share/fonts/opentype/dosis/Dosis-{Book,Bold,ExtraBold}.otf)
while IFS= read -r file; do files+=("$file"); done < <(
  find "$scratch/node_modules" -name '*_[478]00*.ttf' ! -name '*Italic*' | sort)
"$root/build/face_metrics" "${files[@]}"

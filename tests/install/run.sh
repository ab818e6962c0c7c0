#!/usr/bin/env bash
# The host as a user gets it, from a finished build (default: build):
#   1. installed into a temporary prefix, the prefix moved, and the host run from / : its
#      commands, manual page and completion, and a picture drawn only from the installed files;
#   2. the Debian package built, unpacked with dpkg-deb -x, and its host run;
#   3. the steps widget of examples/steps-widget built against the moved prefix, and its picture
#      checked against its golden with its own host's verify.
# Each picture is compared with the same request drawn by the build's own host.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# "ok" for a group of checks, when none of them failed since the last one.
reported=0
pass() {
  if [ "$failures" -eq "$reported" ]; then echo "ok: $*"; fi
  reported=$failures
}

# A request that draws with both families (the widget's figures and its labels), of a record
# outside the project's folder.
cat >"$work/day.json" <<'RECORD'
{"caloriesConsumed":1240,"caloriesGoal":2000,"proteinsConsumed":62,"proteinsGoal":120,
 "fatsConsumed":41,"fatsGoal":70,"carbsConsumed":150,"carbsGoal":250,"dateEpoch":1797022800}
RECORD
request=(render --family systemMedium --format png --scale 2 --record "$work/day.json"
         --now 2026-12-12T12:00:00+03:00 --time-zone Europe/Moscow)
# Every host below runs from /, with an environment of its own: no path into the source tree or
# the build, and a font cache of its own.
clean_env() {
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CACHE_HOME="$work/cache" \
    QUILLON_CONTAINER="$work/container" "$@"
}
mkdir -p "$work/home"
(cd / && clean_env "$build/quillon-widgets" "${request[@]}" --out "$work/reference.png" >/dev/null)

echo "== 1. cmake --install into a prefix, moved, run from /"
cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/moved"
prefix=$work/moved
host=$prefix/bin/quillon-widgets
for f in bin/quillon-widgets lib/quillon-widgets/quillon-widgets-drawing.so \
         lib/quillon-widgets/quillon-widgets-preview.so share/quillon-widgets/fonts/LICENSE_FONT \
         share/quillon-widgets/fonts/Nunito_400Regular.ttf share/man/man1/quillon-widgets.1 \
         share/bash-completion/completions/quillon-widgets \
         lib/cmake/QuillonWidgets/QuillonWidgetsConfig.cmake; do
  [ -f "$prefix/$f" ] || fail "installed: no $f"
done
# Traced: every file the host opens must come from the installation or the machine, never from
# the source tree or the build, and the rounded face from the installation's own folder.
# (Where the machine does not let a process be traced, the picture alone is compared.)
if strace -qq -o /dev/null true 2>/dev/null; then
  (cd / && clean_env strace -f -qq -e trace=openat,open -o "$work/trace" \
     "$host" "${request[@]}" --out "$work/installed.png" >/dev/null) ||
    fail "installed host: render failed"
  opened=$(grep -v ENOENT "$work/trace" | grep -oE '"[^"]+"' | tr -d '"' | sort -u)
  if grep -qE "^($source|$build)(/|$)" <<<"$opened"; then
    fail "installed host opened: $(grep -E "^($source|$build)(/|$)" <<<"$opened" | head -3)"
  fi
  grep -q "^$prefix/lib/quillon-widgets/quillon-widgets-drawing.so$" <<<"$opened" ||
    fail "installed host: drawing module not loaded from the prefix"
  grep -q "^$prefix/share/quillon-widgets/fonts" <<<"$opened" ||
    fail "installed host: its own font folder not read"
  if grep -q "^/usr/local/share/fonts" <<<"$opened"; then
    fail "installed host read the machine's Nunito"
  fi
else
  echo "note: strace cannot trace here; the installed host's files are not checked one by one"
  (cd / && clean_env "$host" "${request[@]}" --out "$work/installed.png" >/dev/null) ||
    fail "installed host: render failed"
fi
cmp -s "$work/installed.png" "$work/reference.png" || fail "installed host: picture differs"
pass "installed host draws from its own files"

# Commands that draw nothing, and the preview's module, loaded by its command.
(cd / && clean_env "$host" timeline --record "$work/day.json" >/dev/null) ||
  fail "installed host: timeline"
(cd / && clean_env "$host" --version | grep -q '^quillon-widgets ') || fail "installed host: --version"
(cd / && clean_env timeout 5 "$host" preview --port 0 --record "$work/day.json" \
   >"$work/preview.out" 2>&1) && true
grep -qi "http://" "$work/preview.out" || fail "installed host: preview did not start: $(head -3 "$work/preview.out")"

# The manual: every listed command has its section, and roff reads it without a warning (but
# for lines it cannot fill evenly: the commands' examples of output are long words).
man=$prefix/share/man/man1/quillon-widgets.1
for command in $("$host" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && /^  [a-z]/ && $1 != "help" {print $1}' |
                 sort -u); do
  grep -q "^\.SS \"$command" "$man" || fail "manual: no section for $command"
done
warnings=$(groff -man -Tutf8 -ww -Wbreak -z "$man" 2>&1 || true)
[ -z "$warnings" ] || fail "manual: groff says: $(head -3 <<<"$warnings")"
pass "manual page"

# The completion: what bash offers after each line (the last word is being completed).
completion=$prefix/share/bash-completion/completions/quillon-widgets
complete_line() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1));
           _quillon_widgets; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
while IFS='|' read -r line expected; do
  read -ra words <<<"$line"
  [[ $line == *' ' ]] && words+=("")
  got=$(complete_line quillon-widgets "${words[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
  [ "$got" == "$expected" ] || fail "completion of '$line': '$got', expected '$expected'"
done <<'CASES'
ren|render
store w|write write-string
activity rep|replay
render --fam|--family
render --family system|systemExtraLarge systemLarge systemMedium systemSmall
render --family accessoryCircular --for|--format
render --tim|--time-zone
help ver|verify
CASES
pass "bash completion"

echo "== 2. the Debian package"
cmake --build "$build" --target package >/dev/null
deb=$(ls "$build"/package/quillon-widgets_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for d in fonts-inter libcairo2 libpango-1.0-0 libplist; do
  grep -q "$d" <<<"$depends" || fail "package: Depends lacks $d ($depends)"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/quillon-widgets ./usr/lib/quillon-widgets/quillon-widgets-drawing.so \
         ./usr/share/quillon-widgets/fonts/LICENSE_FONT ./usr/share/man/man1/quillon-widgets.1; do
  grep -qx "$f" <<<"$contents" || fail "package: no $f"
done
if grep -q '^\./usr/include' <<<"$contents"; then fail "package holds the library's headers"; fi
dpkg-deb -x "$deb" "$work/unpacked"
(cd / && clean_env "$work/unpacked/usr/bin/quillon-widgets" "${request[@]}" \
   --out "$work/unpacked.png" >/dev/null) || fail "unpacked host: render failed"
cmp -s "$work/unpacked.png" "$work/reference.png" || fail "unpacked host: picture differs"
pass "package $(basename "$deb"), Depends: $depends"

echo "== 3. another project's widget against the installed package"
cmake -S "$source/examples/steps-widget" -B "$work/steps" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/steps" >/dev/null
(cd / && clean_env "$work/steps/steps-widgets" verify "$source/examples/steps-widget/suite.json" \
   --golden "$source/examples/steps-widget/golden" >"$work/verify.out") ||
  fail "steps-widgets verify: $(cat "$work/verify.out")"
(cd / && clean_env "$work/steps/steps-widgets" widgets | grep -q '"kind":"StepsWidget"') ||
  fail "steps-widgets: its bundle is not the host's"
pass "steps-widgets built against the installed package draws its golden"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "install, package and library: all passed"

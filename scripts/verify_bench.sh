#!/usr/bin/env bash
# Times verify of a 200-case suite at scale 2 against plain renders of the same cases: each case
# is one systemMedium picture and its tree. Prints the wall and CPU time of both, per case.
# Run from the project folder after a build: scripts/verify_bench.sh [CASES]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/quillon-widgets
cases=${1:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$cases" >"$work/suite.json" <<'PY'
import json, sys
n = int(sys.argv[1])
cases = [{"name": "day-%03d" % i, "families": ["systemMedium"],
          "record": {"caloriesConsumed": 7 * i, "caloriesGoal": 2000 + i, "proteinsConsumed": i % 150,
                     "proteinsGoal": 150, "fatsConsumed": i % 70, "fatsGoal": 70,
                     "carbsConsumed": i % 250, "carbsGoal": 250, "dateEpoch": 1797022800}}
         for i in range(n)]
print(json.dumps({"settings": {"--time-zone": "Europe/Moscow", "--now": "2026-12-12T12:00:00+03:00",
                               "--scale": "2"}, "cases": cases}))
PY
"$bin" record "$work/suite.json" --golden "$work/golden" --new >/dev/null

measure() {  # label, command...
  local label=$1; shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null
  read -r wall user sys rss <"$work/time"
  python3 -c "import sys; w,u,s,n=map(float,sys.argv[1:5]); print('%-34s wall %.2f s  cpu %.2f s  per case: wall %.1f ms, cpu %.1f ms  (peak %s KB)' % (sys.argv[5], w, u+s, 1000*w/n, 1000*(u+s)/n, sys.argv[6]))" "$wall" "$user" "$sys" "$cases" "$label" "$rss"
}

# One render process per case, picture and tree, as the suite draws it.
python3 - "$work" "$cases" "$bin" >"$work/renders.sh" <<'PY'
import sys
work, n, binary = sys.argv[1], int(sys.argv[2]), sys.argv[3]
print("set -e")
for i in range(n):
    print(f"{binary} render --family systemMedium --format png --scale 2 --out {work}/r.png --record {work}/rec-{i}.json --time-zone Europe/Moscow --now 2026-12-12T12:00:00+03:00")
    print(f"{binary} render --family systemMedium --format tree --record {work}/rec-{i}.json --time-zone Europe/Moscow --now 2026-12-12T12:00:00+03:00")
PY
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
suite = json.load(open(work + "/suite.json"))
for i, c in enumerate(suite["cases"]):
    open(f"{work}/rec-{i}.json", "w").write(json.dumps(c["record"]))
PY

echo "cores: $(nproc)"
measure "verify ($cases cases, every core)" "$bin" verify "$work/suite.json" --golden "$work/golden"
measure "plain render processes, one core" bash "$work/renders.sh"

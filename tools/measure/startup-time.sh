#!/bin/bash
# Usage: tools/measure/startup-time.sh [BUILD_DIR] [ROUNDS]
# Start-up time and memory of Brovant beside a bare Qt window of the same size, in one interleaved
# run (Brovant, bare window, Brovant, ...; 9 rounds unless ROUNDS is given). Time: from just before
# the process starts until its window is mapped on the X display (brovant-measure-startwatch).
# Memory: resident set 2 s after the map. Prints every start, then both medians, their ratio and
# the median memory of each. Without a display it runs itself under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${1:-build}
N=${2:-9}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
fi
WATCH=$B/tools/measure/brovant-measure-startwatch
BREW=$B/src/app/brovant
BARE=$B/tools/measure/brovant-measure-barewindow
for f in "$WATCH" "$BREW" "$BARE"; do
  [ -x "$f" ] || { echo "missing $f (build first)" >&2; exit 1; }
done
# The program reads ./brovant.ini; an empty working directory makes every run alike.
RUN_DIR=$(mktemp -d)
trap 'rm -rf "$RUN_DIR"' EXIT
B=$(realpath "$B")
WATCH=$(realpath "$WATCH"); BREW=$(realpath "$BREW"); BARE=$(realpath "$BARE")
cd "$RUN_DIR"

brew_ms=(); brew_kb=(); bare_ms=(); bare_kb=()
for i in $(seq "$N"); do
  read -r ms kb < <("$WATCH" "$BREW")
  brew_ms+=("$ms"); brew_kb+=("$kb")
  echo "round $i  brovant      $ms ms  $kb kB"
  read -r ms kb < <("$WATCH" "$BARE")
  bare_ms+=("$ms"); bare_kb+=("$kb")
  echo "round $i  bare window  $ms ms  $kb kB"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
bm=$(median "${brew_ms[@]}"); bk=$(median "${brew_kb[@]}")
wm=$(median "${bare_ms[@]}"); wk=$(median "${bare_kb[@]}")
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v bm="$bm" -v bk="$bk" -v wm="$wm" -v wk="$wk" 'BEGIN {
  printf "brovant      median %.1f ms  %.1f MB\n", bm, bk / 1024
  printf "bare window  median %.1f ms  %.1f MB\n", wm, wk / 1024
  printf "ratio        %.2f\n", bm / wm
}'

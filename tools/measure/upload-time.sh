#!/bin/bash
# Usage: tools/measure/upload-time.sh [BUILD_DIR] [ROUNDS]
# Writes the built-in firmware image onto a simulated Uno with only its bootloader (reset on every
# open), in turns with brovant-cli upload --no-connect and with avrdude -c arduino -b 115200 (with
# its read-back verification, and with -V, writing only). Each upload gets a freshly started board,
# so all of them write to the same empty flash. Prints the wall-clock times and the ratios.
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${1:-build}
N=${2:-3}
HEX=src/firmware/brovant_uno.hex
LINK=/tmp/brovant-measure-uno-$$
pid=

timed() {  # starts an empty board, runs the command against it, prints the milliseconds
  "$B/tools/virtual-uno/brovant-virtual-uno" --bootloader --reset-on-open --link "$LINK" --detached >/dev/null 2>&1 &
  pid=$!
  until [ -e "$LINK" ]; do sleep 0.05; done
  sleep 2  # past the bootloader's wait after power-on
  local s rc=0
  s=$(date +%s%N)
  "$@" >/dev/null 2>&1 || rc=$?
  local e=$(( ($(date +%s%N) - s) / 1000000 ))
  kill $pid; wait $pid 2>/dev/null || true
  pid=
  [ $rc -eq 0 ] || echo "FAILED ($rc): $*" >&2
  echo $e
}
trap '[ -z "$pid" ] || kill $pid' EXIT

for i in $(seq "$N"); do
  a=$(timed "$B/src/cli/brovant-cli" upload "$LINK" --no-connect)
  b=$(timed avrdude -c arduino -p m328p -P "$LINK" -b 115200 -U "flash:w:$HEX:i")
  c=$(timed avrdude -c arduino -p m328p -P "$LINK" -b 115200 -V -U "flash:w:$HEX:i")
  awk -v i="$i" -v a="$a" -v b="$b" -v c="$c" 'BEGIN {
    printf "round %d: brovant-cli upload %d ms | avrdude write+verify %d ms (ratio %.2f) | avrdude -V %d ms (ratio %.2f)\n",
           i, a, b, a / b, c, a / c }'
done

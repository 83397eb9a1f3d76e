#!/bin/bash
# Usage: tools/measure/upload-time.sh [BUILD_DIR] [ROUNDS]
# Writes the built-in firmware image onto one simulated Uno (bootloader, reset on every open), in
# turns with brovant-cli upload --no-connect and with avrdude -c arduino -b 115200 (with its
# read-back verification, and with -V, writing only), and prints the wall-clock times and ratios.
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${1:-build}
N=${2:-3}
HEX=src/firmware/brovant_uno.hex
LINK=/tmp/brovant-measure-uno-$$
"$B/tools/virtual-uno/brovant-virtual-uno" --bootloader --reset-on-open --link "$LINK" --detached >/dev/null &
pid=$!
trap 'kill $pid; wait $pid 2>/dev/null' EXIT
until [ -e "$LINK" ]; do sleep 0.05; done

ms() {
  local s rc=0
  s=$(date +%s%N)
  "$@" >/dev/null 2>&1 || rc=$?
  [ $rc -eq 0 ] || echo "FAILED ($rc): $*" >&2
  echo $(( ($(date +%s%N) - s) / 1000000 ))
}

for i in $(seq "$N"); do
  a=$(ms "$B/src/cli/brovant-cli" upload "$LINK" --no-connect)
  b=$(ms avrdude -c arduino -p m328p -P "$LINK" -b 115200 -U "flash:w:$HEX:i")
  c=$(ms avrdude -c arduino -p m328p -P "$LINK" -b 115200 -V -U "flash:w:$HEX:i")
  awk -v i="$i" -v a="$a" -v b="$b" -v c="$c" 'BEGIN {
    printf "round %d: brovant-cli upload %d ms | avrdude write+verify %d ms (ratio %.2f) | avrdude -V %d ms (ratio %.2f)\n",
           i, a, b, a / b, c, a / c }'
done

#!/bin/bash
# Usage: tools/measure/connect-time.sh [BUILD_DIR] [ROUNDS]
# Wall-clock time of brovant-cli probe (connect, identify, one read of A, B and the inputs; process
# start included) against a simulated Uno that resets on every open (bootloader and firmware), the
# same firmware without bootloader and reset, and a silent device.
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${1:-build}
N=${2:-5}
HEX=src/firmware/brovant_uno.hex
T=/tmp/brovant-measure-connect-$$
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null' EXIT
"$B/tools/virtual-uno/brovant-virtual-uno" --firmware "$HEX" --bootloader --reset-on-open --link "$T-reset" --detached >/dev/null &
pids+=($!)
"$B/tools/virtual-uno/brovant-virtual-uno" --firmware "$HEX" --link "$T-noreset" --detached >/dev/null &
pids+=($!)
"$B/tools/device-emulator/brovant-device-emulator" --variant silent --link "$T-silent" </dev/null >/dev/null 2>&1 &
pids+=($!)
for l in reset noreset silent; do until [ -e "$T-$l" ]; do sleep 0.05; done; done
sleep 2  # the boards are past their start

for l in reset noreset silent; do
  times=()
  for i in $(seq "$N"); do
    s=$(date +%s%N)
    status=$("$B/src/cli/brovant-cli" probe "$T-$l" | head -1) || true
    times+=($(( ($(date +%s%N) - s) / 1000000 )))
  done
  echo "$l: ${times[*]} ms  (${status//$T-$l/PORT})"
done

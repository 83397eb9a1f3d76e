#!/bin/bash
# Usage: tools/measure/connect-time.sh [BUILD_DIR] [ROUNDS]
# Wall-clock time of brovant-cli probe (connect, identify, one read of A, B and the inputs; process
# start included) against, one after the other: a simulated Uno that resets on every open
# (bootloader and firmware), the same firmware without bootloader and reset, and a silent device.
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${1:-build}
N=${2:-5}
HEX=src/firmware/brovant_uno.hex
LINK=/tmp/brovant-measure-connect-$$
pid=
trap '[ -z "$pid" ] || kill $pid' EXIT

measure() {  # name, then the command that plays the device on $LINK
  local name=$1
  shift
  "$@" --link "$LINK" </dev/null >/dev/null 2>&1 &
  pid=$!
  until [ -e "$LINK" ]; do sleep 0.05; done
  sleep 2  # a board is past its start
  local times=() status s
  for i in $(seq "$N"); do
    s=$(date +%s%N)
    status=$("$B/src/cli/brovant-cli" probe "$LINK" | head -1) || true
    times+=($(( ($(date +%s%N) - s) / 1000000 )))
    echo "$name: ${times[-1]} ms  ${status//$LINK/PORT}"
  done
  kill $pid; wait $pid 2>/dev/null || true
  pid=
  rm -f "$LINK"
}

measure resetting "$B/tools/virtual-uno/brovant-virtual-uno" --firmware "$HEX" --bootloader --reset-on-open --detached
measure not-resetting "$B/tools/virtual-uno/brovant-virtual-uno" --firmware "$HEX" --detached
measure silent "$B/tools/device-emulator/brovant-device-emulator" --variant silent

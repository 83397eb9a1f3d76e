#!/bin/bash
# The class view under load (see classviewload.cpp): a device emulator that answers at once
# (without the firmware's pauses), the program with a continuous 20-ms Y-t recording from it, the
# class view on 127.0.0.1 and CLIENTS polling clients.
#   tools/measure/classview-load.sh BUILD_DIR [SECONDS] [CLIENTS]
set -euo pipefail
build=${1:-build}; secs=${2:-60}; clients=${3:-40}
dir=$(mktemp -d)
link="$dir/brovant-dev"
"$build/tools/device-emulator/brovant-device-emulator" --variant arduino --fast --link "$link" --log /dev/null < /dev/null > "$dir/emulator.log" 2>&1 &
emu=$!
trap 'kill $emu 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tools/measure/brovant-measure-classview" "$secs" "$clients" "$link"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

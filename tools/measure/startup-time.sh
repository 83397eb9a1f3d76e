#!/bin/bash
# Usage (no display needed): xvfb-run -a -s "-screen 0 1024x768x24" tools/measure/startup-time.sh build/src/app/brovant
# Needs xdotool.
# Time from process start to the main window being mapped (polled every ~10 ms), and resident memory 2 s later.
BIN=$1
for i in 1 2 3 4 5 6 7; do
  start=$(date +%s%N)
  $BIN & pid=$!
  until timeout 1 xdotool search --onlyvisible --name "Brovant" >/dev/null 2>&1; do sleep 0.01; done
  end=$(date +%s%N)
  sleep 2
  rss=$(awk '/VmRSS/{print $2}' /proc/$pid/status)
  kill $pid; wait $pid 2>/dev/null
  echo "$(( (end-start)/1000000 )) ms  rss=${rss} kB"
done

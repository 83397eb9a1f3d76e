#!/bin/bash
# Figures of a headless recording with brovant-cli record.
#   tools/measure/record-figures.sh gaps CLI OUTDIR [record options...]
#       records with --folder OUTDIR, then counts the samples of all files and the largest gap
#       between two samples of one file (time cells in s, two decimals).
#   tools/measure/record-figures.sh rss CLI SECONDS [record options...]
#       resident memory (VmRSS) of the recording, sampled every 10 s, printed as it goes.
mode=$1; cli=$2; shift 2
case $mode in
gaps)
  out=$1; shift
  mkdir -p "$out"
  "$cli" record "$@" --folder "$out" >/dev/null 2>"$out/status.log"
  echo "exit $?"
  for f in "$out"/*.txt; do
    awk -F'\t' -v f="$(basename "$f")" '{ gsub(",", ".", $1); t = $1 * 1000; if (NR > 1 && t - p > g) g = t - p; p = t; n++ }
      END { printf "%s: %d samples over %.2f s, largest gap %d ms, mean interval %.1f ms\n", f, n, p / 1000, g, (n > 1 ? p / (n - 1) : 0) }' "$f"
  done
  cat "$out"/*.txt | wc -l | awk '{ print "samples in all files: " $1 }'
  ;;
rss)
  secs=$1; shift
  "$cli" record "$@" --duration "$secs" >/dev/null 2>/dev/null &
  pid=$!
  sleep 1
  t=0
  while kill -0 $pid 2>/dev/null; do
    rss=$(awk '/VmRSS/{print $2}' /proc/$pid/status 2>/dev/null)
    [ -n "$rss" ] && echo "t=${t}s rss=${rss} kB"
    sleep 10; t=$((t + 10))
  done
  wait $pid; echo "exit $?"
  ;;
esac

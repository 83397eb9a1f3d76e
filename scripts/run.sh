#!/usr/bin/env bash
# Installs what is missing, builds, and starts Brovant in simulation.
# Without a display it runs the program under Xvfb and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BIN="${BUILD_DIR:-build}/src/app/brovant"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$BIN" "$@"
fi
echo "No display found: starting Brovant under Xvfb for a few seconds and saving a screenshot."
SHOT=${SHOT:-brovant-screenshot.png}
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "
  '$BIN' $* & pid=\$!
  sleep ${SHOT_DELAY:-4}
  import -window root '$SHOT'
  kill \$pid; wait \$pid 2>/dev/null || true"
echo "Screenshot written to $(pwd)/$SHOT"

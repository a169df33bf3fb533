#!/usr/bin/env bash
# Starts Kovrano under a virtual display at 1366x768, optionally sends keys, and saves a
# screenshot: scripts/screenshot.sh out.png [seconds] [xdotool key ...]
set -euo pipefail
out=${1:-/tmp/kovrano.png}; wait=${2:-3}
dir=$(mktemp -d)
xvfb-run -a -s "-screen 0 1366x768x24" bash -c "
  build/kovrano --data-dir '$dir' & pid=\$!
  sleep $wait
  import -window root '$out'
  kill \$pid
"

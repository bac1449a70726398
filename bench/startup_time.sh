#!/usr/bin/env bash
# Start-up time to the shown window on a machine with no SMB network: the real
# program in a network namespace with only loopback, on Xvfb, timed from exec to
# the moment its window is mapped. Prints each run and the median.
# Usage: bench/startup_time.sh [LANXFER_BINARY] [RUNS]
set -euo pipefail
# Everything below runs with no network but loopback.
[ -n "${LANXFER_ISOLATED:-}" ] || LANXFER_ISOLATED=1 exec "$(dirname "$0")/../tests/support/run-isolated" "$0" "$@"
root=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$root/build/lanxfer}
runs=${2:-7}

source "$root/tests/e2e/xdisplay.sh"
work=$(mktemp -d)
trap 'kill ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT
start_display "$work"
times=()
for i in $(seq "$runs"); do
  start=$(date +%s%N)
  "$binary" >/dev/null 2>&1 &
  app=$!
  until window=$(xdotool search --onlyvisible --name "岫禾" 2>/dev/null | head -n1) && [ -n "$window" ]; do
    sleep 0.005
  done
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "run $i: window shown after $ms ms"
  python3 "$root/tests/e2e/xclose.py" "$window"
  wait "$app" || true
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "start-up to the shown window, no SMB network: median $median ms over $runs runs"

#!/usr/bin/env bash
# A real mouse drag on a real X display: items selected in one folder view are
# pressed, carried in small steps onto the other view and released there; the
# other view's drop handler must hear of it, with the dragged view as the source
# and the selection intact; and a second drag after it works as well.
# Runs in a network namespace of its own with only loopback.
# Usage: view_drag_test.sh DRAGVIEWS_BINARY
set -euo pipefail
# Everything below runs with no network but loopback.
[ -n "${LANXFER_ISOLATED:-}" ] || LANXFER_ISOLATED=1 exec "$(dirname "$0")/../support/run-isolated" "$0" "$@"
binary=$1

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: needs Xvfb and xdotool"
  exit 77
fi

source "$(cd "$(dirname "$0")" && pwd)/xdisplay.sh"
work=$(mktemp -d)
cleanup() { kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

start_display "$work" 1024x768x24

mkdir -p "$work/upper" "$work/lower/inbox"
touch "$work/upper/one.txt" "$work/upper/two.txt" "$work/upper/three.txt"

"$binary" "$work/upper" "$work/lower" >"$work/out" 2>"$work/err" &
app=$!
for _ in $(seq 100); do grep -q '^target ' "$work/out" && break; sleep 0.1; done
grep -q '^target ' "$work/out" || { cat "$work/err"; echo "FAIL: the window did not come up"; exit 1; }
read -r _ px py < <(grep '^press ' "$work/out")
read -r _ tx ty < <(grep '^target ' "$work/out")

# Twice: the first drag must leave nothing behind that stops the second.
for round in 1 2; do
  xdotool mousemove "$px" "$py"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  steps=12
  for i in $(seq 1 $steps); do
    xdotool mousemove $((px + (tx - px) * i / steps)) $((py + (ty - py) * i / steps))
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
done

for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
result=$(grep '^drop ' "$work/out" | tr '\n' ';' || true)
expected="drop source=upper item=inbox selected=2;drop source=upper item=inbox selected=2;"
if [ "$result" != "$expected" ]; then
  cat "$work/err"
  echo "FAIL: expected '$expected', got '${result:-no drop}'"
  exit 1
fi
echo "PASS: $result"
